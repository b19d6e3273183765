#include "keyhook/library.h"

#include <cstring>

#include "keyhook/char_class.h"
#include "keyhook/hook_proc.h"
#include "keyhook/popups.h"

namespace wordlark {
namespace {

// The shared record's texts, each cut at its field's end in case a careless
// writer left no zero.
template <size_t N>
void copy_text(char (&out)[N], const char (&in)[N]) {
  // A path without its zero within the field names no file here.
  if (field_is_text(in))
    std::memcpy(out, in, N);
  else
    out[0] = '\0';
}

}  // namespace

int library_attach(HookProcess& p) {
  HookData& shared = *p.shared;
  chartype_init_default(shared);
  p.desktop->code_page_case(&p.cases);
  p.learning.dicts_at = __atomic_load_n(&shared.dict_serial, __ATOMIC_ACQUIRE);
  if (!dictset_open(&p.learning.dicts, shared.config, &p.candidates)) return 0;
  p.learning.dicts.temp.edits = &shared.temp_edits;
  // Without it nothing is ranked or offered by what came before.
  pairs_open(&p.next.pairs, shared.config, &shared.pairs_edits);
  char recent_path[kPathChars];
  copy_text(recent_path, shared.config.freq_tree_file);
  p.learning.recent = recent_load(recent_path);
  if (!p.learning.recent) p.learning.recent = recent_create();
  return 1;
}

bool attach_guarded(HookProcess& p) noexcept {
  const Config& config = p.shared->config;
  if (!field_is_text(config.tmp_db) || config.tmp_db[0] == '\0') return true;
  try {
    return library_attach(p) != 0;
  } catch (...) {
    return false;
  }
}

void detach_guarded(HookProcess& p) noexcept {
  try {
    library_detach(p);
  } catch (...) {
  }
}

void dictionaries_follow(HookProcess& p) {
  const uint32_t now = __atomic_load_n(&p.shared->dict_serial, __ATOMIC_ACQUIRE);
  // A process that never opened any (no learning dictionary was named at
  // its first key) has no recent list either: it stays as it is.
  if (now == p.learning.dicts_at || !p.learning.recent) return;
  if (!p.composition.empty() || delivery_busy(p.delivery)) return;
  p.learning.dicts_at = now;
  // The word that ended last goes into the learning dictionary it was
  // typed with; the candidates point into views about to go.
  learn_pending_word(p);
  p.candidates.clear();
  p.next.offering = false;
  dictset_close(&p.learning.dicts);
  pairs_close(&p.next.pairs);
  // A learning dictionary that cannot be opened leaves the set empty: the
  // keys go on, nothing is offered or learnt until the settings change again.
  if (dictset_open(&p.learning.dicts, p.shared->config, &p.candidates)) {
    p.learning.dicts.temp.edits = &p.shared->temp_edits;
    pairs_open(&p.next.pairs, p.shared->config, &p.shared->pairs_edits);
  }
}

void library_detach(HookProcess& p) {
  learn_pending_word(p);
  popups_release(p);
  char recent_path[kPathChars];
  copy_text(recent_path, p.shared->config.freq_tree_file);
  recent_save(p.learning.recent, recent_path);
  recent_destroy(p.learning.recent);
  p.learning.recent = nullptr;
  dictset_close(&p.learning.dicts);
  pairs_close(&p.next.pairs);
}

void config_init_all(HookData& shared, const Config* config) {
  if (!config) return;
  const bool new_dictionaries =
      std::memcmp(shared.config.tmp_db, config->tmp_db, sizeof config->tmp_db) != 0 ||
      std::memcmp(shared.config.db_list, config->db_list, sizeof config->db_list) != 0 ||
      std::memcmp(shared.config.pairs_db, config->pairs_db, sizeof config->pairs_db) != 0;
  std::memcpy(&shared.config, config, sizeof(Config));
  // After the new names are in: a process that sees the serial move reads them.
  if (new_dictionaries) __atomic_add_fetch(&shared.dict_serial, 1u, __ATOMIC_RELEASE);
  std::memcpy(shared.word_class_table, config->word_elements, sizeof(shared.word_class_table));
  // The same classes as a library loading makes of them: without the
  // defaults, control characters and letters beyond ASCII would be
  // separators from this push until the next program loads the library,
  // and Escape would end a word and have it learnt.
  chartype_init_default(shared);
  ++shared.popup_epoch;  // the title's hint, the cut of the texts, the placement may change
}

void config_read_all(const HookData& shared, Config* config) {
  if (config) std::memcpy(config, &shared.config, sizeof(Config));
}

int32_t config_toggle_enabled(HookData& shared) {
  shared.config.ime_enabled = switched(shared.config.ime_enabled);
  return shared.config.ime_enabled;
}

int32_t config_is_enabled(const HookData& shared) { return shared.config.ime_enabled; }

void set_suspended(HookData& shared, int32_t on) {
  __atomic_store_n(&shared.suspended, on ? 1u : 0u, __ATOMIC_RELEASE);
}

bool completion_on(const HookData& shared) {
  return shared.config.ime_enabled != 0 && __atomic_load_n(&shared.suspended, __ATOMIC_ACQUIRE) == 0;
}

void set_title_rect(HookData& shared, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  shared.title_rect[0] = left;
  shared.title_rect[1] = top;
  shared.title_rect[2] = right;
  shared.title_rect[3] = bottom;
}

void popups_hidden_elsewhere(HookData& shared) { ++shared.popup_epoch; }

void display_changed(HookData& shared) { ++shared.display_serial; }

// Every process that has the library and the application share these; the
// serials wrap, so they are compared by their difference.
void paint_taken(HookData& shared, int32_t buffer, uint32_t serial) {
  if (buffer < 0 || buffer >= kBufferCount) return;
  uint32_t* taken = &shared.paint_taken[buffer];
  uint32_t had = __atomic_load_n(taken, __ATOMIC_ACQUIRE);
  while (static_cast<int32_t>(serial - had) > 0 &&
         !__atomic_compare_exchange_n(taken, &had, serial, false, __ATOMIC_RELEASE,
                                      __ATOMIC_ACQUIRE)) {
  }
}

uint32_t next_paint_serial(HookData& shared) {
  return __atomic_add_fetch(&shared.paint_serial, 1u, __ATOMIC_ACQ_REL);
}

uint32_t last_paint_serial(const HookData& shared) {
  return __atomic_load_n(&shared.paint_serial, __ATOMIC_ACQUIRE);
}

bool paint_read(const HookData& shared, int32_t buffer, uint32_t serial) {
  if (buffer < 0 || buffer >= kBufferCount) return false;
  const uint32_t taken = __atomic_load_n(&shared.paint_taken[buffer], __ATOMIC_ACQUIRE);
  return static_cast<int32_t>(taken - serial) >= 0;
}

int32_t start_hooks(HookHandles& own, HookChain& hooks) {
  if (own.keyboard != 0) return 1;
  own.keyboard = hooks.install_keyboard_hook();
  if (own.keyboard == 0) return 0;
  // Without it a click can still move the caret under a held word, which
  // then goes out at the next key: typing goes on either way.
  own.mouse = hooks.install_mouse_hook();
  return 1;
}

int32_t stop_hooks(HookHandles& own, HookChain& hooks) {
  if (own.mouse != 0) hooks.remove_mouse_hook(own.mouse);
  own.mouse = 0;
  if (own.keyboard == 0) return 0;
  const int32_t removed = hooks.remove_keyboard_hook(own.keyboard);
  own.keyboard = 0;
  return removed;
}

int32_t init_hook(HookData& shared, HookHandles& own, HookChain& hooks,
                  const InitHookParams& params) {
  // The handles are in place before the first hook call can come.
  shared.comp_popup = params.comp_popup;
  shared.cand_popup = params.cand_popup;
  std::memcpy(shared.tip_popup, params.tip_popup, sizeof(shared.tip_popup));
  shared.main_window = params.main_window;
  ++shared.popup_epoch;
  ++shared.display_serial;
  shared.hooks_on = 1;
  if (start_hooks(own, hooks)) return 1;
  shared.hooks_on = 0;
  return 0;
}

int32_t destroy_hook(HookData& shared, HookHandles& own, HookChain& hooks) {
  // Off first: a key on its way in another process passes untouched.
  shared.hooks_on = 0;
  shared.main_window = 0;
  return stop_hooks(own, hooks);
}

}  // namespace wordlark
