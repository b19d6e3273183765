// The eleven popups that show typing next to the caret, painted from the
// exchange buffers on the hook library's display messages.
#pragma once

#include <windows.h>

namespace wordlark {

// Registers the classes and creates the popups hidden, owned by `owner`.
void create_popups(HWND owner);

// Closes the views of the exchange buffers, kept open since the first
// message that read each.
void close_exchange_buffers();

// Hides the composition, candidate and tip popups.
void hide_popups();

// Handles a display message (and the main window's own messages for hides
// that wait); false for any other message.
bool handle_display_message(HWND main_window, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT* result);

// A paste's text has been handed over (or will be typed instead): the
// hides that waited for it are done next.
void popups_after_paste(HWND main_window);

}  // namespace wordlark
