// The two clipboard imports into the temporary dictionary, and what the
// user hears when typed words cannot go into it.
#pragma once

#include <windows.h>

#include <string>

namespace wordlark {

// Command 40005: what the message box says (how many words were added, and
// what is wrong with the dictionary when anything is).
std::string words_from_clipboard();
// Command 40006: the clipboard text under a keyword typed into dialog 118.
void paragraph_from_clipboard(HWND owner);
// A hooked program could not learn a word: a balloon says why, once for
// each reason while the program runs.
void tell_learning_failure();

}  // namespace wordlark
