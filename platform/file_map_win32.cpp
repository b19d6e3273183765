// Win32 side of the file seam: CreateFileA, CreateFileMappingA, MapViewOfFile.
#include "platform/file_map.h"

#include <windows.h>

namespace wordlark {
namespace {

// Carries out the file seam with Win32 file and mapping handles, kept as integers of pointer size.
// The open calls differ chiefly in their share mode, which decides who else may have the file
// open; none shares deletion, so a file held open through them can be neither replaced nor
// removed. CreateFileA's INVALID_HANDLE_VALUE becomes kNoFile, and GetLastError codes become a
// FileStatus. A mapping is an object of its own here, and a view keeps it alive after the handles
// are closed.
FileStatus status_from_error(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME:
      return FileStatus::not_found;
    case ERROR_ACCESS_DENIED: return FileStatus::access_denied;
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION:
      return FileStatus::in_use;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS:
      return FileStatus::exists;
    default: return FileStatus::other_error;
  }
}

void set_status(FileStatus* status, FileStatus value) {
  if (status) *status = value;
}

HANDLE to_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t from_handle(HANDLE h) { return reinterpret_cast<intptr_t>(h); }

}  // namespace

FileStatus file_probe(const char* path, uint64_t* length) {
  if (!path || !*path) return FileStatus::not_found;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
    return status_from_error(GetLastError());
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileStatus::is_directory;
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
  if (length)
    *length = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return FileStatus::ok;
}

FileHandle file_open_existing(const char* path, bool writable, FileStatus* status) {
  if (!path || !*path) {
    set_status(status, FileStatus::not_found);
    return kNoFile;
  }
  DWORD access = writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
  // FILE_SHARE_READ alone makes this open fail when someone has the file open for writing, and
  // keeps new writers out until the handle is closed.
  HANDLE h = CreateFileA(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Taken first, since the attribute query may overwrite it. Opening a directory this way fails
    // with access denied, so the attributes are needed to report is_directory.
    DWORD err = GetLastError();
    DWORD attrs = GetFileAttributesA(path);
    bool dir = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
    set_status(status, dir ? FileStatus::is_directory : status_from_error(err));
    return kNoFile;
  }
  set_status(status, FileStatus::ok);
  return from_handle(h);
}

FileHandle file_create(const char* path, bool must_be_new, FileStatus* status) {
  if (!path || !*path) {
    set_status(status, FileStatus::not_found);
    return kNoFile;
  }
  // Share mode 0 makes a second open of the file fail until this handle is closed. CREATE_ALWAYS
  // empties an existing file, while CREATE_NEW fails on it.
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         must_be_new ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_status(status, status_from_error(GetLastError()));
    return kNoFile;
  }
  set_status(status, FileStatus::ok);
  return from_handle(h);
}

bool file_length(FileHandle file, uint64_t* length) {
  if (file == kNoFile) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(to_handle(file), &high);
  // INVALID_FILE_SIZE is also a possible low half, for example of length 0x1FFFFFFFF, so only the
  // last error tells a failure from such a size.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  *length = (static_cast<uint64_t>(high) << 32) | low;
  return true;
}

bool file_write(FileHandle file, const void* data, uint32_t length) {
  DWORD written = 0;
  return WriteFile(to_handle(file), data, length, &written, nullptr) && written == length;
}

void file_close(FileHandle file) {
  if (file != kNoFile) CloseHandle(to_handle(file));
}

bool file_write_at(FileHandle file, uint64_t offset, const void* data, uint32_t length) {
  if (file == kNoFile) return false;
  // On a handle opened without FILE_FLAG_OVERLAPPED the structure only supplies the offset, and
  // the call still finishes before it returns. Offset 0x100000010 is split into low 0x10 and high
  // 1. The file position moves along, so a following file_write goes on after these bytes.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD written = 0;
  return WriteFile(to_handle(file), data, length, &written, &at) && written == length;
}

bool file_read_at(FileHandle file, uint64_t offset, void* data, uint32_t length) {
  if (file == kNoFile) return false;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  // A read that begins at the end of the file fails, and one that crosses the end gets fewer
  // bytes; both give false.
  return ReadFile(to_handle(file), data, length, &got, &at) && got == length;
}

