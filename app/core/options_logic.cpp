#include "app/core/options_logic.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wordlark {

std::string word_elements_text(const Config& c) {
  std::string s;
  // Entry 0 cannot be shown as a character and 256 is no byte.
  for (int v = 1; v < 256; ++v)
    if (c.word_elements[v]) s.push_back(static_cast<char>(v));
  return s;
}

void set_word_elements_from_syntax(Config* c, const char* text) {
  std::memset(c->word_elements, 0, sizeof c->word_elements);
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
  if (end == text) return 0;
  // Out-of-range numbers stay out of range rather than wrap into it.
  if (v > INT32_MAX || errno == ERANGE) return v < 0 ? INT32_MIN : INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool style_value_in_range(int32_t v) { return v >= 0 && v <= 1073741823; }

int join_db_list(const std::vector<std::string>& names, Config* c) {
  std::memset(c->db_list, 0, sizeof c->db_list);
  size_t used = 0;
  int left_out = 0;
  for (const std::string& name : names) {
    const size_t need = name.size() + (used ? 1 : 0);
    if (used + need >= sizeof c->db_list) {
      ++left_out;
      continue;
    }
    if (used) c->db_list[used++] = ',';
    std::memcpy(c->db_list + used, name.data(), name.size());
    used += name.size();
  }
  return left_out;
}

}  // namespace wordlark
