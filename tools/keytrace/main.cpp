// keytrace SCRIPT: replays a keyboard byte script through the key path on the simulated handheld and prints
// every effect, one a line, with its virtual time.
//
// Exit codes: 0 done; 1 the simulator found a problem (reported on standard error); 2 bad usage or a bad
// script line (named on standard error).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/keytrace/replay.h"

namespace {

bool ReadFile(const char* path, std::string* text) {
  std::FILE* file = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
  if (file == nullptr) {
    return false;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text->append(buffer, n);
  }
  bool ok = std::ferror(file) == 0;
  if (file != stdin) {
    std::fclose(file);
  }
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: keytrace [--seed N] SCRIPT   (SCRIPT '-' reads standard input)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      char* end = nullptr;
      errno = 0;
      seed = std::strtoull(argv[++i], &end, 10);
      if (errno != 0 || end == argv[i] || *end != 0) {
        return Usage();
      }
    } else if (path == nullptr && (argv[i][0] != '-' || argv[i][1] == 0)) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) {
    return Usage();
  }

  std::string text;
  if (!ReadFile(path, &text)) {
    std::fprintf(stderr, "keytrace: cannot read %s: %s\n", path, std::strerror(errno));
    return 2;
  }
  keytrace::Script script;
  keytrace::ParseError error;
  if (!keytrace::ParseScript(text, &script, &error)) {
    std::fprintf(stderr, "keytrace: %s:%d: %s\n", path, error.line, error.message.c_str());
    return 2;
  }
  keytrace::ReplayResult result = keytrace::Replay(script, seed);
  std::fwrite(result.trace.data(), 1, result.trace.size(), stdout);
  std::fflush(stdout);
  for (const std::string& problem : result.simErrors) {
    std::fprintf(stderr, "keytrace: simulator: %s\n", problem.c_str());
  }
  return result.simErrors.empty() ? 0 : 1;
}
