// Tests that show faults still being mended: each is skipped, with its reason, while its name is listed in
// known_faults.txt. Mending a fault means deleting its line there, which brings the test back.
#pragma once

#include <string>

namespace known_faults {

// Whether the test (a sweep's name, or a keytrace case's file name) is listed, and is to be skipped: the
// soak sets NIMBRA_RUN_KNOWN_FAULTS=1 to run them all the same.
bool Skip(const std::string& name);
std::string Reason(const std::string& name);

}  // namespace known_faults
