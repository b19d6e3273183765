// The "Configuration" property sheet: General, Syntax, Style, Dictionary.
#pragma once

#include <windows.h>

namespace wordlark {

// Shows the sheet modally; 0 when it closes.
int show_options(HWND parent, HINSTANCE instance);

// The open-file dialog for a dictionary; 1 with the full path in buffer.
int choose_dictionary_file(HWND owner, char* buffer, DWORD size);

}  // namespace wordlark
