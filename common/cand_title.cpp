/*
 * Builds the candidate popup's title text and its rectangle; the index counts from zero, so index
 * 0 of 12 reads 1/12.
 */
#include "common/cand_title.h"

#include <cstdio>

namespace wordlark {

std::string cand_title_text(int32_t choose_by_function_keys, uint32_t current_index,
                            uint32_t count) {
  // Two ints of up to 11 characters, the slash and the zero take 24 bytes at most.
  char position[32];
  std::snprintf(position, sizeof position, "%d/%d", static_cast<int>(current_index + 1),
                static_cast<int>(count));
  return std::string(choose_by_function_keys ? "*F1...F9* " : " *Ctrl+1...9* ") + position;
}

TitleRect cand_title_rect(bool measured, int32_t title_width, int32_t title_height,
                          int32_t rows_width) {
  if (!measured) return {0, 0, 0, 0};
  return {0, 0, rows_width < title_width ? title_width : rows_width, title_height};
}

}  // namespace wordlark
