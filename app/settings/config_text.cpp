/*
 * Turns the word-character table into a string and builds comma-separated lists within a fixed
 * size.
 */
#include "app/settings/config_text.h"

namespace wordlark {

std::string word_elements_text(const Config& c) {
  std::string s;
  for (int v = 1; v < 256; ++v)
    if (c.word_elements[v]) s.push_back(static_cast<char>(v));
  return s;
}

bool append_list_entry(std::string* list, std::string_view entry, size_t room) {
  const size_t need = entry.size() + (list->empty() ? 0 : 1);
  // Equal is too long, as the zero needs a place: with room 8, "abc" takes "def" (7 characters)
  // but not "defg" (8).
  if (list->size() + need >= room) return false;
  if (!list->empty()) *list += ',';
  *list += entry;
  return true;
}

}  // namespace wordlark
