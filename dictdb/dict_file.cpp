#include "dictdb/dict_file.h"

#include <cstring>

#include "dictdb/byte_scan.h"
#include "dictdb/dict_edit.h"
#include "dictdb/dict_journal.h"
#include "dictdb/record_format.h"

namespace wordlark {
namespace {

bool file_handle_held(const DictFile* d) { return d->file_handle != kNoFile; }

void close_file(DictFile* d) {
  file_close(d->file_handle);
  d->file_handle = kNoFile;
}

}  // namespace

namespace {

// The mark as the view shows it now. Another process may be writing the
// trailer meanwhile: a torn copy reads as no mark, which differs from any
// mark the view was made with.
uint32_t view_mark(const DictFile* d) {
  if (d->private_copy) return d->mark;
  if (!d->base || d->capacity < kJournalTrailerBytes) return 0;
  uint8_t tail[kJournalTrailerBytes];
  const volatile uint8_t* from = d->base + d->capacity - kJournalTrailerBytes;
  for (uint32_t i = 0; i < kJournalTrailerBytes; ++i) tail[i] = from[i];
  __atomic_thread_fence(__ATOMIC_ACQUIRE);
  return journal_mark_of(tail, kJournalTrailerBytes);
}

}  // namespace

uint32_t dict_edits(const DictFile* d) {
  if (!d) return 0;
  const uint32_t count = d->edits ? __atomic_load_n(d->edits, __ATOMIC_ACQUIRE) : 0;
  const uint32_t mark = view_mark(d);
  // Odd while either says an edit runs; moved by either's edits.
  return ((count & ~1u) + (mark & ~1u)) | (count & 1) | (mark & 1);
}

void dict_edit_begins(DictFile* d) {
  if (d && d->edits) __atomic_fetch_add(d->edits, 1, __ATOMIC_SEQ_CST);
}

void dict_edit_ends(DictFile* d) {
  if (d && d->edits) __atomic_fetch_add(d->edits, 1, __ATOMIC_RELEASE);
}

int dict_init(DictFile* d, RecordSink* default_sink) {
  std::memset(d, 0, sizeof(*d));
  d->default_sink = default_sink;
  return 1;
}

namespace {

// A reader waits this long for an edit that runs to end.
constexpr uint32_t kReadLockWaitMs = 2000;

// The whole file mapped shared, the mapping's handle let go at once (the
// view keeps it); null when it cannot be.
uint8_t* map_shared(FileHandle file, uint32_t capacity, bool writable) {
  const MappingHandle mapping = mapping_create(file, capacity, writable);
  if (mapping == kNoMapping) return nullptr;
  auto* base = static_cast<uint8_t*>(mapping_view(mapping, capacity, writable));
  mapping_close(mapping);
  return base;
}

// The file is closed; the open succeeded when the view is there.
int opened(DictFile* d, const char* path, size_t path_len) {
  if (!d->base) {
    d->capacity = 0;
    d->name[0] = '\0';
    return 0;
  }
  std::memcpy(d->name, path, path_len + 1);
  return 1;
}

// The read-only open. The file is held locked (shared) while it is mapped,
// so that no edit cuts its length under the new view. A journal found then
// is a killed edit's: it is put back into the file by whoever may write it,
// and into a private copy of the view by whoever may not, so that a reader
// never sees a half-done edit.
int open_read(DictFile* d, const char* path, size_t path_len, bool may_write_back) {
  d->extra_room = 0;
  d->file_handle = file_open_existing(path, false);
  if (d->file_handle == kNoFile) return 0;
  if (!file_lock(d->file_handle, false, kReadLockWaitMs)) {
    close_file(d);
    return 0;
  }
  uint64_t length = 0;
  if (!file_length(d->file_handle, &length) || length == 0 || length > 0xFFFFFFFFull) {
    file_unlock(d->file_handle);
    close_file(d);
    d->name[0] = '\0';
    return 0;
  }
  JournalEntry entry;
  const bool pending = journal_read(d->file_handle, length, &entry);
  if (pending && may_write_back) {
    file_unlock(d->file_handle);
    close_file(d);
    dict_recover(path, d->edits);
    return open_read(d, path, path_len, false);
  }
  d->size = static_cast<uint32_t>(length);
  d->capacity = d->size;
  d->private_copy = pending;
  d->mark = journal_file_mark(d->file_handle, length);
  if (pending) {
    d->base = static_cast<uint8_t*>(file_map_private(d->file_handle, d->capacity));
    if (d->base) journal_apply_view(d->base, d->capacity, entry);
  } else {
    d->base = map_shared(d->file_handle, d->capacity, false);
  }
  // The content ends at the last 0xCC; the room after it, as long as half
  // the file, is mostly zeros.
  if (d->base) {
    const size_t last = detail::find_last(d->base, d->size, kEndMark);
    d->size = last == d->size ? 0 : static_cast<uint32_t>(last) + 1;
  }
  file_unlock(d->file_handle);
  close_file(d);
  return opened(d, path, path_len);
}

}  // namespace

int dict_open(DictFile* d, const char* path, uint32_t extra_room) {
  if (!d || file_handle_held(d) || !path || !*path) return 0;
  size_t path_len = std::strlen(path);
  if (path_len >= sizeof(d->name)) return 0;
  if (extra_room == 0) return open_read(d, path, path_len, true);

  d->extra_room = extra_room;
  d->private_copy = false;
  d->file_handle = file_open_existing(path, true);
  if (d->file_handle == kNoFile) return 0;

  uint64_t length = 0;
  // A file of 4 GiB or more, or one that would pass 4 GiB with the room,
  // is not a dictionary: sizes are 32-bit.
  if (!file_length(d->file_handle, &length) || length == 0 ||
      length + extra_room > 0xFFFFFFFFull) {
    close_file(d);
    d->name[0] = '\0';
    return 0;
  }
  d->size = static_cast<uint32_t>(length);
  d->capacity = static_cast<uint32_t>(length + extra_room);

  d->base = map_shared(d->file_handle, d->capacity, true);
  close_file(d);
  return opened(d, path, path_len);
}

int dict_open_read(DictFile* d, const char* path) { return dict_open(d, path, 0); }

int dict_unmap(DictFile* d) {
  if (!d || !d->base) return 0;
  view_unmap(d->base, d->capacity);
  d->base = nullptr;
  d->name[0] = '\0';
  return 1;
}

void dict_release(DictFile* d) {
  if (!d) return;
  if (file_handle_held(d)) close_file(d);
  d->default_sink = nullptr;
}

int dict_is_open(const DictFile* d) { return d && d->name[0] != '\0'; }

int dict_remap(DictFile* d, uint32_t extra_room) {
  char path[kDictNameChars];
  std::memcpy(path, d->name, sizeof(path));
  path[sizeof(path) - 1] = '\0';
  dict_unmap(d);
  if (dict_open(d, path, extra_room)) return 1;
  // No room to be had (a full disk): the view goes on read-only.
  if (extra_room > 0) dict_open(d, path, 0);
  return 0;
}

bool dict_is_stale(const DictFile* d) {
  if (!d || !d->base || !dict_is_open(d) || d->extra_room != 0) return false;
  uint64_t length = 0;
  if (file_probe(d->name, &length) != FileStatus::ok) return false;
  if (length != d->capacity) return true;
  if (!d->private_copy) return view_mark(d) != d->mark;
  // A private copy does not see the file change: the file is asked.
  const FileHandle f = file_open_shared(d->name, false);
  const uint32_t mark = journal_file_mark(f, length);
  file_close(f);
  return f != kNoFile && mark != d->mark;
}

int dict_refresh(DictFile* d) {
  if (!dict_is_stale(d)) return 0;
  // The new view first: while another opener holds the file for writing it
  // cannot be had, and the old view is better than none.
  DictFile fresh;
  dict_init(&fresh, d->default_sink);
  fresh.edits = d->edits;
  if (!dict_open_read(&fresh, d->name)) return 0;
  dict_unmap(d);
  dict_release(d);
  *d = fresh;
  return 1;
}

uint32_t dict_first_record_offset(const uint8_t* base, uint32_t size) {
  if (!base) return kNoOffset;
  // The search is a text search: it ends at the first 0x00 of the view.
  const void* zero = std::memchr(base, 0, size);
  const uint32_t limit = zero ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - base) : size;
  const uint8_t* p = base;
  const uint8_t* end = base + limit;
  while (end - p >= 3) {
    const void* hit = std::memchr(p, kRegionMarker[0], static_cast<size_t>(end - p - 2));
    if (!hit) break;
    p = static_cast<const uint8_t*>(hit);
    if (p[1] == kRegionMarker[1] && p[2] == kRegionMarker[2])
      return static_cast<uint32_t>(p - base) + 3;
    ++p;
  }
  return kNoOffset;
}

