#include "keyhook/character_plan.h"

namespace wordlark {
namespace {

bool printable(int ch) { return ch >= 0x20 && ch != 0x7F; }

}  // namespace

bool character_asks_layout(const KeyEvent& key, bool ctrl_or_alt) {
  return !key.packet() && !ctrl_or_alt && !key.up;
}

KeyPlan decide_character(const CharacterView& view, const KeyEvent& key) {
  using E = Effect;
  // A character without a key: it cannot be sent again as a key, but one
  // of the code page's upper half (Latin-1 there) can follow as text.
  if (key.packet()) {
    const int ch = key.scan >= 0xA0 ? key.scan : kNoCharacter;
    if (key.up) return KeyPlan::of(Then::pass, {}, ch);
    return KeyPlan::of(Then::pass, {E::give_up_word, E::mark_fragment}, ch);
  }
  // A shortcut of the application's, or a key that types nothing (arrows,
  // Delete, function keys): the held letters go out first, at their place.
  if (view.ctrl_or_alt) {
    if (!key.up && !is_modifier_key(key.vk)) return KeyPlan::of(Then::pass, {E::give_up_word});
    return KeyPlan::of(Then::pass);
  }
  if (key.up) return KeyPlan::of(Then::pass);
  if (view.typed != 1) {
    if (is_modifier_key(key.vk)) return KeyPlan::of(Then::pass);
    return KeyPlan::of(Then::pass, {E::give_up_word, E::follow_neighbour});
  }
  const int ch = view.ch;
  switch (view.kind) {
    case CharKind::word:
      return KeyPlan::of(Then::consume_when_shown, {E::hold_letter}, ch);
    case CharKind::separator:
      if (!view.held) return KeyPlan::of(Then::pass, {E::follow_neighbour}, ch);
      // A control character ends the word but is no text: its key follows.
      if (!printable(ch))
        return KeyPlan::of(Then::pass, {E::learn_word, E::note_separator, E::commit_word}, ch);
      return KeyPlan::of(Then::consume,
                         {E::learn_word, E::note_separator, E::add_separator, E::commit_word}, ch);
    case CharKind::neither:
      break;
  }
  // The word waits no longer, the character follows it.
  return KeyPlan::of(Then::pass, {E::give_up_word, E::follow_neighbour}, ch);
}

}  // namespace wordlark