bool file_set_length(FileHandle file, uint64_t length) {
  uint64_t now = 0;
  if (file == kNoFile || !file_length(file, &now)) return false;
  if (length == now) return true;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(length);
  // SetEndOfFile cuts or extends at the file position, so the position is moved first; it stays at
  // the new end afterwards.
  if (SetFilePointerEx(to_handle(file), to, nullptr, FILE_BEGIN) && SetEndOfFile(to_handle(file)))
    return true;
  // A failed growth may have left the file longer in part.
  if (length > now) {
    to.QuadPart = static_cast<LONGLONG>(now);
    if (SetFilePointerEx(to_handle(file), to, nullptr, FILE_BEGIN)) SetEndOfFile(to_handle(file));
  }
  return false;
}

namespace {
// The locked byte lies far beyond any dictionary (whose sizes are 32-bit):
// a lock there keeps no reader or writer off the file's bytes.
constexpr DWORD kLockOffsetHigh = 0x40000000;
}  // namespace

bool file_lock(FileHandle file, bool exclusive, uint32_t wait_ms) {
  if (file == kNoFile) return false;
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  for (uint32_t waited = 0;; ++waited) {
    // Names one byte at offset 0x4000000000000000. Windows enforces byte locks against reads and
    // writes of the same bytes, hence the distance; a range past the end of the file may be
    // locked.
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(to_handle(file), flags, 0, 1, 0, &at)) return true;
    const DWORD err = GetLastError();
    if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING) return false;
    if (waited >= wait_ms) return false;
    Sleep(1);
  }
}

void file_unlock(FileHandle file) {
  if (file == kNoFile) return;
  // The range must be the very one file_lock took, in offset and length, or the unlock fails.
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(to_handle(file), 0, 1, 0, &at);
}

FileHandle file_open_shared(const char* path, bool writable, FileStatus* status) {
  if (!path || !*path) {
    set_status(status, FileStatus::not_found);
    return kNoFile;
  }
  // Sharing both reading and writing lets several openers change the file under file_lock. A
  // writable open still fails with in_use while a handle from file_open_existing is there, as that
  // one shares reading only.
  HANDLE h = CreateFileA(path, writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_status(status, status_from_error(GetLastError()));
    return kNoFile;
  }
  set_status(status, FileStatus::ok);
  return from_handle(h);
}

bool file_flush(FileHandle file) {
  return file != kNoFile && FlushFileBuffers(to_handle(file)) != FALSE;
}

bool file_replace(const char* from, const char* to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy, which
  // could be seen half done.
  return from && to &&
         MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool file_remove(const char* path) { return path && DeleteFileA(path) != FALSE; }

uint32_t process_id() { return GetCurrentProcessId(); }

void pause_ms(uint32_t ms) { Sleep(ms); }

MappingHandle mapping_create(FileHandle file, uint32_t capacity, bool writable) {
  if (file == kNoFile || capacity == 0) return kNoMapping;
  // The size is passed as high half 0 and low half capacity. With PAGE_READONLY a capacity beyond
  // the file's length fails, while with PAGE_READWRITE this call itself lengthens the file.
  // Failure is a null handle here, not INVALID_HANDLE_VALUE.
  HANDLE m = CreateFileMappingA(to_handle(file), nullptr, writable ? PAGE_READWRITE : PAGE_READONLY,
                                0, capacity, nullptr);
  return m ? from_handle(m) : kNoMapping;
}

void* mapping_view(MappingHandle mapping, uint32_t capacity, bool writable) {
  if (mapping == kNoMapping || capacity == 0) return nullptr;
  return MapViewOfFile(to_handle(mapping), writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, 0, 0,
                       capacity);
}

void mapping_close(MappingHandle mapping) {
  if (mapping != kNoMapping) CloseHandle(to_handle(mapping));
}

void* file_map_private(FileHandle file, uint32_t capacity) {
  if (file == kNoFile || capacity == 0) return nullptr;
  // PAGE_WRITECOPY needs only read access to the file. The mapping handle can be closed as soon as
  // the view exists, because the view holds the object itself.
  HANDLE m = CreateFileMappingA(to_handle(file), nullptr, PAGE_WRITECOPY, 0, capacity, nullptr);
  if (!m) return nullptr;
  void* view = MapViewOfFile(m, FILE_MAP_COPY, 0, 0, capacity);
  CloseHandle(m);
  return view;
}

void view_unmap(void* base, uint32_t /*capacity*/) {
  if (base) UnmapViewOfFile(base);
}

}  // namespace wordlark
