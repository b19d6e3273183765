// The application's window lends the clipboard to the text the hook
// library pastes (see app/core/clipboard_loan.h): it takes the text by
// WM_COPYDATA, promises it on the clipboard, renders it when a program
// reads it, and gives the user's clipboard back.
#pragma once

#include <windows.h>

namespace wordlark {

// Handles the window's messages that belong to the loan; true (with the
// result) when `msg` was one of them.
bool clipboard_lender_message(HWND window, UINT msg, WPARAM wparam, LPARAM lparam,
                              LRESULT* result);
// Before the window goes: the user's clipboard comes back now.
void clipboard_lender_finish();

}  // namespace wordlark
