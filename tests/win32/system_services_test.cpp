// The remaining services: serial port names, libraries and exports, starting programs, deleting files,
// string resources, and the feedback and input-panel services that must not hold the caller up.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cwchar>

#include "platform/win32/emulation_store.h"
#include "platform/win32/handheld_path.h"
#include "platform/win32/serial_port_name.h"
#include "tests/win32/check.h"
#include "tests/win32/test_resource_ids.h"
#include "tests/win32/tests.h"

namespace {

void SerialPortNames() {
  struct NameCase {
    const plat::Char* handheld;
    const wchar_t* desktop;  // nullptr: refused
  };
  const NameCase cases[] = {
      {u"COM1:", L"\\\\.\\COM1"},
      {u"com3:", L"\\\\.\\com3"},
      {u"COM12:", L"\\\\.\\COM12"},
      {u"COM123:", L"\\\\.\\COM123"},
      {u"COM1234:", L"COM1234:"},  // four digits is no port name
      {u"COM:", L"COM:"},
      {u"COMX:", L"COMX:"},
      {u"COM1", L"COM1"},
      {u"COM1:x", L"COM1:x"},
      {u"\\\\.\\COM2", L"\\\\.\\COM2"},
      {u"", L""},
      {nullptr, nullptr},
  };
  for (const NameCase& c : cases) {
    wchar_t out[64] = L"junk";
    const bool made = win32::DesktopSerialPortName(c.handheld, out, 64);
    CHECK(made == (c.desktop != nullptr));
    if (made && std::wcscmp(out, c.desktop) != 0) {
      std::printf("  \"%ls\" became \"%ls\"\n", reinterpret_cast<const wchar_t*>(c.handheld), out);
      CHECK(!"the desktop name is as expected");
    }
  }
  wchar_t small[8];
  CHECK(!win32::DesktopSerialPortName(u"COM1:", small, 8));  // "\\.\COM1" needs 9 with its terminator
  CHECK(small[0] == 0);
  CHECK(win32::DesktopSerialPortName(u"COM1:", small, 9) == false || std::wcscmp(small, L"\\\\.\\COM1") == 0);
  CHECK(plat::OpenSerialPort(nullptr) == plat::kInvalidHandle);
}

void LibrariesAndExports() {
  const plat::Handle kernel = plat::LoadLibrary(u"kernel32.dll");
  CHECK(kernel != 0);
  const plat::LibraryProc tick = plat::GetLibraryExport(kernel, "GetTickCount");
  CHECK(tick != nullptr);
  if (tick != nullptr) CHECK(static_cast<std::uint32_t>(tick()) - GetTickCount() + 1000u <= 2000u);
  CHECK(plat::GetLibraryExport(kernel, "OndoSetJoyStickLock") == nullptr);
  CHECK(plat::FreeLibrary(kernel));
  // The maker's library exists only on some handhelds, and never here.
  CHECK_EQ(plat::LoadLibrary(u"OndoUtil48.dll"), 0);
  CHECK(plat::GetLibraryExport(0, "OndoSetJoyStickLock") == nullptr);
}

// The maker's library is looked for in the system folder and the program's folder only: a library of that
// name in the current directory or on PATH is not loaded (where a bare-name load would take it).
void LibrariesOnlyFromSystemAndProgramFolders() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t folder[MAX_PATH];
  wcscpy(folder, self);
  *wcsrchr(folder, L'\\') = 0;
  wchar_t elsewhere[MAX_PATH];
  wcscpy(elsewhere, folder);
  wcscat(elsewhere, L"\\elsewhere");
  wchar_t outside[MAX_PATH];
  wcscpy(outside, elsewhere);
  wcscat(outside, L"\\NimbraTestLib.dll");
  CHECK(GetFileAttributesW(outside) != INVALID_FILE_ATTRIBUTES);

  wchar_t oldDirectory[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, oldDirectory);
  static wchar_t oldPath[32768];
  GetEnvironmentVariableW(L"PATH", oldPath, 32768);
  static wchar_t path[32768];
  wcscpy(path, elsewhere);
  wcscat(path, L";");
  wcscat(path, oldPath);
  SetEnvironmentVariableW(L"PATH", path);
  SetCurrentDirectoryW(elsewhere);

  HMODULE unsafe = LoadLibraryW(L"NimbraTestLib.dll");
  CHECK(unsafe != nullptr);  // the search that the backend must not use finds it
  if (unsafe != nullptr) FreeLibrary(unsafe);
  CHECK_EQ(plat::LoadLibrary(u"NimbraTestLib.dll"), 0);