uint32_t dict_record_at(const uint8_t* base, uint32_t size, uint32_t offset) {
  if (!base || offset >= size) return kNoOffset;
  const size_t i = detail::find_either(base + offset, size - offset, kRecordMarker, kEndMark);
  if (i == size - offset || base[offset + i] == kEndMark) return kNoOffset;
  return offset + static_cast<uint32_t>(i);
}

uint32_t dict_record_before(const uint8_t* base, uint32_t size, uint32_t offset, uint32_t floor) {
  if (!base || size == 0 || offset < floor) return kNoOffset;
  if (offset >= size) offset = size - 1;
  for (uint32_t i = offset + 1; i-- > floor;) {
    if (base[i] == kRecordMarker) return i;
    if (base[i] == kEndMark) return kNoOffset;
  }
  return kNoOffset;
}

bool dict_parse_record(const uint8_t* base, uint32_t size, uint32_t offset, DictRecord* out) {
  if (!base || offset >= size) return false;
  return detail::parse_at(base + offset, base + size, out);
}

uint32_t dict_next_offset(const uint8_t* base, uint32_t size, uint32_t offset) {
  DictRecord rec;
  if (!dict_parse_record(base, size, offset, &rec) || rec.value_len == 0) return 0;
  return offset + rec.size;
}

