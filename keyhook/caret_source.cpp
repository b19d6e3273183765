#include "keyhook/caret_source.h"

namespace wordlark {
namespace {

// Whether `now` is before `until` on a clock that wraps.
bool before(uint32_t now, uint32_t until) { return static_cast<int32_t>(until - now) > 0; }

bool remembered(const AccessibleMemory& m, uint32_t focus, uint32_t now) {
  for (const AccessibleMemory::Entry& e : m.entries)
    if (e.focus == focus && before(now, e.until)) return true;
  return false;
}

void remember(AccessibleMemory& m, uint32_t focus, uint32_t until) {
  // The control's own entry, else a free one, else the others in turn.
  AccessibleMemory::Entry* slot = nullptr;
  for (AccessibleMemory::Entry& e : m.entries)
    if (e.focus == focus) slot = &e;
  if (!slot) {
    for (AccessibleMemory::Entry& e : m.entries)
      if (e.focus == 0) {
        slot = &e;
        break;
      }
  }
  if (!slot) {
    slot = &m.entries[m.next % AccessibleMemory::kEntries];
    m.next = (m.next + 1) % AccessibleMemory::kEntries;
  }
  slot->focus = focus;
  slot->until = until;
}

CaretChoice nothing() {
  CaretChoice c;
  c.from = CaretFrom::none;
  return c;
}

}  // namespace

CaretChoice choose_caret(CaretQuestions& d, AccessibleMemory& memory, const FocusFacts& facts,
                         const CaretChoice* held) {
  if (facts.in_menu) return nothing();
  if (facts.system_caret) return CaretChoice{};
  // Another thread's control is not asked: its answer would be waited for,
  // and the calls on the object it gives have no time limit.
  if (!facts.focus || !facts.accessible_askable) return nothing();
  const uint32_t now = d.tick_ms();
  if (remembered(memory, facts.focus, now)) return nothing();
  Rect r{};
  switch (d.accessible_caret(facts.focus, &r)) {
    case AccessibleAnswer::shown:
      // A caret is a line of some height; one of none is nowhere.
      if (r.bottom > r.top && r.right >= r.left) {
        CaretChoice c;
        c.from = CaretFrom::accessible;
        c.focus = facts.focus;
        c.at = Point{r.left, r.top};
        return c;
      }
      break;
    case AccessibleAnswer::hidden:
      break;
    case AccessibleAnswer::none:
      remember(memory, facts.focus, now + kNoCaretAskAgainMs);
      return nothing();
    case AccessibleAnswer::no_answer:
      remember(memory, facts.focus, now + kNoAnswerAskAgainMs);
      return nothing();
  }
  // A caret object that shows no caret now is asked again at the next key.
  if (held && held->from == CaretFrom::accessible && held->focus == facts.focus) return *held;
  return nothing();
}

void forget_accessible_answers(AccessibleMemory& memory) { memory = AccessibleMemory{}; }

bool caret_point(CaretQuestions& d, const CaretChoice& caret, Point* out) {
  switch (caret.from) {
    case CaretFrom::accessible:
      *out = caret.at;
      return true;
    case CaretFrom::system:
      return d.caret_screen_pos(out);
    case CaretFrom::none:
      break;
  }
  return false;
}

int32_t ctrl_v_setting(int32_t use_ctrl_v_paste_key, const CaretChoice& caret) {
  return use_ctrl_v_paste_key != 0 || caret.from == CaretFrom::accessible ? 1 : 0;
}

}  // namespace wordlark
