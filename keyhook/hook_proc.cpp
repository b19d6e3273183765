#include "keyhook/hook_proc.h"

#include <cstring>

#include "common/messages.h"
#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"
#include "keyhook/char_class.h"
#include "keyhook/key_classify.h"
#include "keyhook/key_state.h"
#include "keyhook/popups.h"

namespace wordlark {
namespace {

constexpr char kConsoleClass[] = "ConsoleWindowClass";

bool down(const uint8_t* state, uint8_t key) { return (state[key] & 0x80) != 0; }

intptr_t pass_on(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam) {
  return p.desktop->call_next_hook(code, wparam, lparam);
}

void send(HookProcess& p, uint32_t msg, uintptr_t wparam = 0) {
  p.desktop->send_message(p.shared->main_window, msg, wparam, 0);
}

void commit_composition(HookProcess& p) {
  // The text is copied to the clipboard before the composition is cleared.
  commit(p, p.composition.c_str(), p.composition.length());
}

// Typed characters arrive before the keystroke being handled; a paste
// would come after it. Behind a paste still on its way, either would
// overtake that paste, so the letters follow it instead.
void give_up_composition(HookProcess& p) {
  const char* text = p.composition.c_str();
  const uint32_t length = p.composition.length();
  const int32_t use_ctrl_v = p.shared->config.use_ctrl_v_phaste_key;
  const bool out = p.delivery.pending.empty()
                       ? p.desktop->type_chars(text, length) ||
                             deliver_text(*p.desktop, p.delivery, text, length, use_ctrl_v)
                       : deliver_behind_pastes(*p.desktop, p.delivery, text, length, use_ctrl_v);
  if (!out) p.desktop->beep();
  end_composition(p);
  p.popups_left = true;
}

bool case_sensitive(const HookProcess& p) { return p.shared->config.case_sensitive != 0; }

// Another process may be moving the temporary dictionary's bytes right
// now: a gathering that overlapped an edit is done again (each gathering
// maps a lengthened file again), and one that never finds a quiet moment
// offers nothing.
void gather(HookProcess& p) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const uint32_t before = dict_edits(&p.dicts.temp);
    if ((before & 1) == 0) {
      gather_candidates(p.candidates, p.dicts, p.composition, p.recent, case_sensitive(p));
      if (dict_edits_quiet(before, dict_edits(&p.dicts.temp))) {
        p.gathered_at_edit = before;
        return;
      }
    }
  }
  p.candidates.clear();
  p.gathered_at_edit = dict_edits(&p.dicts.temp);
}

void narrow(HookProcess& p) { narrow_candidates(p.candidates, p.composition, case_sensitive(p)); }

// A character that would reach the application while a paste is still on
// its way would overtake it: it goes out behind that paste instead.
intptr_t pass_character(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam, char ch) {
  if (deliver_behind_pastes(*p.desktop, p.delivery, &ch, 1,
                            p.shared->config.use_ctrl_v_phaste_key))
    return 1;
  return pass_on(p, code, wparam, lparam);
}

// A key let through while nothing can be shown. Behind a paste still on its
// way, its character joins that paste, as the held letters just did.
intptr_t pass_unshown(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam) {
  const uint32_t data = static_cast<uint32_t>(lparam);
  if (p.delivery.pending.empty() || (data & 0x80000000u) != 0 ||
      !p.desktop->get_keyboard_state(p.keyboard))
    return pass_on(p, code, wparam, lparam);
  apply_keystroke(p.keyboard, static_cast<uint32_t>(wparam), data);
  uint8_t out[2] = {0, 0};
  if (down(p.keyboard, vk::kControl) || down(p.keyboard, vk::kMenu) ||
      p.desktop->to_ascii(static_cast<uint32_t>(wparam), data >> 16, p.keyboard, out) != 1)
    return pass_on(p, code, wparam, lparam);
  return pass_character(p, code, wparam, lparam, static_cast<char>(out[0]));
}

