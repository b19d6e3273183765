/*
 * Turns what the option pages hold as text, numbers and name lists into values for the settings
 * record, replacing the old field contents whole.
 */
#include "app/core/options_logic.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wordlark {

void set_word_elements_from_syntax(Config* c, const char* text) {
  std::memset(c->word_elements, 0, sizeof c->word_elements);
  // The limit counts positions read, so skipped line breaks and tabs use it up too.
  for (int i = 0; text[i] && i < 255; ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch == '\r' || ch == '\n' || ch == '\t') continue;
    c->word_elements[ch] = 1;
  }
}

int32_t parse_signed_number(const char* text) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // Only a missing number ends here; text after the digits is ignored, so "12px" gives 12.
  if (end == text) return 0;
  // Out-of-range numbers stay out of range rather than wrap into it.
  if (v > INT32_MAX || errno == ERANGE) return v < 0 ? INT32_MIN : INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool style_value_in_range(int32_t v) { return v >= 0 && v <= 1073741823; }

int join_db_list(const std::vector<std::string>& names, Config* c) {
  std::string list;
  int left_out = 0;
  for (const std::string& name : names)
    if (!append_list_entry(&list, name, sizeof c->db_list)) ++left_out;
  // Zeroed first, so that a shorter list leaves no tail of the former one.
  std::memset(c->db_list, 0, sizeof c->db_list);
  std::memcpy(c->db_list, list.data(), list.size());
  return left_out;
}

}  // namespace wordlark
