/*
 * Turns a keystroke and a 256-byte keyboard state into one of two answers: whether it ends a lone
 * tap of a modifier, or which command it asks for. The tap tests carry memory from key to key in
 * TapState, so they need to see presses as well as releases; classify_key keeps nothing and judges
 * each press from its input alone.
 */
#include "keyhook/key_classify.h"

#include <cstring>


namespace wordlark {

namespace {

// The high bit says the key is held; the low bit is the toggle state and must not count.
bool is_down(const uint8_t* state, uint8_t key) { return (state[key] & 0x80) != 0; }

}  // namespace

int modifier_tap(TapState& taps, const uint8_t state[256], const KeyEvent& k, uint8_t m,
                 uint8_t& combined) {
  // A caller may pass taps.keyboard itself; memcpy must not be given overlapping buffers.
  if (state != taps.keyboard) std::memcpy(taps.keyboard, state, sizeof taps.keyboard);
  const uint32_t key = k.vk;
  if (!k.up) {
    if (key == m) {
      taps.armed = 1;
      // A new hold (not the key's repeat) starts with no other key in it,
      // whatever a hold no release ended here left behind.
      if (!k.was_down) combined = 0;
    } else {
      // Another key went down while m was held: the release of m is no tap.
      combined = is_down(taps.keyboard, m) ? 1 : 0;
    }
    return 0;
  }
  // The state shows this release, so any modifier still down means the
  // user is holding a second one.
  if (is_down(taps.keyboard, vk::kControl) || is_down(taps.keyboard, vk::kShift) ||
      is_down(taps.keyboard, vk::kMenu)) {
    return 0;
  }
  if (key != m || taps.armed != 1) return 0;
  // Ctrl down, C down, C up, Ctrl up ends here: C's press set combined to 1, so this release
  // answers 0. With armed at 2, only a fresh press of a watched modifier makes a tap possible
  // again.
  if (combined == 1) {
    combined = 0;
    taps.armed = 2;
    return 0;
  }
  return 1;
}

int ctrl_tap(TapState& taps, const uint8_t state[256], const KeyEvent& key) {
  return modifier_tap(taps, state, key, vk::kControl, taps.combined_ctrl);
}

int shift_tap(TapState& taps, const uint8_t state[256], const KeyEvent& key) {
  return modifier_tap(taps, state, key, vk::kShift, taps.combined_shift);
}

int alt_tap(TapState& taps, const uint8_t state[256], const KeyEvent& key) {
  return modifier_tap(taps, state, key, vk::kMenu, taps.combined_alt);
}

KeyCommand classify_key(const KeyEvent& k, const ClassifyInput& in) {
  if (k.up) return Command::none;
  const uint32_t key = k.vk;
  const bool ctrl = is_down(in.keyboard, vk::kControl);
  const bool shift = is_down(in.keyboard, vk::kShift);
  const bool alt = is_down(in.keyboard, vk::kMenu);
  const bool typing = !in.composition_empty;
  const bool both = typing && !in.candidates_empty;
  auto when = [](bool cond, Command c) { return cond ? c : Command::none; };

  if (ctrl && !shift && !alt) {
    // Ctrl+1 gives row 0 and Ctrl+9 row 8, even with nothing typed or listed, so the caller must
    // check that the row exists.
    if (in.choose_by_function_keys == 0 && key >= '1' && key <= '9') {
      return KeyCommand::choose(static_cast<uint8_t>(key - '1'));
    }
    switch (key) {
      case 'J': return when(both, Command::page_prev);
      case 'K': return when(both, Command::page_next);
      case 'N': return when(both, Command::cand_prev);
      case 'M': return when(both, Command::cand_next);
      case 'D': return when(both, Command::delete_cand);
      case 'I': return Command::import_words;
      case '0': return Command::import_paragraph;
      default: return Command::none;
    }
  }
  if (ctrl || shift || alt) return Command::none;

  if (in.choose_by_function_keys != 0 && key >= vk::kF1 && key <= vk::kF9) {
    return KeyCommand::choose(static_cast<uint8_t>(key - vk::kF1));
  }
  switch (key) {
    case vk::kPrior: return when(both, Command::page_prev);
    case vk::kNext: return when(both, Command::page_next);
    case vk::kUp: return when(both, Command::cand_prev);
    case vk::kDown: return when(both, Command::cand_next);
    case vk::kTab: return when(both, Command::complete);
    // Backspace and Enter need only held letters, so they still work when no candidate matches.
    case vk::kBack: return when(typing, Command::backspace);
    case vk::kReturn: return when(typing, Command::commit);
    default: return Command::none;
  }
}

}  // namespace wordlark