  // In the program's own folder it is found.
  wchar_t beside[MAX_PATH];
  wcscpy(beside, folder);
  wcscat(beside, L"\\NimbraTestLib.dll");
  CHECK(CopyFileW(outside, beside, FALSE));
  const plat::Handle library = plat::LoadLibrary(u"NimbraTestLib.dll");
  CHECK(library != 0);
  const plat::LibraryProc answer = plat::GetLibraryExport(library, "NimbraTestExport");
  CHECK(answer != nullptr);
  if (answer != nullptr) CHECK_EQ(static_cast<int>(answer()), 42);
  CHECK(plat::FreeLibrary(library));
  DeleteFileW(beside);

  SetCurrentDirectoryW(oldDirectory);
  SetEnvironmentVariableW(L"PATH", oldPath);
}

// The backend's own system library (the waits on words of memory) is asked for from the system folder
// only, with a library of its name in the program's folder and the current directory: run in a process of
// its own, as the library is looked up once per process. (Wine, like Windows, resolves such API-set names
// itself, so the planted file alone would not show a bare-name load: the child also notes how it asks.)
void SystemLibraryOnlyFromTheSystemFolder() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t planted[MAX_PATH];
  wcscpy(planted, self);
  *wcsrchr(planted, L'\\') = 0;
  wchar_t beside[MAX_PATH];
  wcscpy(beside, planted);
  wcscat(beside, L"\\api-ms-win-core-synch-l1-2-0.dll");
  wcscat(planted, L"\\planted");
  wchar_t source[MAX_PATH];
  wcscpy(source, planted);
  wcscat(source, L"\\api-ms-win-core-synch-l1-2-0.dll");
  CHECK(CopyFileW(source, beside, FALSE));

  wchar_t command[MAX_PATH + 40];
  std::swprintf(command, MAX_PATH + 40, L"\"%ls\" --look-up-address-wait", self);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, planted,
                                      &startup, &process) != FALSE;
  CHECK(started);
  if (started) {
    CHECK(WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 0)
      std::printf("  the look-up exited with %lu (3: planted library loaded, 4: unsafe load)\n", code);
    CHECK_EQ(code, 0u);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  DeleteFileW(beside);
}

void StartingProgramsAndDeletingFiles() {
  // A missing program fails quietly: no error box, no wait.
  const DWORD before = GetTickCount();
  CHECK(!plat::ShellExecute(u"open", u"\\Windows\\Dravone.exe", nullptr, nullptr, plat::SHOW_HIDE));
  CHECK(GetTickCount() - before < 5000);
  CHECK(FindWindowW(L"#32770", nullptr) == nullptr);

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  CHECK(plat::ShellExecute(u"open", reinterpret_cast<plat::Char*>(self), u"--exit-at-once", nullptr,
                           plat::SHOW_HIDE));

  // A name outside ASCII, like the Start-menu shortcut's folder.
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  wcscat(path, L"Startmen\u00fc Nimbra test.lnk");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CHECK(file != INVALID_HANDLE_VALUE);
  CloseHandle(file);
  CHECK(plat::DeleteFile(reinterpret_cast<plat::Char*>(path)));
  CHECK(GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES);
  CHECK(!plat::DeleteFile(reinterpret_cast<plat::Char*>(path)));
}

