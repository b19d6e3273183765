// The window of another program the user was last typing in, followed
// through the system's foreground events.
#pragma once

#include <windows.h>

namespace wordlark {

void start_following_foreground();
void stop_following_foreground();
// The foreground window when it is another program's, else the last one
// that was; null when none is known or it is gone.
HWND typing_window();
// Gives it the foreground (and so the keyboard focus) again.
void return_to_typing_window(HWND window);

}  // namespace wordlark
