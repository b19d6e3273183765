// A copy of everything on the clipboard, to put back after our pastes.
#pragma once

#include <windows.h>

#include <cstdint>

namespace wordlark {

struct SavedClipboard;

// Null when the clipboard cannot be opened or its owner does not answer
// (asking it to render a format would wait on it).
SavedClipboard* save_clipboard();
// Puts the copy back while the clipboard's sequence number is still
// `ours`, and frees it either way.
bool restore_clipboard(SavedClipboard* saved, uint32_t ours);
void free_saved_clipboard(SavedClipboard* saved);

}  // namespace wordlark
