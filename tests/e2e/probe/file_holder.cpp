// nimbra_file_holder PATH (in the ANSI code page): keeps PATH open, sharing it for reading only, so that
// nobody can delete it, until a line "quit" (or the end) on standard input. Prints "held" once it holds it,
// "failed" otherwise.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nimbra_file_holder PATH\n");
    return 2;
  }
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::printf(file == INVALID_HANDLE_VALUE ? "failed\n" : "held\n");
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr && std::strncmp(line, "quit", 4) != 0) {
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 0;
}
