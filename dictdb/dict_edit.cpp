#include "dictdb/dict_edit.h"

#include <cstring>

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

bool write_zeros(FileHandle file, uint64_t from, uint64_t to) {
  static const uint8_t zeros[4096] = {};
  for (uint64_t at = from; at < to;) {
    const uint32_t chunk = static_cast<uint32_t>(to - at < sizeof zeros ? to - at : sizeof zeros);
    if (!file_write_at(file, at, zeros, chunk)) return false;
    at += chunk;
  }
  return true;
}

// The file is locked for writing: a journal in it is a killed edit's.
int recover_locked(FileHandle f, uint32_t* edits) {
  uint64_t length = 0;
  JournalEntry entry;
  if (!file_length(f, &length) || !journal_read(f, length, &entry)) return 0;
  if (!journal_apply(f, length, entry)) return -1;
  even_count(edits);
  return 1;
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

}  // namespace

int dict_recover(const char* path, uint32_t* edits) {
  const FileHandle f = open_for_edit(path);
  if (f == kNoFile) return -1;
  if (!file_lock(f, true, kLockWaitMs)) {
    file_close(f);
    return -1;
  }
  const int r = recover_locked(f, edits);
  finish(f);
  return r;
}

DictEditOutcome dict_edit(DictFile* d, const DictEditPlan& plan, DictEditWrite write, void* context,
                          int64_t* result) {
  if (!d || !d->base || !dict_is_open(d) || d->extra_room != 0 || !write) return DictEditOutcome::failed;
  char path[kDictNameChars];
  std::memcpy(path, d->name, sizeof path);
  const uint32_t old_end = d->size;  // the content, through its end mark
  const uint32_t old_length = d->capacity;
  const uint64_t final_length = static_cast<uint64_t>(old_length) + plan.growth;
  if (plan.from > old_end || plan.touched_end < plan.from || plan.touched_end > final_length ||
      final_length > 0xFFFFFFFFull)
    return DictEditOutcome::failed;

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
  // edit changes the file's length, and a killed one leaves its journal.
  const int recovered = recover_locked(f, d->edits);
  if (recovered != 0 || length != old_length) {
    finish(f);
    if (recovered < 0) return DictEditOutcome::failed;
    return reopen(d, path) ? DictEditOutcome::stale : DictEditOutcome::failed;
  }

  // Room for the change, and after everything it writes and everything
  // the file held, the journal. Only the content is saved: what lay after
  // the end mark is no part of the dictionary and comes back as zeros.
  const uint32_t body_at = plan.touched_end > old_length ? plan.touched_end : old_length;
  const uint64_t body_len = journal_encoded_size(d->base + plan.from, old_end - plan.from);
  uint64_t work = body_at + body_len + kJournalTrailerBytes;
  if (work < final_length) work = final_length;
  if (work > 0xFFFFFFFFull) {
    finish(f);
    return DictEditOutcome::failed;
  }
  const uint32_t capacity = static_cast<uint32_t>(work);
  if (!file_set_length(f, capacity)) {
    finish(f);
    return DictEditOutcome::failed;
  }
  uint8_t* view = nullptr;
  if (journal_write(f, capacity, d->base, plan.from, old_end, old_length, body_at)) {
    const MappingHandle m = mapping_create(f, capacity, true);
    view = static_cast<uint8_t*>(mapping_view(m, capacity, true));
    mapping_close(m);
  }
  if (!view) {
    // Back to the old length, which no view of this process may hinder.
    journal_void(f, capacity);
    dict_unmap(d);
    file_set_length(f, old_length);
    finish(f);
    reopen(d, path);
    return DictEditOutcome::failed;
  }

  dict_edit_begins(d);
  const int64_t r = write(context, view, old_length);
  dict_edit_ends(d);
  view_unmap(view, capacity);

  // This process's old view goes first: on Windows any view of the file
  // keeps it from being cut.
  dict_unmap(d);
  journal_void(f, capacity);
  // Cut back to the length the change needs; the room it did not fill
  // reads as zeros. Where other processes' views keep the file long, the
  // journal's room stays behind as zero tail bytes.
  if (capacity == final_length || file_set_length(f, final_length))
    write_zeros(f, body_at, final_length);
  else
    write_zeros(f, body_at, capacity);
  finish(f);
  if (!reopen(d, path)) return DictEditOutcome::failed;
  if (result) *result = r;
  return DictEditOutcome::done;
}

}  // namespace wordlark
