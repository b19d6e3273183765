// The system's DPI functions, looked up when first needed: Windows before
// 10 (and Wine) lacks some of them, and a program that imported them would
// not start there. Each says what it does without them.
#pragma once

#include <windows.h>

namespace wordlark::dpi {

// Switches the calling thread to physical pixels (per-monitor aware, v2
// where the system has it). Returns what leave() restores; null when
// nothing was changed (no such function, or refused), and leave(null) does
// nothing.
void* enter_physical();
void leave(void* previous);

// Whether the calling thread's coordinates are physical pixels already
// (per-monitor aware). False when the system cannot say.
bool thread_per_monitor();

// A screen point of `window`'s kind of coordinates as physical pixels; as
// it is where the system has no conversion.
void logical_to_physical(HWND window, POINT* point);

// The monitor's DPI; 96 without GetDpiForMonitor.
UINT monitor_dpi(HMONITOR monitor);
// The DPI the system's fonts were made for, as a per-monitor aware thread
// sees it; 96 without GetDpiForSystem.
UINT system_dpi();
// GetSystemMetricsForDpi; GetSystemMetrics without it.
int metric(int index, UINT dpi);

// The font the popups show their text in on a monitor of this DPI: the
// system font made for it, or null when that is the system font itself
// (the one a device context starts with). The caller deletes it.
HFONT make_popup_font(UINT monitor_dpi);

}  // namespace wordlark::dpi
