// POSIX side of the file seam: open(2), ftruncate(2) and mmap(2).
#include "platform/file_map.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wordlark {
namespace {

// Carries out the file seam with descriptors, kept as handles one higher, and with mmap for views.
// Opening or creating yields a handle that the read, write, lock and mapping calls turn back into
// its descriptor; failures become a FileStatus made from errno, or a plain false or null. A
// mapping is only a duplicate descriptor and records no capacity, so the caller must pass the same
// one to mapping_create, mapping_view and view_unmap.
FileStatus status_from_errno(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: return FileStatus::not_found;
    case EISDIR: return FileStatus::is_directory;
    case EACCES: case EPERM: case EROFS: return FileStatus::access_denied;
    case ETXTBSY: return FileStatus::in_use;
    default: return FileStatus::other_error;
  }
}

void set_status(FileStatus* status, FileStatus value) {
  if (status) *status = value;
}

// File descriptors are stored one above their value so that 0 means none.
FileHandle handle_from_fd(int fd) { return static_cast<FileHandle>(fd) + 1; }
// kNoFile comes out as -1, which system calls refuse with EBADF, so a call made with it cannot
// touch a real descriptor.
int fd_from_handle(intptr_t handle) { return static_cast<int>(handle - 1); }


}  // namespace

FileStatus file_probe(const char* path, uint64_t* length) {
  struct stat st;
  if (!path || !*path) return FileStatus::not_found;
  if (stat(path, &st) != 0) return status_from_errno(errno);
  if (S_ISDIR(st.st_mode)) return FileStatus::is_directory;
  if (length) *length = static_cast<uint64_t>(st.st_size);
  return FileStatus::ok;
}

FileHandle file_open_existing(const char* path, bool writable, FileStatus* status) {
  struct stat st;
  if (!path || !*path) {
    set_status(status, FileStatus::not_found);
    return kNoFile;
  }
  int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    set_status(status, status_from_errno(errno));
    return kNoFile;
  }
  // Asks the descriptor, not the path, so that the type tested is that of the file really opened.
  // A read-only open of a directory succeeds, so open alone would not turn it away.
  if (fstat(fd, &st) != 0) {
    set_status(status, FileStatus::other_error);
    close(fd);
    return kNoFile;
  }
  if (!S_ISREG(st.st_mode)) {
    set_status(status, S_ISDIR(st.st_mode) ? FileStatus::is_directory : FileStatus::other_error);
    close(fd);
    return kNoFile;
  }
  set_status(status, FileStatus::ok);
  return handle_from_fd(fd);
}

FileHandle file_create(const char* path, bool must_be_new, FileStatus* status) {
  if (!path || !*path) {
    set_status(status, FileStatus::not_found);
    return kNoFile;
  }
  // O_EXCL makes the existence test and the creation one step. Read access is asked for as well
  // because a shared mapping needs it.
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (must_be_new ? O_EXCL : O_TRUNC);
  int fd = open(path, flags, 0644);
  if (fd < 0) {
    set_status(status, errno == EEXIST ? FileStatus::exists : status_from_errno(errno));
    return kNoFile;
  }
  set_status(status, FileStatus::ok);
  return handle_from_fd(fd);
}

bool file_length(FileHandle file, uint64_t* length) {
  struct stat st;
  if (file == kNoFile || fstat(fd_from_handle(file), &st) != 0) return false;
  *length = static_cast<uint64_t>(st.st_size);
  return true;
}

bool file_write(FileHandle file, const void* data, uint32_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    // write may take fewer bytes than asked: if 6 of 10 go out, p moves on by 6 and the next round
    // asks for 4. A result of 0 counts as failure, or the loop might not end.
    ssize_t n = write(fd_from_handle(file), p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<uint32_t>(n);
  }
  return true;
}

void file_close(FileHandle file) {
  if (file != kNoFile) close(fd_from_handle(file));
}

bool file_write_at(FileHandle file, uint64_t offset, const void* data, uint32_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    // pwrite leaves the file position alone, so file_write carries on where it was; the offset
    // must therefore advance here along with p.
    ssize_t n = pwrite(fd_from_handle(file), p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint32_t>(n);
  }
  return true;
}

