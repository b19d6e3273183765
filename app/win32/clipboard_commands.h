// The two clipboard imports into the temporary dictionary.
#pragma once

#include <windows.h>

#include <cstdint>

namespace wordlark {

// Command 40005: the number of words added (0 when nothing was or anything failed).
uint32_t words_from_clipboard();
// Command 40006: the clipboard text under a keyword typed into dialog 118.
void paragraph_from_clipboard(HWND owner);

}  // namespace wordlark
