#include "dictdb/dict_journal.h"

#include <cstring>
#include <new>

#include "dictdb/byte_scan.h"

namespace wordlark {
namespace {

// Journals are written as "WLJ3"; "WLJ2", left by an earlier version and
// checked by FNV-1a over every byte, is still read and put back.
constexpr uint8_t kMagic[4] = {'W', 'L', 'J', '3'};
constexpr uint8_t kMagicBytewise[4] = {'W', 'L', 'J', '2'};
constexpr uint8_t kDone[4] = {'D', 'O', 'N', 'E'};
constexpr uint8_t kIdleMagic[4] = {'W', 'L', 'J', '0'};
constexpr uint8_t kIdle[4] = {'I', 'D', 'L', 'E'};
constexpr uint8_t kEscape = 0xCB;
constexpr uint8_t kEnd = 0xCC;
constexpr int kFields = 7;  // the last one is the check
static_assert(sizeof kMagic + kFields * 8 + sizeof kDone == kJournalTrailerBytes);

void put_hex(uint8_t* p, uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i, v >>= 4) p[i] = static_cast<uint8_t>(digits[v & 15]);
}

bool get_hex(const uint8_t* p, uint32_t* v) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    const uint8_t c = p[i];
    uint32_t d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    r = r << 4 | d;
  }
  *v = r;
  return true;
}

using Fields = uint32_t[kFields - 1];

void fields_of(const JournalEntry& e, uint32_t body_len, Fields& f) {
  f[0] = e.from;
  f[1] = e.old_end;
  f[2] = e.old_length;
  f[3] = e.old_mark;
  f[4] = e.body_at;
  f[5] = body_len;
}

constexpr uint32_t kFnvStart = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

uint32_t fnv_bytes(uint32_t h, const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

uint32_t fnv_fields(const Fields& f) {
  uint32_t h = kFnvStart;
  for (uint32_t v : f)
    for (int i = 0; i < 4; ++i) h = (h ^ static_cast<uint8_t>(v >> (8 * i))) * kFnvPrime;
  return h;
}

// The earlier check: FNV-1a over the numbers and every saved byte, one
// byte a step, each step waiting on the one before (about 300 us for the
// 200 KB that a word learnt into a 20 000-word dictionary moves).
uint32_t check_bytewise(const Fields& f, const uint8_t* saved, uint32_t n) {
  return fnv_bytes(fnv_fields(f), saved, n);
}

// A journal cut short by a kill while it was written does not check, and
// counts as never begun. FNV-1a's step taken on 32-bit words in four
// interleaved lanes, which do not wait on each other; the lanes, then the
// bytes past the last whole 16, close it bytewise. Every step is one-to-one
// in its lane's state and in its word, so a change to any one word always
// changes the check.
uint32_t check_of(const Fields& f, const uint8_t* saved, uint32_t n) {
  const uint32_t start = fnv_fields(f);
  uint32_t a = start, b = start ^ 1u, c = start ^ 2u, e = start ^ 3u;
  auto word = [saved](uint32_t at) {
    uint32_t w;
    std::memcpy(&w, saved + at, sizeof w);
    return w;
  };
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    a = (a ^ word(i)) * kFnvPrime;
    b = (b ^ word(i + 4)) * kFnvPrime;
    c = (c ^ word(i + 8)) * kFnvPrime;
    e = (e ^ word(i + 12)) * kFnvPrime;
  }
  const uint32_t lane[4] = {a, b, c, e};
  uint8_t lanes[16];
  std::memcpy(lanes, lane, sizeof lanes);
  return fnv_bytes(fnv_bytes(start, lanes, sizeof lanes), saved + i, n - i);
}

bool trailer_ends_done(const uint8_t* t) {
  return std::memcmp(t + kJournalTrailerBytes - sizeof kDone, kDone, sizeof kDone) == 0;
}

bool is_journal(const uint8_t* t) {
  return (std::memcmp(t, kMagic, sizeof kMagic) == 0 ||
          std::memcmp(t, kMagicBytewise, sizeof kMagicBytewise) == 0) &&
         trailer_ends_done(t);
}

}  // namespace

uint32_t journal_encoded_size(const uint8_t* bytes, uint32_t n) {
  return n + static_cast<uint32_t>(detail::count_either(bytes, n, kEscape, kEnd));
}

