// The toolbar window: menu, toolbar, dragging, and every command.
#pragma once

#include <windows.h>

#include "common/window_classes.h"

namespace wordlark {

constexpr int kClientWidth = 140;
constexpr int kClientHeight = 25;

bool register_main_window_class(HINSTANCE instance);
HWND create_main_window(HINSTANCE instance, int x, int y);
// Check marks of "&Case Sensitive", "&Enabled" and "&Floating Window Fixed"
// from the settings, and the state on the toolbar's switches and the tray.
void update_check_marks(HWND window);
const wchar_t* tray_tip_text(bool enabled);

}  // namespace wordlark
