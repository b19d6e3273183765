/*
 * Saves in two steps, appending a checked copy of the new bytes before overwriting the front, and
 * reads by preferring that copy when its trailer is whole. Both sides go through read_all and
 * pending_block, so they judge the file's contents by the same rules. Writers exclude one another
 * with a file lock; a reader takes none and depends on the length being unchanged and on the
 * checksum instead.
 */
#include "keyhook/recent_file.h"

#include <cstring>
#include <exception>

#include "platform/file_map.h"

namespace wordlark {
namespace {

constexpr char kMagic[4] = {'W', 'L', 'R', '1'};
constexpr char kDone[4] = {'D', 'O', 'N', 'E'};
constexpr uint32_t kTrailerBytes = 4 + 3 * 8 + 4;
// Other processes save the same file when the library leaves them.
constexpr uint32_t kLockWaitMs = 2000;

// FNV-1a in 32 bits. No bytes give the start value, so a zero-length block has a check as well.
uint32_t check_of(const char* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 16777619u;
  return h;
}

// Fills eight digits from the last one back, padding with zeros: 100 becomes "00000064".
void put_hex(char* p, uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i, v >>= 4) p[i] = digits[v & 15];
}

bool get_hex(const char* p, uint32_t* v) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    const char c = p[i];
    if (c >= '0' && c <= '9') r = r << 4 | static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') r = r << 4 | static_cast<uint32_t>(c - 'a' + 10);
    else return false;
  }
  *v = r;
  return true;
}

// The block a whole trailer at the end of `all` names, when it checks.
bool pending_block(const std::string& all, std::string* block) {
  if (all.size() < kTrailerBytes) return false;
  const char* t = all.data() + all.size() - kTrailerBytes;
  uint32_t at = 0, len = 0, check = 0;
  if (std::memcmp(t, kMagic, 4) != 0 || std::memcmp(t + kTrailerBytes - 4, kDone, 4) != 0 ||
      !get_hex(t + 4, &at) || !get_hex(t + 12, &len) || !get_hex(t + 20, &check))
    return false;
  // Added in 64 bits: an offset of 0xFFFFFFFF and a length of 2 would wrap to 1 in 32 bits and
  // pass. This has to come before the checksum, which reads the bytes these two numbers name.
  if (static_cast<uint64_t>(at) + len > all.size() - kTrailerBytes) return false;
  if (check_of(all.data() + at, len) != check) return false;
  block->assign(all, at, len);
  return true;
}

bool read_all(FileHandle f, std::string* out) {
  // The length may move while a save runs: read again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint64_t length = 0;
    if (!file_length(f, &length) || length > 0x7FFFFFFF) return false;
    out->resize(static_cast<size_t>(length));
    if (length == 0 || file_read_at(f, 0, &(*out)[0], static_cast<uint32_t>(length))) {
      uint64_t again = 0;
      if (file_length(f, &again) && again == length) return true;
    }
  }
  return false;
}

// The cut follows the write, so the appended block and trailer go only once the front is complete.
// Empty bytes skip both steps: the trailer stays, and a reader gets its zero-length block.
bool write_front(FileHandle f, const std::string& bytes) {
  return bytes.empty() ||
         (file_write_at(f, 0, bytes.data(), static_cast<uint32_t>(bytes.size())) &&
          file_set_length(f, bytes.size()));
}

}  // namespace

bool recent_file_read(const char* path, std::string* bytes) {
  const FileHandle f = file_open_shared(path, false);
  if (f == kNoFile) return false;
  std::string all;
  bool ok = false;
  try {
    ok = read_all(f, &all);
    if (ok && !pending_block(all, bytes)) bytes->swap(all);
  } catch (const std::exception&) {
    ok = false;
  }
  file_close(f);
  return ok;
}

bool recent_file_write(const char* path, const std::string& bytes) {
  if (!path || !*path || bytes.size() > 0x7FFFFFFF) return false;
  FileStatus status = FileStatus::ok;
  FileHandle f = file_open_shared(path, true, &status);
  if (f == kNoFile && status == FileStatus::not_found) f = file_create(path, true);
  if (f == kNoFile) return false;
  // Held from the read to the last cut, because the offsets written below are worked out from the
  // length read under it.
  if (!file_lock(f, true, kLockWaitMs)) {
    file_close(f);
    return false;
  }
  bool ok = false;
  try {
    std::string all;
    if (read_all(f, &all)) {
      // A save killed while it copied its block: finish its copy first, so
      // that the front is whole before this save's block hides the trailer.
      std::string block;
      if (pending_block(all, &block) && write_front(f, block)) all.swap(block);
      const uint64_t old_length = all.size();
      char trailer[kTrailerBytes];
      std::memcpy(trailer, kMagic, 4);
      put_hex(trailer + 4, static_cast<uint32_t>(old_length));
      put_hex(trailer + 12, static_cast<uint32_t>(bytes.size()));
      put_hex(trailer + 20, check_of(bytes.data(), bytes.size()));
      std::memcpy(trailer + kTrailerBytes - 4, kDone, 4);
      // With 100 old bytes and 40 new ones the file grows to 172: the block at 100, the trailer at
      // 140; write_front then cuts it to 40. The trailer is written last, so that it never names a
      // block not yet written.
      ok = old_length + bytes.size() + kTrailerBytes < 0x7FFFFFFF &&
           file_set_length(f, old_length + bytes.size() + kTrailerBytes) &&
           (bytes.empty() ||
            file_write_at(f, old_length, bytes.data(), static_cast<uint32_t>(bytes.size()))) &&
           file_write_at(f, old_length + bytes.size(), trailer, kTrailerBytes);
      if (ok) {
        ok = write_front(f, bytes);
        file_flush(f);
      } else {
        // Nothing of the new list counts: the old bytes stay as they were.
        file_set_length(f, old_length);
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  file_unlock(f);
  file_close(f);
  return ok;
}

}  // namespace wordlark
