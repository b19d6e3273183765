#include "keyhook/hook_proc.h"

#include <cstring>

#include "common/messages.h"
#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"
#include "keyhook/caret_source.h"
#include "keyhook/case_fit.h"
#include "keyhook/char_class.h"
#include "keyhook/character_plan.h"
#include "keyhook/command_plan.h"
#include "keyhook/excluded_programs.h"
#include "keyhook/key_classify.h"
#include "keyhook/key_event.h"
#include "keyhook/key_state.h"
#include "keyhook/library.h"
#include "keyhook/next_words.h"
#include "keyhook/popups.h"
#include "keyhook/tap_plan.h"

namespace wordlark {
namespace {

constexpr char kConsoleClass[] = "ConsoleWindowClass";
constexpr int kNoChar = -1;

bool down(const uint8_t* state, uint8_t key) { return (state[key] & 0x80) != 0; }
bool printable(int ch) { return ch >= 0x20 && ch != 0x7F; }

// The paste key for the control the held text was typed in.
int32_t paste_setting(const HookProcess& p) {
  return ctrl_v_setting(p.shared->config.use_ctrl_v_paste_key, p.caret);
}

// Text to the application, in its place among the keys on their way.
TextSent send_text(HookProcess& p, const char* text, uint32_t length) {
  if (p.remote() && length > 0) return type_text_now(*p.desktop, text, length);
  return deliver_text(*p.desktop, p.delivery, text, length, paste_setting(p));
}

void send(HookProcess& p, uint32_t msg, uintptr_t wparam = 0) {
  p.desktop->send_message(p.shared->main_window, msg, wparam, 0);
}

bool bit(const uint8_t* bits, uint32_t vk) { return (bits[(vk & 0xFF) >> 3] >> (vk & 7)) & 1; }
void set_bit(uint8_t* bits, uint32_t vk, bool on) {
  const uint8_t m = static_cast<uint8_t>(1u << (vk & 7));
  if (on)
    bits[(vk & 0xFF) >> 3] |= m;
  else
    bits[(vk & 0xFF) >> 3] &= static_cast<uint8_t>(~m);
}

constexpr KeyAnswer kPass = KeyAnswer::pass, kConsume = KeyAnswer::consume;

// One keystroke on its way through the procedure.
struct Stroke {
  KeyEvent key;
  // What the key types, asked of the keyboard layout at most once: asking
  // again would take a pending accent a second time.
  mutable int typed = kNotAsked;
  mutable uint8_t chars[2] = {0, 0};
  static constexpr int kNotAsked = -2;
  // The release of a press held back (releases_a_held_press), decided once.
  bool held_release = false;
};

// The number of characters the key types under the state given, and the
// first of them.
int key_types(HookProcess& p, const Stroke& stroke, const uint8_t* state, int* ch) {
  if (stroke.typed == Stroke::kNotAsked) {
    const uint32_t scan = stroke.key.lparam >> 16;
    stroke.typed = p.desktop->to_ascii(stroke.key.vk, scan, state, stroke.chars);
  }
  *ch = stroke.chars[0];
  return stroke.typed;
}

KeyAnswer swallow(UserKeyboard& keyboard, const KeyEvent& k) {
  if (!k.up && k.vk <= 0xFF) set_bit(keyboard.swallowed_down, k.vk, true);
  return kConsume;
}

// The key goes on to the application: straight on when nothing of ours is
// on its way, else behind it (a printable character joins the text on
// its way; anything else is sent again as the key it is). A release
// whose press never reached the application goes no further.
KeyAnswer pass_key(HookProcess& p, const Stroke& stroke, int ch = kNoChar) {
  const KeyEvent& k = stroke.key;
  if (k.vk <= 0xFF) {
    if (k.up && bit(p.keyboard.swallowed_down, k.vk) && !is_modifier_key(k.vk)) {
      set_bit(p.keyboard.swallowed_down, k.vk, false);
      return kConsume;
    }
    if (!k.up) set_bit(p.keyboard.swallowed_down, k.vk, false);
  }
  if (!delivery_busy(p.delivery)) {
    // The last word lent may still be on the clipboard for a moment.
    if (!k.up && !k.packet() && k.vk <= 0xFF &&
        pastes(static_cast<uint8_t>(k.vk), p.delivery.user_modifiers))
      p.desktop->clipboard_users_paste();
    return kPass;
  }
  if (!k.up && printable(ch)) {
    const char c = static_cast<char>(ch);
    if (went_out(send_text(p, &c, 1)))
      return swallow(p.keyboard, stroke.key);
  }
  if (!k.packet() && resend_key(*p.desktop, p.delivery, k)) return kConsume;
  return kPass;
}

// Follows what a character the word does not take leaves before the caret:
// one of neither class makes the next letters a fragment; a separator, a
// line break, a tab, a Backspace or a key that moves the caret (kNoChar)
// lets the next word be whole. Escape types nothing and changes nothing.
void follow_caret_neighbour(HookProcess& p, int ch) {
  context_character(p, ch);
  if (ch == vk::kEscape) return;
  p.learning.after_neither = printable(ch) && !chartype_is_noword(*p.shared, ch);
}

// FNV-1a over the bytes, each text followed by its length so that texts
// cannot run into each other.
uint64_t digest(uint64_t h, const void* data, uint32_t n) {
  const auto* b = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
  for (int i = 0; i < 4; ++i) h = (h ^ ((n >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  return h;
}

void remember_shown(ListShown& shown, const CandidateList& list) {
  uint64_t h = digest(0xCBF29CE484222325ull, &list.current_index, sizeof list.current_index);
  for (uint32_t i = list.page_start(); i < list.page_end(); ++i) {
    const Candidate& c = list.items[i];
    h = digest(h, c.key(), c.key_len);
    h = c.value() ? digest(h, c.value(), c.value_len) : digest(h, "", 0);
  }
  shown.digest = h;
}

int show(HookProcess& p) {
  const int shown = refresh_popups(p);
  remember_shown(p.shown, p.candidates);
  return shown;
}

// Text just handed to the delivery goes out as a paste, which the
// application serves first: it was queued, not typed at once.
bool pastes_text(const HookProcess& p) { return !p.remote() && delivery_busy(p.delivery); }

void commit_composition(HookProcess& p) {
  // The text is copied into the queue before the composition is cleared.
  commit(p, p.composition.c_str(), p.composition.length());
}

// The held letters go to the application at their place, unlearnt: the
// word did not end, something else is about to happen where it stands.
void give_up_composition(HookProcess& p) {
  if (p.composition.empty()) return;
  if (!went_out(send_text(p, p.composition.c_str(), p.composition.length())))
    p.desktop->beep();
  end_composition(p);
  if (p.desktop->application_answers())
    hide_popups(p, pastes_text(p));
  else
    p.popups_left = true;
}

bool case_sensitive(const HookProcess& p) { return p.shared->config.case_sensitive != 0; }

// Another process may be moving the temporary dictionary's bytes right
// now: a gathering that overlapped an edit is done again (each gathering
// maps a lengthened file again), and one that never finds a quiet moment
// offers nothing.
void gather(HookProcess& p) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const uint32_t before = dict_edits(&p.learning.dicts.temp);
    if ((before & 1) == 0) {
      gather_candidates(p.candidates, p.learning.dicts, p.composition, p.learning.recent, case_sensitive(p));
      rank_by_previous(p);
      if (dict_edits_quiet(before, dict_edits(&p.learning.dicts.temp))) {
        p.learning.gathered_at_edit = before;
        return;
      }
    }
  }
  p.candidates.clear();
  p.learning.gathered_at_edit = dict_edits(&p.learning.dicts.temp);
}

void narrow(HookProcess& p) { narrow_candidates(p.candidates, p.composition, case_sensitive(p)); }

// What the character step reads: whether letters are held, and what the key
// types, asked of the layout only where the decision needs it.
CharacterView character_view(HookProcess& p, const Stroke& stroke) {
  CharacterView v;
  v.held = !p.composition.empty();
  v.ctrl_or_alt = down(p.keyboard.state, vk::kControl) || down(p.keyboard.state, vk::kMenu);
  if (!character_asks_layout(stroke.key, v.ctrl_or_alt)) return v;
  v.typed = key_types(p, stroke, p.keyboard.state, &v.ch);
  if (v.typed != 1) return v;
  const HookData& shared = *p.shared;
  if (chartype_is_word(shared, v.ch) && printable(v.ch))
    v.kind = CharKind::word;
  else if (chartype_is_noword(shared, v.ch))
    v.kind = CharKind::separator;
  return v;
}

int move_in(CandidateList& list, Command c) {
  switch (c) {
    case Command::page_prev: return page_back(list);
    case Command::page_next: return page_forward(list);
    case Command::cand_prev: return step_back(list);
    case Command::cand_next: return step_forward(list);
    default: return 0;
  }
}

// Carries out one effect of the plan; false when a letter to hold could
// not be shown (it is then not held).
bool carry_out(HookProcess& p, Effect e, const KeyPlan& plan) {
  const KeyCommand command = plan.command;
  CandidateList& list = p.candidates;
  switch (e) {
    case Effect::choose:
      choose_candidate(p, command.row);
      return true;
    case Effect::move:
      if (move_in(list, command.what))
        show(p);
      else
        p.desktop->beep();
      return true;
    case Effect::erase_last:
      p.composition.remove_last();
      if (p.composition.empty()) {
        end_composition(p);
        hide_popups(p);
        return true;
      }
      gather(p);
      // Nothing can be shown: the letters left go out, and the Backspace,
      // whose letter never reached the application, goes no further (it
      // would take away the character before the word).
      if (!show(p)) give_up_composition(p);
      return true;
    case Effect::learn_word:
      learn_word(p);
      return true;
    case Effect::commit_word:
      commit_composition(p);
      return true;
    case Effect::give_up_word:
      give_up_composition(p);
      return true;
    case Effect::complete: {
      const Candidate* c = list.current();
      p.composition.text =
          fit_case(p.composition.text, c->key(), c->key_len, c->key(), c->key_len, p.cases);
      narrow(p);
      show(p);
      return true;
    }
    case Effect::delete_candidate: {
      // A deletion that failed may still have mapped the view again, and
      // the list's records point into the old one: it is read afresh either
      // way, and one that failed keeps its highlighted row.
      const uint32_t at = list.current_index;
      const bool deleted = delete_current_candidate(list, p.learning.dicts) != 0;
      gather(p);
      if (!deleted && at < list.count()) list.current_index = at;
      show(p);
      if (!deleted) p.desktop->beep();
      return true;
    }
    case Effect::import_words:
      send(p, WM_IMPORT_WORDS);
      return true;
    case Effect::import_paragraph:
      send(p, WM_IMPORT_PARAGRAPH);
      return true;
    case Effect::hold_letter: {
      const bool was_empty = p.composition.empty();
      p.composition.append(static_cast<char>(plan.character));
      if (was_empty)
        gather(p);
      else
        narrow(p);
      if (show(p)) return true;
      // Nothing can be shown, so nothing is held: the held letters go out
      // and the character after them.
      p.composition.remove_last();
      give_up_composition(p);
      return false;
    }
    case Effect::mark_fragment:
      p.learning.after_neither = true;
      return true;
    case Effect::follow_neighbour:
      follow_caret_neighbour(p, plan.character);
      return true;
    case Effect::note_separator:
      context_character(p, plan.character);
      return true;
    case Effect::add_separator:
      p.composition.append(static_cast<char>(plan.character));
      return true;
    case Effect::switch_completion:
      send(p, kWmCommand, ID_ENABLED);
      return true;
    case Effect::switch_case:
      send(p, kWmCommand, ID_CASE_SENSITIVE);
      return true;
    case Effect::regather:
      gather(p);
      show(p);
      return true;
  }
  return true;
}

// The plan's effects in their order, then what becomes of the key.
KeyAnswer carry_out_plan(HookProcess& p, const Stroke& stroke, const KeyPlan& plan);

KeyAnswer character_step(HookProcess& p, const Stroke& stroke) {
  return carry_out_plan(p, stroke, decide_character(character_view(p, stroke), stroke.key));
}

// The plan's effects in their order; false when a letter to hold could not
// be shown.
bool carry_out_effects(HookProcess& p, const KeyPlan& plan) {
  bool shown = true;
  for (uint8_t i = 0; i < plan.count; ++i) shown = carry_out(p, plan.effects[i], plan) && shown;
  return shown;
}

KeyAnswer carry_out_plan(HookProcess& p, const Stroke& stroke, const KeyPlan& plan) {
  const bool shown = carry_out_effects(p, plan);
  switch (plan.then) {
    case Then::consume: return swallow(p.keyboard, stroke.key);
    case Then::pass: return pass_key(p, stroke, plan.character);
    case Then::type: return character_step(p, stroke);
    case Then::consume_when_shown:
      return shown ? swallow(p.keyboard, stroke.key) : pass_key(p, stroke, plan.character);
    // The steps after the taps' are dispatch's: a plan left to go on ends
    // here only as a key that goes on.
    case Then::go_on:
    case Then::go_on_while_on:
      break;
  }
  return pass_key(p, stroke);
}

// The watchers see every key, whichever path it takes and whatever window
// it goes to: one between a modifier's press and release makes that
// release no tap.
TapView watch_taps(HookProcess& p, const KeyEvent& k) {
  TapView v = watch_taps(p.keyboard.taps, p.keyboard.state, k, completion_on(*p.shared));
  v.held = !p.composition.empty();
  return v;
}

// Nothing is held and nothing of ours is on its way, and the key neither
// begins a word nor is one of ours: it goes on as it is, whatever window it
// goes to, so the system is not asked about that window (each question is
// a round trip to the window server under Wine, on every press and every
// release). The modifiers take the whole path: their taps are ours.
bool passes_as_it_is(HookProcess& p, const Stroke& stroke) {
  const KeyEvent& k = stroke.key;
  const Config& config = p.shared->config;
  if (!p.keyboard.quick_pass || p.remote() || p.popups_left || !p.composition.empty() ||
      delivery_busy(p.delivery) || is_modifier_key(k.vk))
    return false;
  const ClassifyInput in{p.keyboard.state, config.choose_by_function_keys, true, p.candidates.empty()};
  if (classify_key(k, in).what != Command::none) return false;
  // The character step as the whole path takes it: a letter begins a word;
  // anything else goes on as it is, and is what now stands before the caret
  // (nothing is held, so nothing goes out ahead of it).
  const KeyPlan plan = decide_character(character_view(p, stroke), k);
  if (plan.then == Then::consume_when_shown) return false;
  for (uint8_t i = 0; i < plan.count; ++i) carry_out(p, plan.effects[i], plan);
  return true;
}

// The release of a key whose press was held back goes no further, as the
// whole path would decide in the end; the questions about the windows on
// the way (four round trips to the window server under Wine) can wait for
// the next press, which asks them before anything is shown or sent.
bool releases_a_held_press(HookProcess& p, const Stroke& stroke) {
  const KeyEvent& k = stroke.key;
  return p.keyboard.quick_pass && k.up && k.vk <= 0xFF && bit(p.keyboard.swallowed_down, k.vk) &&
         !is_modifier_key(k.vk) && !p.remote() && !p.popups_left && p.desktop->application_answers();
}

// True when choosing this row of the page would deliver the held letters
// unchanged.
bool choice_types_what_is_held(const HookProcess& p, uint32_t row) {
  const CandidateList& list = p.candidates;
  const uint32_t index = list.page_start() + row;
  if (index >= list.page_end()) return false;
  const Candidate& c = list.items[index];
  if (!c.value() || c.value_len == 0) return false;
  return fit_case(p.composition.text, c.key(), c.key_len, c.value(), c.value_len, p.cases) ==
         p.composition.text;
}

// What the decision reads of the typing for this command; whether the
// highlighted row types what is held is asked only of an Enter.
TypingView view_of(const HookProcess& p, KeyCommand command) {
  const CandidateList& list = p.candidates;
  TypingView v;
  v.list_empty = list.empty();
  if (v.list_empty) return v;
  v.current_row = static_cast<uint8_t>(list.current_index % list.page_size);
  if (command.what == Command::commit) v.current_types_held = choice_types_what_is_held(p, v.current_row);
  const Candidate* c = list.current();
  v.completes = c && c->key_len > p.composition.length();
  return v;
}

KeyAnswer dispatch(HookProcess& p, const Stroke& stroke) {
  HookData& shared = *p.shared;
  Desktop& d = *p.desktop;
  const KeyEvent& k = stroke.key;

  if (stroke.held_release || passes_as_it_is(p, stroke)) {
    // No modifier takes this path, so no tap ends on it: the watchers only
    // see the key go by.
    const TapView taps = watch_taps(p, k);
    if (taps.completion_on && !k.up) p.shown.unseen = false;
    // Such a key begins no word: the word a caret came too late for ends.
    if (!k.up && !is_modifier_key(k.vk)) p.window.letter_passed = false;
    return pass_key(p, stroke);
  }

  // Popups a word given up while the application was silent left on the
  // screen go as soon as it answers, whatever window the key is for.
  if (p.popups_left && d.application_answers()) {
    p.popups_left = false;
    if (p.composition.empty()) hide_popups(p);
  }

  char cls[128];
  uint32_t fg = 0;
  if (!d.foreground_class(cls, sizeof cls, &fg)) return pass_key(p, stroke);
  cls[sizeof cls - 1] = '\0';
  // A console's keys go on untouched and no tap acts there; the watchers
  // see them all the same, as on the quick path, which cannot tell a
  // console from any other window.
  if (std::strcmp(cls, kConsoleClass) == 0) {
    TapView taps = watch_taps(p, k);
    taps.console = true;
    return carry_out_plan(p, stroke, decide_taps(taps));
  }
  // Passwords are never held back, shown or learnt, nor is anything in
  // the programs the user excluded.
  const FocusFacts focus = d.focus_facts();
  if (focus.password || foreground_excluded(d, shared, fg)) return pass_key(p, stroke);
  // While the application does not answer, nothing can be shown, so
  // nothing is held back; letters held already go out ahead of this key.
  if (!d.application_answers()) {
    give_up_composition(p);
    int ch = kNoChar;
    const bool chr = !k.up && !down(p.keyboard.state, vk::kControl) && !down(p.keyboard.state, vk::kMenu) &&
                     key_types(p, stroke, p.keyboard.state, &ch) == 1;
    return pass_key(p, stroke, chr ? ch : kNoChar);
  }
  // The user went to another window and came back: the held word goes
  // out where it was typed before anything else happens here.
  if (fg != p.window.last_foreground) {
    seal_queue(p.delivery);
    give_up_composition(p);
    p.window.last_foreground = fg;
  }

  const KeyPlan taps = decide_taps(watch_taps(p, k));
  if (taps.then == Then::go_on_while_on) {
    carry_out_effects(p, taps);
    // Whether completion is on now is the application's answer to the
    // switch; off, what is still held goes out at its place.
    if (!completion_on(shared)) {
      give_up_composition(p);
      return pass_key(p, stroke);
    }
  } else if (taps.then != Then::go_on) {
    return carry_out_plan(p, stroke, taps);
  }
  // Letters are held only where text is typed: not on a button, a list or
  // in a menu. The word held so far goes out by its own control's paste
  // key, before the caret found now replaces it.
  CaretChoice caret = choose_caret(d, p.window.accessible, focus, p.composition.empty() ? nullptr : &p.caret);
  if (caret.from == CaretFrom::accessible && p.composition.empty() && p.window.letter_passed) {
    caret.from = CaretFrom::none;
  }
  if (caret.from == CaretFrom::none) {
    give_up_composition(p);
    p.caret = caret;
    if (!k.up && !is_modifier_key(k.vk)) {
      // Read of the layout only where a caret of the control's own can come.
      int ch = kNoChar;
      p.window.letter_passed = !focus.system_caret && focus.accessible_askable && !focus.in_menu &&
                        !down(p.keyboard.state, vk::kControl) && !down(p.keyboard.state, vk::kMenu) &&
                        key_types(p, stroke, p.keyboard.state, &ch) == 1 && chartype_is_word(shared, ch) &&
                        printable(ch);
    }
    return pass_key(p, stroke);
  }
  p.caret = caret;
  if (!k.up && !is_modifier_key(k.vk)) p.window.letter_passed = false;

  // The candidates point into the temporary dictionary's view: when another
  // process has edited the file meanwhile, their bytes have moved, so they
  // are gathered again before anything reads them.
  // A list that changed so is shown at once, and the next key acting on
  // the list (the 2 of a Ctrl+2 whose Ctrl found the change) chooses
  // nothing: the user sees the new rows first.
  if (!p.composition.empty() &&
      (dict_is_stale(&p.learning.dicts.temp) || dict_edits(&p.learning.dicts.temp) != p.learning.gathered_at_edit)) {
    const uint64_t before = p.shown.digest;
    gather(p);
    remember_shown(p.shown, p.candidates);
    if (p.shown.digest != before) {
      show(p);
      p.shown.unseen = true;
    }
  }

  const ClassifyInput in{p.keyboard.state, shared.config.choose_by_function_keys,
                         p.composition.empty(), p.candidates.empty()};
  const KeyCommand command = classify_key(k, in);
  TypingView view = view_of(p, command);
  if (!k.up && !is_modifier_key(k.vk)) {
    view.list_unseen = p.shown.unseen;
    p.shown.unseen = false;
  }
  return carry_out_plan(p, stroke, decide_command(view, command));
}

KeyAnswer hook_proc(HookProcess& p, const KeyEvent& key) {
  Stroke stroke{key};
  if (stroke.key.own()) return own_key_arrives(*p.desktop, p.delivery, stroke.key) ? kConsume : kPass;
  // The word the last one ended, usually at that key's own release. Its
  // pair waits for a keystroke that learns no word, and is counted after
  // that key's own work: one edit a key, none ahead of what it shows.
  const bool learns_word = !p.learning.word_to_learn.empty();
  learn_word_left(p);
  // A dictionary added or removed in the options is in use from here on.
  dictionaries_follow(p);
  stroke.held_release = releases_a_held_press(p, stroke);

  // The user's keyboard: the thread's state when nothing of the user's is
  // still queued, else as followed here.
  bool sync = !delivery_busy(p.delivery);
  if (p.remote()) {
    sync = !p.keyboard.known || p.desktop->foreground_window() != p.window.last_foreground;
    p.keyboard.known = true;
  }
  // The release of a press held back goes no further: it needs no fresh
  // state (the next key asks again), only its own part in the one kept.
  if (stroke.held_release) sync = false;
  if (sync && !p.desktop->get_keyboard_state(p.keyboard.state)) return pass_key(p, stroke);
  mend_modifiers(*p.desktop, p.delivery, p.keyboard.state);
  apply_keystroke(p.keyboard.state, stroke.key);
  take_modifiers(p.keyboard.state, p.delivery.user_modifiers);
  // A key of ours went out just before with modifiers of its own.
  show_user_modifiers(*p.desktop, p.delivery);
  context_key_begins(p, stroke.key);
  const KeyAnswer result = dispatch(p, stroke);
  context_key_ends(p, stroke.key);
  if (!learns_word) learn_pending_pair(p);
  return result;
}

}  // namespace

KeyAnswer answer_key(HookProcess& p, const KeyEvent& key) noexcept {
  try {
    return hook_proc(p, key);
  } catch (...) {
    // Out of memory somewhere on the way: the keystroke goes on untouched.
    return kPass;
  }
}

bool deliver_held_now(HookProcess& p) noexcept {
  try {
    if (p.composition.empty() && !delivery_busy(p.delivery)) return true;
    // What waits in the queue goes first, then the held letters, each
    // straight to the control that has this thread's focus: the typist may
    // be elsewhere now, and nothing may wait on the clipboard.
    deliver_queue_now(*p.desktop, p.delivery);
    if (p.composition.empty()) return true;
    // Nowhere to type it: it stays held, and goes out before the next key.
    if (!p.desktop->send_chars(p.composition.c_str(), p.composition.length())) return false;
    end_composition(p);
    if (p.desktop->application_answers())
      hide_popups(p);
    else
      p.popups_left = true;
    return true;
  } catch (...) {
    // Out of memory on the way: what is held stays held.
    return false;
  }
}

bool holds_text(const HookProcess& p) {
  return !p.composition.empty() || delivery_busy(p.delivery);
}

void button_pressed(HookProcess& p) noexcept {
  if (p.shared->hooks_on == 0) return;
  // The click moves the caret as soon as this returns, ahead of any key
  // sent now: what was typed before it goes in directly, at its place.
  deliver_held_now(p);
  p.learning.after_neither = false;
  // It may also move the focus into a field that publishes its caret.
  forget_accessible_answers(p.window.accessible);
  p.window.letter_passed = false;
  context_reset(p);
}

void end_composition(HookProcess& p) {
  p.composition.clear();
  p.candidates.clear();
}

void learn_word(HookProcess& p) {
  // The word ends here: whatever it began after, the next one starts afresh.
  const bool fragment = p.learning.after_neither;
  context_word_ends(p, !fragment);
  p.learning.after_neither = false;
  if (fragment) return;
  const uint32_t min_len = static_cast<uint32_t>(p.shared->config.min_word_len);
  if (p.composition.length() < min_len) return;
  learn_word_left(p);  // words are learnt one at a time, in their order
  p.learning.word_to_learn.assign(p.composition.text);
}

void learn_pending_word(HookProcess& p) {
  learn_pending_pair(p);
  learn_word_left(p);
}

void learn_word_left(HookProcess& p) {
  if (p.learning.word_to_learn.empty()) return;
  std::string word;
  word.swap(p.learning.word_to_learn);
  // Another process may have added words meanwhile; insert into what is there.
  dict_refresh(&p.learning.dicts.temp);
  const InsertOutcome learnt =
      dict_insert_sorted(&p.learning.dicts.temp, &p.learning.dicts.temp_shape, word.c_str(), word.c_str()).outcome;
  // A word not learnt is said, by the application, once for each time
  // learning stops working; the word itself still goes in.
  const bool failed = learnt == InsertOutcome::failed;
  if (failed && !p.learning.failure_told && p.shared->config.tmp_db[0]) {
    p.learning.failure_told = true;
    send(p, WM_LEARN_FAILED);
  } else if (!failed) {
    p.learning.failure_told = false;
  }
  recent_add(p.learning.recent, word.c_str(), static_cast<uint32_t>(word.size()));
}

void commit(HookProcess& p, const char* text, uint32_t length) {
  // Text that could go out neither way is not lost silently.
  if (!went_out(send_text(p, text, length)))
    p.desktop->beep();
  end_composition(p);
  hide_popups(p, pastes_text(p));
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
  recent_add(p.learning.recent, c.key(), c.key_len);
  const std::string text = fit_case(p.composition.text, c.key(), c.key_len, c.value(), c.value_len, p.cases);
  context_word_chosen(p, c, text);
  if (!went_out(send_text(p, text.data(), static_cast<uint32_t>(text.size()))))
    p.desktop->beep();
  hide_popups(p, pastes_text(p));
  end_composition(p);
}

}  // namespace wordlark
