// Finding another program's windows and controls, and reading them, for
// the end-to-end helper program.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// A top-level window named on the command line: "class:NAME" by its class,
// anything else by its exact title.
struct WindowName {
  std::string cls;
  std::string title;
};
WindowName parse_window(const char* arg);

// The first top-level window so named; with visible_only the first visible one.
HWND find_window(const WindowName& name, bool visible_only);

// A control of a window: a number is a control identifier, found among the
// visible descendants (the pages of a property sheet that are not showing
// are hidden); "CLASS" or "CLASS#N" the first or N-th descendant of that
// class, visible or not (WordPad's rich edit lies deeper than a child).
HWND find_control(HWND top, const char* arg);

// WM_GETTEXT through a timeout, so that a hung program cannot hang us.
bool window_text(HWND w, std::string* out);

// "left top right bottom".
std::string rect_text(const RECT& r);

}  // namespace e2e
