#include "keyhook/command_plan.h"

namespace wordlark {

namespace {

KeyPlan plan(KeyCommand command, Then then, std::initializer_list<Effect> effects = {}) {
  return KeyPlan::of(then, effects, kNoCharacter, command);
}

}  // namespace

KeyPlan decide_command(const TypingView& view, KeyCommand c) {
  if (c.what == Command::none) return plan(c, Then::type);
  // The user sees the new rows first: the key chooses nothing.
  if (view.list_unseen && c.acts_on_list()) return plan(c, Then::consume);
  switch (c.what) {
    case Command::choose:
      return plan(c, Then::consume, {Effect::choose});
    case Command::page_prev:
    case Command::page_next:
    case Command::cand_prev:
    case Command::cand_next:
      return plan(c, Then::consume, {Effect::move});
    case Command::backspace:
      return plan(c, Then::consume, {Effect::erase_last});
    case Command::commit: {
      // The word as typed, and then the Enter itself: a line break or the
      // dialog's default button, as without completion.
      if (view.list_empty) return plan(c, Then::pass, {Effect::learn_word, Effect::commit_word});
      // The highlighted row would type exactly what is held: choosing it
      // changes nothing, so the Enter keeps its own meaning too and
      // follows the word.
      const KeyCommand row = KeyCommand::choose(view.current_row);
      return plan(row, view.current_types_held ? Then::pass : Then::consume, {Effect::choose});
    }
    case Command::complete:
      // Nothing to complete (a word or keyword typed in full): the word
      // goes out as typed and the Tab follows it, as without a list.
      if (!view.completes) return plan(c, Then::pass, {Effect::give_up_word});
      return plan(c, Then::consume, {Effect::complete});
    case Command::delete_cand:
      return plan(c, Then::consume, {Effect::delete_candidate});
    case Command::import_words:
      return plan(c, Then::consume, {Effect::import_words});
    case Command::import_paragraph:
      return plan(c, Then::consume, {Effect::import_paragraph});
    case Command::none:
      break;
  }
  return plan(c, Then::type);
}

}  // namespace wordlark