uint32_t dict_record_size(uint32_t key_len, uint32_t value_len) {
  return static_cast<uint32_t>(detail::record_bytes(key_len, value_len));
}

uint8_t* dict_encode_record(uint8_t* out, const char* key, uint32_t key_len, const char* value,
                            uint32_t value_len) {
  uint8_t* p = detail::put_length(out + 1, key_len);
  out[0] = kRecordMarker;
  std::memcpy(p, key, key_len);
  p += key_len;
  *p++ = 0;
  p = detail::put_length(p, value_len);
  std::memcpy(p, value, value_len);
  p += value_len;
  *p++ = 0;
  return p;
}

int64_t dict_write_record(uint8_t* base, const char* key, uint32_t key_len, const char* value,
                          uint32_t value_len, uint32_t position, uint32_t capacity, uint32_t size) {
  const uint64_t n64 = detail::record_bytes(key_len, value_len);
  const int64_t n = static_cast<int64_t>(n64);
  if (size >= capacity || capacity - size < n64 || position > size) return -n;
  if (size > position) std::memmove(base + position + n, base + position, size - position);
  dict_encode_record(base + position, key, key_len, value, value_len);
  return n;
}

int dict_remove_record(uint8_t* base, uint32_t position, uint32_t last) {
  DictRecord rec;
  if (!base || !dict_parse_record(base, last + 1, position, &rec)) return 0;
  const uint32_t n = rec.size;
  const uint32_t after = position + n;  // <= last + 1
  std::memmove(base + position, base + after, last + 1 - after);
  std::memset(base + last + 1 - n, 0, n);
  return 1;
}

}  // namespace wordlark