intptr_t character_step(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam) {
  const uint8_t* state = p.keyboard;
  if (down(state, vk::kControl) || down(state, vk::kMenu)) return pass_on(p, code, wparam, lparam);

  uint8_t out[2] = {0, 0};
  const uint32_t scan = static_cast<uint32_t>(static_cast<uintptr_t>(lparam) >> 16);
  if (p.desktop->to_ascii(static_cast<uint32_t>(wparam), scan, state, out) != 1)
    return pass_on(p, code, wparam, lparam);
  const int32_t ch = out[0];
  const HookData& shared = *p.shared;

  if (chartype_is_word(shared, ch)) {
    const bool was_empty = p.composition.empty();
    p.composition.append(static_cast<char>(ch));
    if (was_empty)
      gather(p);
    else
      narrow(p);
    if (refresh_popups(p)) return 1;
    // Nothing can be shown, so nothing is held: the character reaches the
    // application after all, and the letters held before it go out ahead
    // of it (kept back, they would arrive after it).
    p.composition.remove_last();
    if (p.composition.empty())
      end_composition(p);
    else
      give_up_composition(p);
    return pass_character(p, code, wparam, lparam, static_cast<char>(ch));
  }

  if (chartype_is_noword(shared, ch)) {
    if (p.composition.empty()) return pass_character(p, code, wparam, lparam, static_cast<char>(ch));
    learn_word(p);
    p.composition.append(static_cast<char>(ch));
    commit_composition(p);
    return 1;
  }
  return pass_character(p, code, wparam, lparam, static_cast<char>(ch));
}

intptr_t hook_proc(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam) {
  HookData& shared = *p.shared;
  Desktop& d = *p.desktop;
  if (shared.hook_handle == 0) return 0;
  // Only a keystroke being taken from the queue (HC_ACTION) is handled: the
  // system also shows the hook keystrokes a program merely peeks at
  // (HC_NOREMOVE), which come again when taken, and handling both would
  // type, paste or learn twice.
  if (code != 0) return pass_on(p, code, wparam, lparam);
  // Text delivered from here on is delivered while this key is handled.
  p.delivery.in_keystroke = true;
  p.delivery.keystroke_vk = static_cast<uint32_t>(wparam);
  p.delivery.keystroke_lparam = static_cast<uint32_t>(lparam);
  // The library's own paste keys, wherever the focus went meanwhile.
  if (!p.delivery.pending.empty() || p.delivery.swallow_paste_up) {
    uint8_t state[256] = {};
    d.get_keyboard_state(state);
    if (paste_key_arrives(d, p.delivery, static_cast<uint32_t>(wparam),
                          static_cast<uint32_t>(lparam), state))
      return 1;
  }

  char cls[128];
  if (!d.foreground_class(cls, sizeof cls)) return pass_on(p, code, wparam, lparam);
  cls[sizeof cls - 1] = '\0';
  if (std::strcmp(cls, kConsoleClass) == 0) return pass_on(p, code, wparam, lparam);
  // Passwords are never held back, shown or learnt.
  if (d.focus_is_password()) return pass_on(p, code, wparam, lparam);
  // While the application does not answer, nothing can be shown, so
  // nothing is held back; letters held already go out ahead of this key.
  if (!d.application_answers()) {
    if (!p.composition.empty()) give_up_composition(p);
    return pass_unshown(p, code, wparam, lparam);
  }
  if (p.popups_left) {
    p.popups_left = false;
    if (p.composition.empty()) hide_popups(p);
  }
  if (!d.get_keyboard_state(p.keyboard)) return pass_on(p, code, wparam, lparam);
  apply_keystroke(p.keyboard, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));

  const uint32_t key = static_cast<uint32_t>(wparam);
  const uint32_t data = static_cast<uint32_t>(lparam);

  if (ctrl_tap(p.taps, p.keyboard, key, data)) {
    if (shared.config.ime_enabled && !p.composition.empty()) commit_composition(p);
    send(p, kWmCommand, CMD_ENABLED);
  }
  if (!shared.config.ime_enabled) return pass_on(p, code, wparam, lparam);
  if (alt_tap(p.taps, p.keyboard, key, data)) {
    send(p, kWmCommand, CMD_CASE_SENSITIVE);
    return 1;
  }
  if (shift_tap(p.taps, p.keyboard, key, data) && !p.composition.empty()) {
    commit_composition(p);
    return 1;
  }

  // The candidates point into the temporary dictionary's view: when another
  // process has edited the file meanwhile, their bytes have moved, so they
  // are gathered again before anything reads them.
  if (!p.composition.empty() &&
      (dict_is_stale(&p.dicts.temp) || dict_edits(&p.dicts.temp) != p.gathered_at_edit))
    gather(p);

  const ClassifyInput in{p.keyboard, shared.config.choose_by_function_keys,
                         p.composition.empty(), p.candidates.empty()};
  const int32_t action = classify_key(key, data, in);
  CandidateList& list = p.candidates;

  if (is_choose_action(action)) {
    choose_candidate(p, static_cast<uint32_t>(action - 1));
    return 1;
  }
  switch (action) {
    case action_page_prev:
    case action_page_next:
    case action_cand_prev:
    case action_cand_next: {
      int moved = 0;
      if (action == action_page_prev) moved = page_back(list);
      if (action == action_page_next) moved = page_forward(list);
      if (action == action_cand_prev) moved = step_back(list);
      if (action == action_cand_next) moved = step_forward(list);
      if (moved)
        refresh_popups(p);
      else
        d.beep();
      return 1;
    }
    case action_backspace:
      p.composition.remove_last();
      if (p.composition.empty()) {
        end_composition(p);
        hide_popups(p);
        return 1;
      }
      gather(p);
      if (refresh_popups(p)) return 1;
      // Nothing can be shown: the letters left go out, and the Backspace,
      // whose letter never reached the application, goes no further (it
      // would take away the character before the word).
      give_up_composition(p);
      return 1;
    case action_commit:
      if (list.empty()) {
        learn_word(p);
        commit_composition(p);
      } else {
        choose_candidate(p, list.current_index % list.page_size);
      }
      return 1;
    case action_complete: {
      const Candidate* c = list.current();
      if (!c || c->key_len == 0) return pass_on(p, code, wparam, lparam);
      const uint32_t have = p.composition.length();
      if (c->key_len > have) p.composition.append(c->key() + have, c->key_len - have);
      narrow(p);
      refresh_popups(p);
      return 1;
    }
    case action_delete_cand:
      if (delete_current_candidate(list, p.dicts)) {
        gather(p);
        refresh_popups(p);
      } else {
        d.beep();
      }
      break;
    case action_import_words:
      send(p, WM_IMPORT_WORDS);
      break;
    case action_import_paragraph:
      send(p, WM_IMPORT_PARAGRAPH);
      break;
    default:
      break;
  }
  return character_step(p, code, wparam, lparam);
}

}  // namespace

