// The identifiers and window classes the scenarios use, by the names the
// product's headers give them, for the shell.
#pragma once

#include <string>

namespace e2e {

// One line NAME='VALUE' each, to be evaluated by the harness.
std::string shell_names();

}  // namespace e2e
