// The two clipboard imports into the temporary dictionary.
#pragma once

#include <windows.h>

#include <string>

namespace wordlark {

// Command 40005: what the message box says (how many words were added, and
// what is wrong with the dictionary when anything is).
std::string words_from_clipboard();
// Command 40006: the clipboard text under a keyword typed into dialog 118.
void paragraph_from_clipboard(HWND owner);

}  // namespace wordlark
