// What the fuzz targets share: a check that aborts (so that libFuzzer and
// the replay both stop on it), a scratch directory per process and whole-file
// reads and writes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#if WORDLARK_MEMORY_FILES
#include "platform/memory_files.h"
#endif

namespace wordlark::fuzz {

[[noreturn]] inline void check_failed(const char* target, const char* what, int line) {
  std::fprintf(stderr, "%s: check failed at line %d: %s\n", target, line, what);
  std::abort();
}

// FUZZ_TARGET names the target in the message; each .cpp defines it.
#define FUZZ_CHECK(cond)                                                    \
  do {                                                                      \
    if (!(cond)) ::wordlark::fuzz::check_failed(FUZZ_TARGET, #cond, __LINE__); \
  } while (0)

// Where a target's files live while one input runs: a directory that
// lives only that long (libFuzzer leaves by _Exit, past any atexit
// handler; /dev/shm keeps the saves' flushes cheap), or, in the fuzz build,
// the file seam's memory.
class ScratchDir {
 public:
  explicit ScratchDir(const char* target) {
#if WORDLARK_MEMORY_FILES
    path_ = std::string("/memory/") + target;
#else
    std::error_code ec;
    const std::string base = std::filesystem::is_directory("/dev/shm", ec)
                                 ? "/dev/shm"
                                 : std::filesystem::temp_directory_path().string();
    path_ = base + "/wordlark-" + target + "-" + std::to_string(getpid());
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
    if (ec) check_failed(target, "scratch directory", __LINE__);
#endif
  }
  ~ScratchDir() {
#if WORDLARK_MEMORY_FILES
    memory_files_clear();
#else
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
#endif
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const char* name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

#if WORDLARK_MEMORY_FILES
inline bool write_file(const std::string& path, const std::string& bytes) {
  memory_file_put(path, bytes);
  return true;
}

// The file's bytes; empty when there is none.
inline std::string read_file(const std::string& path) {
  std::string out;
  memory_file_get(path, &out);
  return out;
}
#else
inline bool write_file(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == bytes.size();
}

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}
#endif

// A heap block of exactly the input's bytes: AddressSanitizer sees a read
// one past it (for an empty input, any read at all).
inline std::unique_ptr<uint8_t[]> exact_copy(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  std::copy(data, data + size, copy.get());
  return copy;
}

}  // namespace wordlark::fuzz