void RootedPathsLandOnTheSystemDrive() {
  // The handheld's "\Windows\..." is the system drive's, even while the current drive is another one.
  wchar_t windows[MAX_PATH];
  CHECK(GetSystemWindowsDirectoryW(windows, MAX_PATH) > 2);
  const wchar_t drive = windows[0];
  wchar_t out[64];
  CHECK(win32::HandheldPath(u"\\Windows\\x.lnk", out, 64));
  CHECK(out[0] == drive && std::wcscmp(out + 1, L":\\Windows\\x.lnk") == 0);
  CHECK(win32::HandheldPath(u"relative.txt", out, 64) && std::wcscmp(out, L"relative.txt") == 0);
  CHECK(win32::HandheldPath(u"\\\\server\\share", out, 64) && std::wcscmp(out, L"\\\\server\\share") == 0);
  CHECK(!win32::HandheldPath(u"\\Windows\\x.lnk", out, 8));

  // Our own programs are in the program folder that the installer names: "\Windows\NAME" is the file NAME
  // there when it exists; what is not there, and anything in a subfolder, stays on the system drive.
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  wcscat(folder, L"Nimbra program folder");
  CreateDirectoryW(folder, nullptr);
  wchar_t program[MAX_PATH];
  std::swprintf(program, MAX_PATH, L"%ls\\Tolvek.exe", folder);
  CloseHandle(CreateFileW(program, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  HKEY key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                  nullptr);
  RegSetValueExW(key, win32::kProgramFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                 static_cast<DWORD>((std::wcslen(folder) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  struct PathCase {
    const plat::Char* handheld;
    bool inTheProgramFolder;
  };
  const PathCase cases[] = {
      {u"\\Windows\\Tolvek.exe", true},   {u"\\WINDOWS\\tolvek.EXE", true},
      {u"\\Windows\\Dravone.exe", false}, {u"\\Windows\\Sub\\Tolvek.exe", false},
      {u"\\Windowsx\\Tolvek.exe", false}, {u"\\Windows\\", false},
  };
  for (const PathCase& c : cases) {
    wchar_t mapped[MAX_PATH];
    CHECK(win32::HandheldPath(c.handheld, mapped, MAX_PATH));
    const bool inFolder = _wcsnicmp(mapped, folder, std::wcslen(folder)) == 0;
    const bool onTheDrive =
        mapped[0] == drive && _wcsicmp(mapped + 2, reinterpret_cast<const wchar_t*>(c.handheld)) == 0;
    if (inFolder != c.inTheProgramFolder || (!inFolder && !onTheDrive))
      std::printf("  %ls became %ls\n", reinterpret_cast<const wchar_t*>(c.handheld), mapped);
    CHECK(inFolder == c.inTheProgramFolder);
    CHECK(inFolder || onTheDrive);
  }
  // A result that does not fit fails, whichever mapping it takes.
  CHECK(!win32::HandheldPath(u"\\Windows\\Tolvek.exe", out, 8));
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, win32::kProgramFolderValue);
  DeleteFileW(program);
  RemoveDirectoryW(folder);

  wchar_t file[MAX_PATH];
  std::swprintf(file, MAX_PATH, L"%lc:\\Windows\\nimbra-rooted-%lu.tmp", drive, GetCurrentProcessId());
  const HANDLE created = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CHECK(created != INVALID_HANDLE_VALUE);
  CloseHandle(created);
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  SetCurrentDirectoryW(L"Z:\\");  // another drive under Wine; harmless where it does not exist
  CHECK(plat::DeleteFile(reinterpret_cast<const plat::Char*>(file + 2)));
  SetCurrentDirectoryW(previous);
  CHECK(GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES);
}

void StringResources() {
  CHECK(plat::GetModuleInstance() == reinterpret_cast<plat::Instance>(GetModuleHandleW(nullptr)));
  plat::Char text[100];
  CHECK_EQ(plat::LoadStringResource(plat::GetModuleInstance(), IDS_TEST_TITLE, text, 100), 19);
  CHECK(std::wcscmp(reinterpret_cast<wchar_t*>(text), L"Nimbra backend test") == 0);
  CHECK_EQ(plat::LoadStringResource(plat::GetModuleInstance(), IDS_TEST_TITLE, text, 7),
           6);  // cut, terminated
  CHECK(std::wcscmp(reinterpret_cast<wchar_t*>(text), L"Nimbra") == 0);
  CHECK_EQ(plat::LoadStringResource(plat::GetModuleInstance(), 77, text, 100), 0);
  CHECK(text[0] == 0);
  CHECK(plat::GetStockObject(plat::STOCK_WHITE_BRUSH) != 0);
}

// The output thread clicks, resets the idle timer and lowers the input panel on every key: none of it
// may hold it up.
void FeedbackDoesNotBlock() {
  const DWORD before = GetTickCount();
  for (int i = 0; i < 20; ++i) {
    plat::PlaySystemSound(plat::SOUND_KEY_CLICK);
    plat::PlaySystemSound(plat::SOUND_KEYBOARD_CONTROL);
    plat::ResetIdleTimer();
    plat::ShowInputPanel(0);
  }
  CHECK(GetTickCount() - before < 1000);
  CHECK(plat::EnableHardwareKeyboard(1));
}

}  // namespace

void RunSystemServiceTests() {
  check::Group("serial port names become desktop device paths", SerialPortNames);
  check::Group("libraries load, exports are found, a missing one is none", LibrariesAndExports);
  check::Group("libraries only from the system and program folders",
               LibrariesOnlyFromSystemAndProgramFolders);
  check::Group("the backend's system library only from the system folder",
               SystemLibraryOnlyFromTheSystemFolder);
  check::Group("starting programs and deleting files", StartingProgramsAndDeletingFiles);
  check::Group("rooted handheld paths name files on the system drive", RootedPathsLandOnTheSystemDrive);
  check::Group("string resources of the program", StringResources);
  check::Group("sounds and input-panel services return at once", FeedbackDoesNotBlock);
}
