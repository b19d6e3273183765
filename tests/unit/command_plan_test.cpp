// The command keys' decisions, as a table: what the typing holds and shows,
// and the command, in; the effects and whether the key goes on, out.
#include "keyhook/command_plan.h"

#include <vector>

#include <gtest/gtest.h>

#include "unit/key_plan_print.h"

namespace wordlark {

namespace {

using E = Effect;

// Effects go in by position and count grows with them: {learn_word, commit_word} fills effects[0]
// and effects[1] and leaves count at 2. The length is not checked here, so a row must not list
// more effects than a plan has room for.
KeyPlan expect(KeyCommand command, Then then, std::vector<Effect> effects = {}) {
  KeyPlan p;
  p.command = command;
  p.then = then;
  for (Effect e : effects) p.effects[p.count++] = e;
  return p;
}

// The common starting point: a list with rows in it and a word that Tab can still complete. Tests
// copy it and turn one flag, so that a different plan can be put down to that flag.
TypingView listed(uint8_t row = 0) {
  TypingView v;
  v.list_empty = false;
  v.current_row = row;
  v.completes = true;
  return v;
}

TEST(DecideCommand, EachCommandKeyAsTheTypingStands) {
  TypingView unseen = listed();
  unseen.list_unseen = true;
  // Row 3 instead of the default 0, so that the expected choose(3) shows Enter taking its row from
  // the view.
  TypingView types_held = listed(3);
  types_held.current_types_held = true;
  TypingView complete_already = listed();
  complete_already.completes = false;
  // Rows count from 0, so Ctrl+3 is choose(2).
  const KeyCommand choose2 = KeyCommand::choose(2);

  // The plan's command need not be the one given: Enter on a seen list comes back as a choice of
  // the highlighted row, so listed(4) with commit expects choose(4). Consume with no effects means
  // the key is swallowed and nothing else happens.
  const struct {
    const char* name;
    TypingView view;
    KeyCommand command;
    KeyPlan plan;
  } cases[] = {
      {"no command: the character decides", listed(), {}, expect({}, Then::type)},
      {"Ctrl+3 chooses its row", listed(), choose2, expect(choose2, Then::consume, {E::choose})},
      {"Ctrl+3 on a list not seen yet chooses nothing", unseen, choose2,
       expect(choose2, Then::consume)},
      {"Page Down on a list not seen yet moves nothing", unseen, Command::page_next,
       expect(Command::page_next, Then::consume)},
      {"Backspace on a list not seen yet still erases", unseen, Command::backspace,
       expect(Command::backspace, Then::consume, {E::erase_last})},
      {"Ctrl+I on a list not seen yet still asks", unseen, Command::import_words,
       expect(Command::import_words, Then::consume, {E::import_words})},
      {"Down moves the highlight", listed(), Command::cand_next,
       expect(Command::cand_next, Then::consume, {E::move})},
      {"Page Up moves the page", listed(), Command::page_prev,
       expect(Command::page_prev, Then::consume, {E::move})},
      {"Enter without a list: learnt, as typed, the Enter follows", TypingView{}, Command::commit,
       expect(Command::commit, Then::pass, {E::learn_word, E::commit_word})},
      {"Enter chooses the highlighted row", listed(4), Command::commit,
       expect(KeyCommand::choose(4), Then::consume, {E::choose})},
      {"Enter on a row that types what is held: the Enter follows", types_held, Command::commit,
       expect(KeyCommand::choose(3), Then::pass, {E::choose})},
      {"Enter on a list not seen yet", unseen, Command::commit,
       expect(Command::commit, Then::consume)},
      {"Tab completes", listed(), Command::complete,
       expect(Command::complete, Then::consume, {E::complete})},
      {"Tab with the word in full: given up, the Tab follows", complete_already, Command::complete,
       expect(Command::complete, Then::pass, {E::give_up_word})},
      {"Ctrl+D deletes the row", listed(), Command::delete_cand,
       expect(Command::delete_cand, Then::consume, {E::delete_candidate})},
      {"Ctrl+0 asks for a paragraph", TypingView{}, Command::import_paragraph,
       expect(Command::import_paragraph, Then::consume, {E::import_paragraph})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.plan, decide_command(c.view, c.command));
  }
}

// The keys the user may press on a list that changed under them are
// exactly those that act on it: nothing else is held back.
TEST(DecideCommand, OnlyKeysActingOnTheListWaitForItToBeSeen) {
  TypingView unseen = listed();
  unseen.list_unseen = true;
  for (Command c : {Command::choose, Command::page_prev, Command::page_next, Command::cand_prev,
                    Command::cand_next, Command::backspace, Command::commit, Command::complete,
                    Command::delete_cand, Command::import_words, Command::import_paragraph}) {
    SCOPED_TRACE(int(c));
    const KeyPlan seen_plan = decide_command(listed(), c);
    const KeyPlan unseen_plan = decide_command(unseen, c);
    // A key held back is known by a plan without effects. A command that does not act on the list
    // therefore needs at least one effect to be in this loop, or it would look held back.
    EXPECT_EQ(KeyCommand(c).acts_on_list(), unseen_plan.count == 0);
    if (!KeyCommand(c).acts_on_list()) {
      // Comparing counts alone would miss one effect replaced by another, so the plan for a seen
      // list is the measure.
      EXPECT_EQ(seen_plan, unseen_plan);
    }
  }
}

}  // namespace
}  // namespace wordlark
