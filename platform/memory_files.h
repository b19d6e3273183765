// The in-memory side of the file seam, for the fuzz build: files are byte
// strings in this process, views are heap blocks of exactly their size (so
// that AddressSanitizer sees a read one past a view) that a writable view
// copies back when it is unmapped. Nothing reaches the disk, and a fuzz
// input costs no system call.
#pragma once

#include <string>

namespace wordlark {

// Whether the seam in this build keeps its files in memory.
bool files_in_memory();

// Puts a whole file; replaces one of the same path.
void memory_file_put(const std::string& path, const std::string& bytes);

// The whole of a file; false when there is none.
bool memory_file_get(const std::string& path, std::string* bytes);

// Forgets every file (views still mapped stay valid).
void memory_files_clear();

}  // namespace wordlark