bool journal_write(FileHandle file, uint64_t length, const uint8_t* old, const JournalEntry& e) {
  if (e.from > e.old_end || length < kJournalTrailerBytes) return false;
  const uint32_t n = e.old_end - e.from;
  const uint32_t body_len = journal_encoded_size(old + e.from, n);
  if (static_cast<uint64_t>(e.body_at) + body_len + kJournalTrailerBytes > length) return false;
  // Written in pieces through a small buffer: the journal of a large
  // import is as large as the dictionary.
  // The runs between bytes to escape (nearly all of it) are copied whole;
  // without any to escape there is nothing to look for.
  const bool plain = body_len == n;
  uint8_t buf[8192];
  uint32_t used = 0;
  uint64_t at = e.body_at;
  const uint8_t* from = old + e.from;
  for (uint32_t i = 0; i < n;) {
    const uint32_t room = static_cast<uint32_t>(sizeof buf) - 2 - used;
    const uint32_t span = n - i < room ? n - i : room;
    const auto run =
        plain ? span : static_cast<uint32_t>(detail::find_either(from + i, span, kEscape, kEnd));
    std::memcpy(buf + used, from + i, run);
    used += run;
    i += run;
    if (run < span) {
      buf[used++] = kEscape;
      buf[used++] = from[i] == kEscape ? 1 : 2;
      ++i;
    }
    if (used + 2 >= sizeof buf) {
      if (!file_write_at(file, at, buf, used)) return false;
      at += used;
      used = 0;
    }
  }
  if (used && !file_write_at(file, at, buf, used)) return false;
  Fields fields;
  fields_of(e, body_len, fields);
  uint8_t trailer[kJournalTrailerBytes];
  std::memcpy(trailer, kMagic, sizeof kMagic);
  for (int i = 0; i < kFields - 1; ++i) put_hex(trailer + 4 + 8 * i, fields[i]);
  put_hex(trailer + 4 + 8 * (kFields - 1), check_of(fields, old + e.from, n));
  std::memcpy(trailer + kJournalTrailerBytes - sizeof kDone, kDone, sizeof kDone);
  // The trailer last: until it is whole the journal does not count.
  return file_write_at(file, length - kJournalTrailerBytes, trailer, sizeof trailer);
}

bool journal_end(FileHandle file, uint64_t length, uint32_t mark) {
  if (length < kJournalTrailerBytes) return false;
  uint8_t trailer[kJournalTrailerBytes] = {};
  if (mark != 0) {
    std::memcpy(trailer, kIdleMagic, sizeof kIdleMagic);
    put_hex(trailer + sizeof kIdleMagic, mark);
    std::memcpy(trailer + kJournalTrailerBytes - sizeof kIdle, kIdle, sizeof kIdle);
  }
  return file_write_at(file, length - kJournalTrailerBytes, trailer, sizeof trailer);
}

uint32_t journal_mark_of(const uint8_t* tail, uint32_t n) {
  if (!tail || n < kJournalTrailerBytes) return 0;
  const uint8_t* t = tail + n - kJournalTrailerBytes;
  uint32_t mark = 0;
  if (is_journal(t)) {
    // The old mark, the fourth number.
    return get_hex(t + 4 + 8 * 3, &mark) ? mark | 1 : 0;
  }
  if (std::memcmp(t, kIdleMagic, sizeof kIdleMagic) != 0 ||
      std::memcmp(t + kJournalTrailerBytes - sizeof kIdle, kIdle, sizeof kIdle) != 0 ||
      !get_hex(t + sizeof kIdleMagic, &mark))
    return 0;
  for (uint32_t i = sizeof kIdleMagic + 8; i < kJournalTrailerBytes - sizeof kIdle; ++i)
    if (t[i] != 0) return 0;
  return mark & 1 ? 0 : mark;
}

uint32_t journal_file_mark(FileHandle file, uint64_t length) {
  uint8_t t[kJournalTrailerBytes];
  if (length < kJournalTrailerBytes || !file_read_at(file, length - kJournalTrailerBytes, t, sizeof t))
    return 0;
  return journal_mark_of(t, sizeof t);
}

uint32_t journal_next_mark(uint32_t mark, uint64_t length) {
  // A file without a mark starts from one that depends on who edits it and
  // how long it is, so that a mark lost to a kill is unlikely to come back
  // while readers remember it.
  uint32_t next = mark != 0 ? mark + 2
                            : (process_id() * 2654435761u) ^ static_cast<uint32_t>(length * 40503u);
  next &= ~1u;
  return next != 0 ? next : 2;
}

