#include "dictdb/dict_edit.h"

#include <cstring>

#include "dictdb/byte_scan.h"
#include "dictdb/dict_journal.h"

namespace wordlark {
namespace {

// Another process may hold the file open for a moment while it maps it
// (on Windows such an opener keeps writers out), or hold the lock for the
// length of its own edit.
constexpr uint32_t kOpenWaitMs = 500;
constexpr uint32_t kLockWaitMs = 2000;

FileHandle open_for_edit(const char* path) {
  for (uint32_t waited = 0;; ++waited) {
    FileStatus status = FileStatus::ok;
    const FileHandle f = file_open_existing(path, true, &status);
    if (f != kNoFile || status != FileStatus::in_use || waited >= kOpenWaitMs) return f;
    pause_ms(1);
  }
}

// A killed edit left the count odd; whoever puts its bytes back evens it.
void even_count(uint32_t* edits) {
  if (edits && (__atomic_load_n(edits, __ATOMIC_ACQUIRE) & 1))
    __atomic_fetch_add(edits, 1, __ATOMIC_SEQ_CST);
}

// The file is locked for writing: a journal in it is a killed edit's.
RecoverOutcome recover_locked(FileHandle f, uint32_t* edits) {
  uint64_t length = 0;
  JournalEntry entry;
  if (!file_length(f, &length) || !journal_read(f, length, &entry))
    return RecoverOutcome::nothing_due;
  if (!journal_apply(f, length, entry)) return RecoverOutcome::failed;
  even_count(edits);
  return RecoverOutcome::restored;
}

void finish(FileHandle f) {
  file_unlock(f);
  file_close(f);
}

// Maps d read-only again from its path; false leaves it empty.
bool reopen(DictFile* d, const char* path) {
  dict_unmap(d);
  return dict_open_read(d, path) == 1;
}

// Whether a shared view shows what is written to its file after it was
// made, as mappings do; the fuzz build's files in memory copy a view when
// it is made.
#if WORDLARK_MEMORY_FILES
constexpr bool kViewsSeeWrites = false;
#else
constexpr bool kViewsSeeWrites = true;
#endif

// A shared view of the file's whole length shows what the edit wrote: it
// takes the file as the edit left it, as a new view would (content through
// the last 0xCC, the mark just written), without being made again.
bool follow_edit(DictFile* d, uint32_t mark) {
  if (!kViewsSeeWrites || !d->base || d->private_copy) return false;
  const size_t last = detail::find_last(d->base, d->capacity, kEndMark);
  d->size = last == d->capacity ? 0 : static_cast<uint32_t>(last) + 1;
  d->mark = mark;
  return true;
}

}  // namespace

RecoverOutcome dict_recover(const char* path, uint32_t* edits) {
  const FileHandle f = open_for_edit(path);
  if (f == kNoFile) return RecoverOutcome::failed;
  if (!file_lock(f, true, kLockWaitMs)) {
    file_close(f);
    return RecoverOutcome::failed;
  }
  const RecoverOutcome r = recover_locked(f, edits);
  finish(f);
  return r;
}

namespace {

// An edit that needs more room than the file has gives it this much more
// than it needs, so that growing stays rare while the content grows.
uint64_t grown_length(uint64_t length, uint64_t needed) {
  const uint64_t grown = length + length / 2;
  return grown > needed ? grown : needed;
}

}  // namespace

DictEditOutcome dict_edit(DictFile* d, const DictEditPlan& plan, DictEditWrite write, void* context,
                          int64_t* result) {
  if (!d || !d->base || !dict_is_open(d) || d->extra_room != 0 || !write) return DictEditOutcome::failed;
  char path[kDictNameChars];
  std::memcpy(path, d->name, sizeof path);
  const uint32_t old_end = d->size;  // the content, through its end mark
  const uint32_t old_length = d->capacity;
  if (plan.from > old_end || plan.new_end <= plan.from) return DictEditOutcome::failed;

  const FileHandle f = open_for_edit(path);
  if (f == kNoFile) return DictEditOutcome::failed;
  if (!file_lock(f, true, kLockWaitMs)) {
    file_close(f);
    return DictEditOutcome::failed;
  }
  uint64_t length = 0;
  if (!file_length(f, &length)) {
    finish(f);
    return DictEditOutcome::failed;
  }
  // The view must be what the file holds now, or the plan is wrong: every
  // finished edit moves the mark, and a killed one leaves its journal.
  const RecoverOutcome recovered = recover_locked(f, d->edits);
  if (recovered != RecoverOutcome::nothing_due || length != old_length ||
      journal_file_mark(f, length) != d->mark) {
    finish(f);
    if (recovered == RecoverOutcome::failed) return DictEditOutcome::failed;
    return reopen(d, path) ? DictEditOutcome::stale : DictEditOutcome::failed;
  }

  // The journal goes after everything the edit writes and everything the
  // file held. Only the content is saved: the room is no part of the
  // dictionary and comes back as zeros.
  JournalEntry journal;
  journal.from = plan.from;
  journal.old_end = old_end;
  journal.old_length = old_length;
  journal.old_mark = d->mark;
  journal.body_at = plan.new_end > old_end ? plan.new_end : old_end;
  const uint32_t body_len = journal_encoded_size(d->base + plan.from, old_end - plan.from);
  const uint64_t needed =
      static_cast<uint64_t>(journal.body_at) + body_len + kJournalTrailerBytes;
  uint64_t work = old_length;
  if (needed > old_length) {
    work = grown_length(old_length, needed);
    if (work > 0xFFFFFFFFull) work = needed;
    if (work > 0xFFFFFFFFull || !file_set_length(f, work)) {
      finish(f);
      return DictEditOutcome::failed;
    }
    // The old trailer goes into the room: views of the old length see
    // their mark vanish.
    if (d->mark != 0) journal_end(f, old_length, 0);
  }
  const uint32_t capacity = static_cast<uint32_t>(work);
  uint8_t* view = nullptr;
  if (journal_write(f, capacity, d->base, journal)) {
    const MappingHandle m = mapping_create(f, capacity, true);
    view = static_cast<uint8_t*>(mapping_view(m, capacity, true));
    mapping_close(m);
  }
  if (!view) {
    // Back as it was; a shorter length, which no view of this process may
    // hinder, first.
    dict_unmap(d);
    if (capacity != old_length) file_set_length(f, old_length);
    journal_clear_room(f, old_length, old_end, journal.old_mark);
    finish(f);
    reopen(d, path);
    return DictEditOutcome::failed;
  }

  dict_edit_begins(d);
  const int64_t r = write(context, view, old_end);
  dict_edit_ends(d);
  view_unmap(view, capacity);

  // The idle trailer ends the edit; the saved bytes then are mere room
  // and become zeros again.
  const uint32_t mark = journal_next_mark(journal.old_mark, capacity);
  const bool ended = journal_end(f, capacity, mark);
  journal_write_zeros(f, journal.body_at, journal.body_at + static_cast<uint64_t>(body_len));
  finish(f);
  // Without the idle trailer the next opener puts the old bytes back: the
  // view must be made again to see that.
  const bool followed = ended && capacity == old_length && follow_edit(d, mark);
  if (!followed && !reopen(d, path)) return DictEditOutcome::failed;
  if (result) *result = r;
  return DictEditOutcome::done;
}

}  // namespace wordlark
