// The removal script as the tests expect it, read from
// tests/support/removal_script.txt: the one copy of its lines, which the
// Wine tests (tests/wine/scriptcheck.py) read too.
#ifndef TESTS_SUPPORT_REMOVAL_SCRIPT_H
#define TESTS_SUPPORT_REMOVAL_SCRIPT_H

#include <string>

namespace expected {

// The script's bytes for our exe's path, its folder (empty: an install in a
// drive's root, with no rmdir line), the script's path and the system folder.
std::string RemovalScript(const std::string& ownPath, const std::string& folder,
                          const std::string& script, const std::string& system);

}  // namespace expected

#endif  // TESTS_SUPPORT_REMOVAL_SCRIPT_H