bool file_read_at(FileHandle file, uint64_t offset, void* data, uint32_t length) {
  char* p = static_cast<char*>(data);
  while (length > 0) {
    ssize_t n = pread(fd_from_handle(file), p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // 0 means that the file ended before length bytes were read; data may then be filled in part.
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint32_t>(n);
  }
  return true;
}

bool file_set_length(FileHandle file, uint64_t length) {
  uint64_t now = 0;
  if (file == kNoFile || !file_length(file, &now)) return false;
  const int fd = fd_from_handle(file);
  if (length > now) {
    // posix_fallocate returns the error itself and does not set errno. Growing from 4096 to 10000
    // bytes reserves 5904 bytes from offset 4096.
    const int r = posix_fallocate(fd, static_cast<off_t>(now), static_cast<off_t>(length - now));
    if (r == 0) return true;
    // A failed reservation may have lengthened the file in part.
    const int ignored = ftruncate(fd, static_cast<off_t>(now));
    (void)ignored;
    return false;
  }
  return length == now || ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool file_lock(FileHandle file, bool exclusive, uint32_t wait_ms) {
  if (file == kNoFile) return false;
  const int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  // waited counts sleeps of about a millisecond, so wait_ms 3 gives up to four tries with three
  // sleeps between them, and 0 gives one try.
  for (uint32_t waited = 0;; ++waited) {
    if (flock(fd_from_handle(file), op) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= wait_ms) return false;
    usleep(1000);
  }
}

void file_unlock(FileHandle file) {
  if (file != kNoFile) flock(fd_from_handle(file), LOCK_UN);
}

FileHandle file_open_shared(const char* path, bool writable, FileStatus* status) {
  // POSIX openers never keep each other out.
  return file_open_existing(path, writable, status);
}

bool file_flush(FileHandle file) { return file != kNoFile && fsync(fd_from_handle(file)) == 0; }

bool file_replace(const char* from, const char* to) {
  // rename works only within one file system; across two it fails and leaves both files as they
  // were.
  return from && to && std::rename(from, to) == 0;
}

bool file_remove(const char* path) { return path && unlink(path) == 0; }

uint32_t process_id() { return static_cast<uint32_t>(getpid()); }

void pause_ms(uint32_t ms) { usleep(ms * 1000); }

MappingHandle mapping_create(FileHandle file, uint32_t capacity, bool writable) {
  if (file == kNoFile || capacity == 0) return kNoMapping;
  int fd = fd_from_handle(file);
  uint64_t length = 0;
  if (!file_length(file, &length)) return kNoMapping;
  if (capacity > length) {
    // The room is given disk blocks now: a write through the mapping to a
    // page the disk has no room for would kill the process (SIGBUS), while
    // here a full disk is one failed call.
    if (!writable) return kNoMapping;
    const int r = posix_fallocate(fd, static_cast<off_t>(length), static_cast<off_t>(capacity - length));
    if (r != 0) {
      // A failed reservation may have lengthened the file in part.
      const int ignored = ftruncate(fd, static_cast<off_t>(length));
      (void)ignored;
      return kNoMapping;
    }
  }
  // The duplicate lets the file handle be closed before the mapping is viewed. It shares the open
  // file description and with it a lock from file_lock: closing just one of the two does not drop
  // the lock, file_unlock does.
  int dup_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dup_fd < 0) return kNoMapping;
  return handle_from_fd(dup_fd);
}

void* mapping_view(MappingHandle mapping, uint32_t capacity, bool writable) {
  if (mapping == kNoMapping || capacity == 0) return nullptr;
  void* p = mmap(nullptr, capacity, writable ? (PROT_READ | PROT_WRITE) : PROT_READ,
                 MAP_SHARED, fd_from_handle(mapping), 0);
  // mmap reports failure as MAP_FAILED, which is not null, while the seam promises null.
  return p == MAP_FAILED ? nullptr : p;
}

void mapping_close(MappingHandle mapping) {
  if (mapping != kNoMapping) close(fd_from_handle(mapping));
}

void* file_map_private(FileHandle file, uint32_t capacity) {
  if (file == kNoFile || capacity == 0) return nullptr;
  // MAP_PRIVATE copies a page on its first write, so PROT_WRITE works even on a read-only
  // descriptor. The file's length is not looked at here: capacity must stay within the file, as
  // touching a page wholly past its end raises SIGBUS.
  void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_from_handle(file), 0);
  return p == MAP_FAILED ? nullptr : p;
}

void view_unmap(void* base, uint32_t capacity) {
  if (base && capacity) munmap(base, capacity);
}

}  // namespace wordlark
