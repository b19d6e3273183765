// Line breaks in a one-line popup: the font has no glyph for CR and LF,
// which would show as boxes, so each break shows as a pilcrow.
#pragma once

#include <string>

namespace wordlark {

constexpr char kLineBreakMark = '\xB6';  // the pilcrow of Windows-1252 (and 1250, 1251, 1257)

// CR LF, CR and LF each become one mark; a tab and the other control
// characters become a space.
void show_line_breaks(std::string* text);

}  // namespace wordlark
