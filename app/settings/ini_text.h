// How ime.ini's text is read, as the system's private-profile functions
// read it: the one definition of a blank, and what a value loses on the
// way in and must be given on the way out.
#pragma once

#include <string>
#include <string_view>

namespace wordlark {

// 0x1a, the end-of-file mark of old editors, is a blank to the system too.
inline bool is_profile_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\x1a';
}

std::string_view trim_blanks(std::string_view s);

// A value in matching quotes loses them, as it does through the system.
std::string_view unquote(std::string_view value);

// The value as it must be written to read back unchanged: in quotes when
// reading would take its blanks at either end or a pair of quotes around it.
std::string as_written(const std::string& value);

}  // namespace wordlark
