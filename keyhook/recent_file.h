// The recent-words file is rewritten in place, so that a save needs write
// access to the file alone, not to its folder.
//
// A save first puts the new bytes after the old ones, followed by a
// trailer as the file's last bytes ("WLR1", the block's offset, length and
// check as 8 hex digits each, "DONE"), then copies them to the front and
// cuts the file to their length. A reader that finds a whole trailer whose
// block checks takes the block: the front may be half copied. Every other
// reader takes the front, which the old list's end mark ends before any
// bytes a save appends.
#pragma once

#include <string>

namespace wordlark {

// Replaces the file's bytes, creating the file when there is none.
// False when nothing changed (the old bytes are still what a reader gets).
bool recent_file_write(const char* path, const std::string& bytes);

// The bytes a reader gets; false when the file is missing or unreadable.
bool recent_file_read(const char* path, std::string* bytes);

}  // namespace wordlark
