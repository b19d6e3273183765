// The character step's decisions, as a table: the key and what the typing
// holds and the layout says it types, in; the effects, the character they
// take and what becomes of the key, out.
#include "keyhook/character_plan.h"

#include <gtest/gtest.h>

#include "unit/key_plan_print.h"

namespace wordlark {
namespace {

using E = Effect;

// Virtual-key codes name keys, not characters: a letter key's code is its capital, so kA can still
// type a small 'a'.
constexpr uint32_t kA = 'A', kLeft = 0x25, kF5 = 0x74, kOem = 0xBA;

// The scan code matters to the expected plans only for kPacketKey, where it carries the character
// itself: scan 0xE9 gives a plan with character 0xE9.
KeyEvent press(uint32_t vk, uint8_t scan = 0x1E) {
  KeyEvent k{};
  k.vk = vk;
  k.scan = scan;
  return k;
}
KeyEvent release(uint32_t vk, uint8_t scan = 0x1E) {
  KeyEvent k = press(vk, scan);
  k.up = true;
  return k;
}

// A view of a key that types exactly one character. The count matters: the dead key row has a
// count of 2, and its '`' does not reach the plan.
CharacterView types(int ch, CharKind kind, bool held) {
  CharacterView v;
  v.held = held;
  v.typed = 1;
  v.ch = ch;
  v.kind = kind;
  return v;
}
// The count, character and class stay at the defaults of CharacterView, which stand for a key that
// types nothing.
CharacterView typing_nothing(bool held) {
  CharacterView v;
  v.held = held;
  return v;
}
// No character is filled in, as the layout is not asked about a press under Ctrl or Alt.
CharacterView with_ctrl(bool held) {
  CharacterView v;
  v.held = held;
  v.ctrl_or_alt = true;
  return v;
}

// Each row gives a view and a key, and the whole plan expected: what becomes of the key, the
// effects in the order they run, and the character they take. Among these rows a held word changes
// the plan only for a separator: with one held, a space ends the word, and with none it only
// becomes the neighbour of the caret. A letter gets the same plan either way, and F5 gives up the
// word even with nothing held.
TEST(DecideCharacter, WhatTheCharacterDoesToTheHeldWord) {
  const CharacterView letter = types('a', CharKind::word, true);
  const CharacterView first_letter = types('a', CharKind::word, false);
  const CharacterView space = types(' ', CharKind::separator, true);
  const CharacterView space_alone = types(' ', CharKind::separator, false);
  const CharacterView control_separator = types(0x0A, CharKind::separator, true);
  const CharacterView accented = types(0xE9, CharKind::neither, true);
  const CharacterView dead_key{true, false, 2, '`', CharKind::neither};

  // In the space row add_separator stands before commit_word, so the space goes out with the word
  // and the key is consumed; passing it on too would type a second space. The control character
  // row has no add_separator and passes the key, which then does its own work. Its plan carries
  // 0x0A although the key is 0x0D, so the character comes from the view and not from the key code.
  const struct {
    const char* name;
    CharacterView view;
    KeyEvent key;
    KeyPlan plan;
  } cases[] = {
      {"a letter joins the held word", letter, press(kA),
       KeyPlan::of(Then::consume_when_shown, {E::hold_letter}, 'a')},
      {"a first letter begins one", first_letter, press(kA),
       KeyPlan::of(Then::consume_when_shown, {E::hold_letter}, 'a')},
      {"a printable separator ends the word inside the text that goes out", space, press(' '),
       KeyPlan::of(Then::consume,
                   {E::learn_word, E::note_separator, E::add_separator, E::commit_word}, ' ')},
      {"a control character ends the word, its key follows", control_separator, press(0x0D),
       KeyPlan::of(Then::pass, {E::learn_word, E::note_separator, E::commit_word}, 0x0A)},
      {"a separator with nothing held stands before the caret", space_alone, press(' '),
       KeyPlan::of(Then::pass, {E::follow_neighbour}, ' ')},
      {"a character of neither class: the word goes out, the character after it", accented,
       press(kOem), KeyPlan::of(Then::pass, {E::give_up_word, E::follow_neighbour}, 0xE9)},
      {"a key that types nothing: the word goes out, nothing stands before the caret",
       typing_nothing(true), press(kLeft),
       KeyPlan::of(Then::pass, {E::give_up_word, E::follow_neighbour})},
      {"a dead key's two characters count as none", dead_key, press(kOem),
       KeyPlan::of(Then::pass, {E::give_up_word, E::follow_neighbour})},
      {"a modifier typing nothing changes nothing", typing_nothing(true), press(vk::kShift),
       KeyPlan::of(Then::pass)},
      {"a shortcut: the word goes out first", with_ctrl(true), press(kA),
       KeyPlan::of(Then::pass, {E::give_up_word})},
      {"the shortcut's modifier itself changes nothing", with_ctrl(true), press(vk::kControl),
       KeyPlan::of(Then::pass)},
      {"a shortcut's release changes nothing", with_ctrl(true), release(kA), KeyPlan::of(Then::pass)},
      {"a release changes nothing", typing_nothing(true), release(kA), KeyPlan::of(Then::pass)},
      {"a character without a key: the word goes out, what follows is a fragment",
       typing_nothing(true), press(kPacketKey, 0xE9),
       KeyPlan::of(Then::pass, {E::give_up_word, E::mark_fragment}, 0xE9)},
      {"one below the upper half cannot follow as text", typing_nothing(true),
       press(kPacketKey, 0x41), KeyPlan::of(Then::pass, {E::give_up_word, E::mark_fragment})},
      {"its release changes nothing", typing_nothing(true), release(kPacketKey, 0xE9),
       KeyPlan::of(Then::pass, {}, 0xE9)},
      {"a character without a key, even with Ctrl down", with_ctrl(true), press(kPacketKey, 0xE9),
       KeyPlan::of(Then::pass, {E::give_up_word, E::mark_fragment}, 0xE9)},
      {"a function key with nothing held", typing_nothing(false), press(kF5),
       KeyPlan::of(Then::pass, {E::give_up_word, E::follow_neighbour})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Plans are compared whole, so an extra effect, a different order or a leftover character
    // fails the row as much as a wrong fate for the key.
    EXPECT_EQ(c.plan, decide_character(c.view, c.key));
  }
}

// The layout is asked only of a press that types on its own: asking
// takes a pending accent, so a release, a shortcut or a character without
// a key must not.
TEST(DecideCharacter, AsksTheLayoutOnlyOfAPressThatTypes) {
  // Each refused row differs from the plain press in one respect, so each condition is shown to be
  // enough by itself. Shift is asked about like any other key, and it is decide_character that
  // leaves the word alone when the answer is nothing.
  const struct {
    const char* name;
    KeyEvent key;
    bool ctrl_or_alt;
    bool asks;
  } cases[] = {
      {"a press", press(kA), false, true},
      {"a modifier's press", press(vk::kShift), false, true},
      {"a release", release(kA), false, false},
      {"a press under Ctrl or Alt", press(kA), true, false},
      {"a character without a key", press(kPacketKey, 0xE9), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.asks, character_asks_layout(c.key, c.ctrl_or_alt));
  }
}

}  // namespace
}  // namespace wordlark