bool journal_read(FileHandle file, uint64_t length, JournalEntry* out) {
  if (length < kJournalTrailerBytes || length > 0xFFFFFFFFull) return false;
  uint8_t t[kJournalTrailerBytes];
  if (!file_read_at(file, length - kJournalTrailerBytes, t, sizeof t) || !is_journal(t)) return false;
  uint32_t f[kFields];
  for (int i = 0; i < kFields; ++i)
    if (!get_hex(t + 4 + 8 * i, &f[i])) return false;
  JournalEntry e;
  e.from = f[0];
  e.old_end = f[1];
  e.old_length = f[2];
  e.old_mark = f[3];
  e.body_at = f[4];
  e.body_len = f[5];
  const uint64_t trailer_at = length - kJournalTrailerBytes;
  if (e.from > e.old_end || e.old_end > e.old_length || e.old_end > e.body_at ||
      static_cast<uint64_t>(e.body_at) + e.body_len > trailer_at ||
      e.body_len < e.old_end - e.from || (e.old_mark & 1) != 0)
    return false;
  try {
    std::vector<uint8_t> body(e.body_len);
    if (e.body_len && !file_read_at(file, e.body_at, body.data(), e.body_len)) return false;
    e.saved.reserve(e.old_end - e.from);
    for (uint32_t i = 0; i < e.body_len; ++i) {
      uint8_t b = body[i];
      if (b == kEnd) return false;
      if (b == kEscape) {
        if (++i >= e.body_len || (body[i] != 1 && body[i] != 2)) return false;
        b = body[i] == 1 ? kEscape : kEnd;
      }
      e.saved.push_back(b);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  Fields fields;
  fields_of(e, e.body_len, fields);
  const auto check = std::memcmp(t, kMagic, sizeof kMagic) == 0 ? &check_of : &check_bytewise;
  if (e.saved.size() != e.old_end - e.from ||
      check(fields, e.saved.data(), static_cast<uint32_t>(e.saved.size())) != f[6])
    return false;
  *out = std::move(e);
  return true;
}

bool journal_clear_room(FileHandle file, uint64_t length, uint32_t old_end, uint32_t mark) {
  if (length < static_cast<uint64_t>(old_end) + kJournalTrailerBytes)
    return journal_write_zeros(file, old_end, length);
  return journal_write_zeros(file, old_end, length - kJournalTrailerBytes) &&
         journal_end(file, length, mark);
}

bool journal_apply(FileHandle file, uint64_t length, const JournalEntry& e) {
  if (!e.saved.empty() &&
      !file_write_at(file, e.from, e.saved.data(), static_cast<uint32_t>(e.saved.size())))
    return false;
  // What the edit moved past the old content (the end mark among it) goes
  // with the journal; from here on the old content stands, whenever a kill
  // comes.
  if (!journal_clear_room(file, length, e.old_end, e.old_mark)) return false;
  // Another process's view keeps the file long (Windows): it stays so.
  if (length > e.old_length && file_set_length(file, e.old_length) &&
      !journal_clear_room(file, e.old_length, e.old_end, e.old_mark))
    return false;
  return file_flush(file);
}

void journal_apply_view(uint8_t* view, uint32_t length, const JournalEntry& e) {
  std::memcpy(view + e.from, e.saved.data(), e.saved.size());
  std::memset(view + e.old_end, 0, length - e.old_end);
}

bool journal_pending(const char* dict_path) {
  const FileHandle f = file_open_shared(dict_path, false);
  uint64_t length = 0;
  JournalEntry e;
  const bool pending = f != kNoFile && file_length(f, &length) && journal_read(f, length, &e);
  file_close(f);
  return pending;
}

bool journal_write_zeros(FileHandle file, uint64_t from, uint64_t to) {
  static const uint8_t zeros[4096] = {};
  for (uint64_t at = from; at < to;) {
    const uint32_t chunk = static_cast<uint32_t>(to - at < sizeof zeros ? to - at : sizeof zeros);
    if (!file_write_at(file, at, zeros, chunk)) return false;
    at += chunk;
  }
  return true;
}

}  // namespace wordlark