intptr_t keyboard_hook_proc(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam) noexcept {
  try {
    return hook_proc(p, code, wparam, lparam);
  } catch (...) {
    // Out of memory somewhere on the way: the keystroke goes on untouched.
    if (p.shared->hook_handle == 0) return 0;
    return pass_on(p, code, wparam, lparam);
  }
}

void end_composition(HookProcess& p) {
  p.composition.clear();
  p.candidates.clear();
}

void learn_word(HookProcess& p) {
  const uint32_t min_len = static_cast<uint32_t>(p.shared->config.min_word_len);
  if (p.composition.length() < min_len) return;
  // Another process may have added words meanwhile; insert into what is there.
  dict_refresh(&p.dicts.temp);
  dict_insert_sorted(&p.dicts.temp, &p.dicts.temp_shape, p.composition.c_str(),
                     p.composition.c_str());
  recent_add(p.recent, p.composition.c_str(), p.composition.length());
}

void commit(HookProcess& p, const char* text, uint32_t length) {
  // Text that could go out neither way is not lost silently.
  if (!deliver_text(*p.desktop, p.delivery, text, length, p.shared->config.use_ctrl_v_phaste_key))
    p.desktop->beep();
  end_composition(p);
  hide_popups(p);
}

void choose_candidate(HookProcess& p, uint32_t row) {
  CandidateList& list = p.candidates;
  const uint32_t index = list.page_start() + row;
  if (index >= list.page_end()) {
    p.desktop->beep();
    return;
  }
  const Candidate c = list.items[index];
  if (!c.value() || c.value_len == 0) {
    p.desktop->beep();
    return;
  }
  // The key, not the value, is what the recent list remembers.
  recent_add(p.recent, c.key(), c.key_len);
  if (!deliver_text(*p.desktop, p.delivery, c.value(), c.value_len,
                    p.shared->config.use_ctrl_v_phaste_key))
    p.desktop->beep();
  hide_popups(p);
  end_composition(p);
}

}  // namespace wordlark
