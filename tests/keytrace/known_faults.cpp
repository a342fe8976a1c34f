/*
 * Loads the list of faults on first use into a map from name to reason, which Skip and Reason then
 * share for the rest of the process. If the file cannot be opened, the map stays empty and nothing
 * is skipped.
 */
#include "tests/keytrace/known_faults.h"

#include <cstdlib>
#include <fstream>
#include <map>

namespace known_faults {
namespace {

// "name  reason" lines; '#' starts a comment.
const std::map<std::string, std::string>& List() {
  static const std::map<std::string, std::string> list = [] {
    std::map<std::string, std::string> read;
    std::ifstream in(KEYTRACE_KNOWN_FAULTS);
    for (std::string line; std::getline(in, line);) {
      line = line.substr(0, line.find('#'));
      const std::size_t end = line.find_first_of(" \t");
      // A name must begin in the first column; lines that are empty, or start with a blank or '#',
      // are passed over.
      if (line.empty() || end == 0) {
        continue;
      }
      const std::string name = line.substr(0, end);
      const std::size_t reason =
          end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
      // For "abc  slow", end is 3 and reason is 5, storing "slow". A repeated name keeps its last
      // reason.
      read[name] = reason == std::string::npos ? "" : line.substr(reason);
    }
    return read;
  }();
  return list;
}

}  // namespace

bool Skip(const std::string& name) {
  // The soak counts the known faults too.
  const char* runAll = std::getenv("NIMBRA_RUN_KNOWN_FAULTS");
  return List().count(name) != 0 && (runAll == nullptr || std::string(runAll) != "1");
}

std::string Reason(const std::string& name) {
  auto it = List().find(name);
  return it == List().end() ? "" : "known fault, being mended: " + it->second;
}

}  // namespace known_faults
