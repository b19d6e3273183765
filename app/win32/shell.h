// The tray icon, the help file and the About box.
#pragma once

#include <windows.h>

namespace wordlark {

void tray_add(HWND window, UINT id, HICON icon, const wchar_t* tip, UINT callback_message);
// Shows another icon and tip for the icon added.
void tray_update(HICON icon, const wchar_t* tip);
// A balloon from the icon: tells without taking the keyboard from the
// program the user types in. Text in the ANSI code page.
void tray_balloon(const char* title, const char* text);
// Removes the icon when one was added; a second call does nothing.
void tray_remove();
// WM_TRAY_NOTIFY: the main menu at the pointer on a right click.
LRESULT tray_callback(HWND window, LPARAM mouse_message);

// Opens a page of wordlark.chm beside the program.
void show_help(const char* page);
// The HTML Help control's HtmlHelpA, loaded on first use; 0 when unavailable.
HWND html_help(HWND owner, const char* file, UINT command, DWORD_PTR data);

void show_about(HWND owner);

}  // namespace wordlark
