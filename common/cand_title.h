// The candidate popup's title line: the choosing hint and the position.
#pragma once

#include <cstdint>
#include <string>

namespace wordlark {

// "*F1...F9* " or " *Ctrl+1...9* ", then "%d/%d" of index + 1 and count.
std::string cand_title_text(int32_t choose_by_function_keys, uint32_t current_index,
                            uint32_t count);

struct TitleRect {
  int32_t left, top, right, bottom;
};

// (0,0,0,0) when the title could not be measured; otherwise as wide as the
// wider of the rows and the title, as high as the title.
TitleRect cand_title_rect(bool measured, int32_t title_width, int32_t title_height,
                          int32_t rows_width);

}  // namespace wordlark
