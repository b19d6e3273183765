#include "dictdb/dict_journal.h"

#include <cstring>

namespace wordlark {
namespace {

constexpr uint8_t kMagic[4] = {'W', 'L', 'J', '1'};
constexpr uint8_t kDone[4] = {'D', 'O', 'N', 'E'};
constexpr uint32_t kHeaderBytes = 16;

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool journal_path(const char* dict_path, char (&out)[sizeof(DictJournal::path)]) {
  if (!dict_path) return false;
  const size_t n = std::strlen(dict_path);
  if (n == 0 || n + sizeof(kJournalSuffix) > sizeof(out)) return false;
  std::memcpy(out, dict_path, n);
  std::memcpy(out + n, kJournalSuffix, sizeof(kJournalSuffix));
  return true;
}

// Voids the journal while it is still held, so that nobody who opens it
// after the holder lets go mistakes it for a killed edit's.
void void_and_remove(FileHandle file, const char* path) {
  static const uint8_t zero[4] = {};
  file_write_at(file, 0, zero, sizeof zero);
  file_close(file);
  file_remove(path);
}

// What a whole, not void journal of `size` bytes at `p` says.
struct Saved {
  uint32_t old_length, from, count;
  const uint8_t* bytes;
};

bool read_journal(const uint8_t* p, uint64_t size, Saved* out) {
  if (size < kHeaderBytes + sizeof kDone || std::memcmp(p, kMagic, sizeof kMagic) != 0) return false;
  Saved s{get32(p + 4), get32(p + 8), get32(p + 12), p + kHeaderBytes};
  if (s.from > s.old_length || s.count != s.old_length - s.from) return false;
  if (size != kHeaderBytes + static_cast<uint64_t>(s.count) + sizeof kDone) return false;
  if (std::memcmp(p + kHeaderBytes + s.count, kDone, sizeof kDone) != 0) return false;
  *out = s;
  return true;
}

}  // namespace

bool journal_begin(DictJournal* j, const char* dict_path, const uint8_t* base,
                   uint32_t old_length, uint32_t from) {
  if (!j || !base || from > old_length || !journal_path(dict_path, j->path)) return false;
  // A journal already there is a killed edit's that could not be applied:
  // it must not be lost, and this edit must wait for it.
  j->file = file_create_locked(j->path);
  if (j->file == kNoFile) return false;
  uint8_t header[kHeaderBytes];
  std::memcpy(header, kMagic, sizeof kMagic);
  put32(header + 4, old_length);
  put32(header + 8, from);
  put32(header + 12, old_length - from);
  // Written whole before the first byte of the file moves. What a killed
  // process wrote stays in the system's file cache, so it needs no flush;
  // a power cut is beyond this journal, as the dictionary's own pages are
  // not forced to the disk either.
  const bool ok = file_write(j->file, header, sizeof header) &&
                  file_write(j->file, base + from, old_length - from) &&
                  file_write(j->file, kDone, sizeof kDone);
  if (!ok) {
    void_and_remove(j->file, j->path);
    j->file = kNoFile;
    return false;
  }
  return true;
}

void journal_end(DictJournal* j) {
  if (!j || j->file == kNoFile) return;
  void_and_remove(j->file, j->path);
  j->file = kNoFile;
}

int journal_recover(const char* dict_path) {
  char path[sizeof(DictJournal::path)];
  if (!journal_path(dict_path, path)) return 0;
  uint64_t size = 0;
  if (file_probe(path, &size) != FileStatus::ok) return 0;
  // Held for writing: on Windows no second opener gets it so; the lock
  // keeps others off on POSIX. Either way a running edit's journal is
  // out of reach.
  const FileHandle jf = file_open_existing(path, true);
  if (jf == kNoFile) return -1;
  if (!file_try_lock(jf) || !file_length(jf, &size)) {
    file_close(jf);
    return -1;
  }
  if (size == 0 || size > 0xFFFFFFFFull) {
    void_and_remove(jf, path);
    return 0;
  }
  const uint32_t n = static_cast<uint32_t>(size);
  const MappingHandle m = mapping_create(jf, n, false);
  const uint8_t* view = static_cast<const uint8_t*>(mapping_view(m, n, false));
  mapping_close(m);
  Saved s;
  if (!view || !read_journal(view, size, &s)) {
    // Void, or cut short while it was written: the edit never began.
    if (view) view_unmap(const_cast<uint8_t*>(view), n);
    void_and_remove(jf, path);
    return 0;
  }
  int result = -1;
  const FileHandle df = file_open_existing(dict_path, true);
  uint64_t length = 0;
  if (df != kNoFile && file_length(df, &length)) {
    bool ok = file_write_at(df, s.from, s.bytes, s.count);
    static const uint8_t zeros[4096] = {};
    for (uint64_t at = s.old_length; ok && at < length;) {
      const uint32_t chunk = static_cast<uint32_t>(length - at < sizeof zeros ? length - at : sizeof zeros);
      ok = file_write_at(df, at, zeros, chunk);
      at += chunk;
    }
    if (ok && file_flush(df)) result = 1;
  }
  if (df != kNoFile) file_close(df);
  view_unmap(const_cast<uint8_t*>(view), n);
  if (result == 1)
    void_and_remove(jf, path);
  else
    file_close(jf);  // kept for the next opener
  return result;
}

}  // namespace wordlark
