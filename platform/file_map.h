// The seam through which portable code reaches files and file mappings.
// One implementation per platform: file_map_posix.cpp (mmap) and
// file_map_win32.cpp (CreateFileA / CreateFileMappingA / MapViewOfFile).
#pragma once

#include <cstdint>

namespace wordlark {

// Opaque platform handles, stored in plain records as pointer-sized values.
using FileHandle = intptr_t;
using MappingHandle = intptr_t;
constexpr FileHandle kNoFile = 0;
constexpr MappingHandle kNoMapping = 0;

enum class FileStatus {
  ok,
  not_found,
  is_directory,
  access_denied,
  in_use,        // locked by another opener
  exists,        // a new file was asked for
  other_error,
};

// What a path names, and its length when it is a regular file.
FileStatus file_probe(const char* path, uint64_t* length);

// Opens an existing file. Others may read it meanwhile, never write it.
// Returns kNoFile on failure; *status (when given) tells why.
FileHandle file_open_existing(const char* path, bool writable, FileStatus* status = nullptr);

// Creates a file for writing, shared with nobody while it is open.
// must_be_new: fail when the path exists; otherwise replace the file.
FileHandle file_create(const char* path, bool must_be_new, FileStatus* status = nullptr);

// Length of an open file. False on error.
bool file_length(FileHandle file, uint64_t* length);

// Writes all bytes; false when not all were written.
bool file_write(FileHandle file, const void* data, uint32_t length);

void file_close(FileHandle file);

// Writes all bytes at a byte offset of the file; false when not all were.
bool file_write_at(FileHandle file, uint64_t offset, const void* data, uint32_t length);

// Reads exactly `length` bytes at a byte offset; false when fewer were there.
bool file_read_at(FileHandle file, uint64_t offset, void* data, uint32_t length);

// Makes the file `length` bytes long. Growing gives the new bytes disk room
// now (they read as zero), so that a full disk is this call failing rather
// than a later write through a mapping. Shrinking fails on Windows while any
// process has a view of the file.
bool file_set_length(FileHandle file, uint64_t length);

// The lock that every writer of a file takes for the whole of its change,
// and that a reader takes shared while it maps the file. Waits up to
// wait_ms for other holders. It covers no bytes of the file, so it never
// stands in the way of reads or writes; the system drops it with the handle
// and when the process ends.
bool file_lock(FileHandle file, bool exclusive, uint32_t wait_ms);
void file_unlock(FileHandle file);

// Opens an existing file that other openers may read and write meanwhile
// (for files changed in place under file_lock).
FileHandle file_open_shared(const char* path, bool writable, FileStatus* status = nullptr);

// Makes what was written to the file durable before it returns.
bool file_flush(FileHandle file);

// Puts the file `from` in the place of `to` in one step: a reader sees the
// old file or the new one, never a part of either.
bool file_replace(const char* from, const char* to);

bool file_remove(const char* path);

// This process's number, for names of files no other process picks.
uint32_t process_id();

// Lets other processes run for about `ms` milliseconds.
void pause_ms(uint32_t ms);

// Creates a mapping of `capacity` bytes of the file. A writable mapping
// larger than the file lengthens it (the new bytes are zero).
MappingHandle mapping_create(FileHandle file, uint32_t capacity, bool writable);

// Maps all `capacity` bytes of the mapping; null on failure. The view
// stays valid after both handles are closed.
void* mapping_view(MappingHandle mapping, uint32_t capacity, bool writable);

void mapping_close(MappingHandle mapping);

// Maps `capacity` bytes of a file opened read-only as a private copy: the
// view may be written, and what is written stays in this process.
void* file_map_private(FileHandle file, uint32_t capacity);

// Unmaps a view made by mapping_view with the same capacity.
void view_unmap(void* base, uint32_t capacity);

}  // namespace wordlark
