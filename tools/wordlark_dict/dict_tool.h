// The wordlark-dict command line: making, inspecting and editing
// dictionary files. Streams are passed in so that tests can drive it.
#pragma once

#include <iosfwd>

namespace wordlark {

// argv[0] is the program name, argv[1] the command. Exit codes: 0 done,
// 1 failure or bad usage, 2 the dictionary is not well-formed, 3 nothing
// to do (add: key present; delete: no such key).
int dict_tool_main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace wordlark
