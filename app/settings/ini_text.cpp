/*
 * Trims and unquotes values on reading, as views into the caller's text, and adds quotes on
 * writing where reading would otherwise change the value.
 */
#include "app/settings/ini_text.h"

namespace wordlark {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_profile_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_profile_blank(s.back())) s.remove_suffix(1);
  return s;
}

static bool in_matching_quotes(std::string_view v) {
  // At least two characters, so that a lone quote is not taken for both ends of a pair.
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

std::string_view unquote(std::string_view value) {
  return in_matching_quotes(value) ? value.substr(1, value.size() - 2) : value;
}

std::string as_written(const std::string& value) {
  if (value.empty()) return value;
  if (!is_profile_blank(value.front()) && !is_profile_blank(value.back()) &&
      !in_matching_quotes(value))
    return value;
  return '"' + value + '"';
}

}  // namespace wordlark
