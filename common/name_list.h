// Lists of names in one setting (dictionaries, programs), as the settings
// and the dictionaries read them alike.
#pragma once

#include <string>
#include <vector>

namespace wordlark {

// Splits a list at `separator`; runs of separators count as one and leading
// ones are passed over; a separator at the very end gives one empty name.
inline std::vector<std::string> split_list(const char* text, char separator) {
  std::vector<std::string> names;
  if (separator == '\0' || !text) return names;
  const char* p = text;
  while (*p) {
    while (*p == separator) ++p;
    const char* start = p;
    while (*p && *p != separator) ++p;
    names.emplace_back(start, static_cast<size_t>(p - start));
    if (!*p) break;
  }
  return names;
}

}  // namespace wordlark
