// Programs where Wordlark never holds, shows or learns anything: a list of
// executable names (password managers and the like) that the application
// keeps in the shared data from ime.ini.
#pragma once

#include <cstddef>

#include "common/hook_data.h"
#include "keyhook/seam/focus_windows.h"

namespace wordlark {

// Whether `program` (an executable's name or full path) is on the list:
// names separated by ';' or ',', blanks around them ignored, compared
// without regard to ASCII case and to any folder. The list is read no
// further than list_size bytes, whatever it holds.
bool program_excluded(const char* list, size_t list_size, const char* program);

// Whether the program that owns the foreground window is on the shared list.
bool foreground_excluded(FocusWindows& windows, const HookData& shared, uint32_t foreground);

}  // namespace wordlark
