// A library with one export, for the library-loading test.
extern "C" __declspec(dllexport) int NimbraTestExport() {
  return 42;
}
