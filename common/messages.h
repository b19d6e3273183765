// Window messages and commands that cross between the hook library and the
// application. Numbers above WM_USER (1024).
#pragma once

#include <cstdint>

#include "common/command_ids.h"

namespace wordlark {

constexpr uint32_t WM_COMP_PAINT = 1282;
constexpr uint32_t WM_COMP_HIDE = 1283;
constexpr uint32_t WM_CAND_PAINT = 1284;
constexpr uint32_t WM_CAND_HIDE = 1285;
constexpr uint32_t WM_CAND_INDEX = 1288;    // wParam current index, lParam count
// 1289 is not used: the library measures the candidate title line itself.
constexpr uint32_t WM_TRAY_NOTIFY = 1290;
constexpr uint32_t WM_CANDTIP_PAINT = 1291;
constexpr uint32_t WM_CANDTIP_HIDE = 1292;
// A hide message's wParam when the text just ended goes out as a paste:
// the popup may stay until the paste's text has been handed over, so that
// the text is not kept waiting behind the hiding.
constexpr uint32_t kHideAfterPaste = 1;
constexpr uint32_t WM_IMPORT_WORDS = 1297;
constexpr uint32_t WM_IMPORT_PARAGRAPH = 1298;
// A typed word could not be learnt into the temporary dictionary.
constexpr uint32_t WM_LEARN_FAILED = 1299;
// The user's own paste key is about to reach a program: the user's
// clipboard is to be back before it reads it.
constexpr uint32_t WM_USERS_PASTE = 1300;

// WM_COPYDATA's dwData when the library hands the application a paste's
// text to lend the clipboard to; the answer is 1 when it is on it. The
// data is a PasteRequest, then the text.
constexpr uint32_t kCopyDataPasteText = 0x574C5055;

// Who pastes: only this process's read of the clipboard takes the text,
// and a text that cannot be pasted is typed into this window. The same
// layout in both bitnesses (a window handle's value fits 32 bits).
struct PasteRequest {
  uint32_t process;
  uint32_t window;
};

constexpr uint32_t kWmCommand = 0x0111;  // WM_COMMAND, for code without windows.h
constexpr uint32_t kWmNull = 0x0000;     // WM_NULL: does nothing; waiting for it waits for the queue

}  // namespace wordlark
