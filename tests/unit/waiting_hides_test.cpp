// Hides that wait for a paste: whatever the order of the display
// messages, the popups shown after each message that shows something are
// those that hiding at once would show, and a waiting hide leaves at most
// its own popup up.
#include "app/core/waiting_hides.h"

#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "common/messages.h"

namespace wordlark {
namespace {

bool operator==(const PopupSet& a, const PopupSet& b) {
  return a.comp == b.comp && a.cand == b.cand && a.tips == b.tips;
}

struct Screen {
  PopupSet shown;
  void hide(const PopupSet& due) {
    shown.comp = shown.comp && !due.comp;
    shown.cand = shown.cand && !due.cand;
    shown.tips = shown.tips && !due.tips;
  }
  void take(uint32_t msg) {
    if (msg == WM_COMP_PAINT) shown.comp = true;
    if (msg == WM_CAND_PAINT) shown.cand = true;
    if (msg == WM_CANDTIP_PAINT) shown.tips = true;
    if (msg == WM_COMP_HIDE) shown.comp = false;
    if (msg == WM_CAND_HIDE) shown.cand = false;
    if (msg == WM_CANDTIP_HIDE) shown.tips = false;
  }
};

TEST(WaitingHides, APaintAfterTheWordsHidesShowsWhatHidingAtOnceWouldShow) {
  const struct {
    uint32_t paint;
    PopupSet hidden_first;  // not the popup painted again
  } cases[] = {
      {WM_COMP_PAINT, {false, true, true}},
      {WM_CAND_PAINT, {true, false, true}},
      {WM_CANDTIP_PAINT, {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paint);
    PopupSet waiting, due;
    for (uint32_t m : {WM_COMP_HIDE, WM_CAND_HIDE, WM_CANDTIP_HIDE})
      EXPECT_TRUE(take_display_message(waiting, m, kHideAfterPaste, &due));
    EXPECT_FALSE(take_display_message(waiting, c.paint, 0, &due));
    EXPECT_TRUE(due == c.hidden_first);
    EXPECT_FALSE(waiting.any());
  }
  PopupSet waiting, due;
  EXPECT_FALSE(take_display_message(waiting, WM_CAND_HIDE, 0, &due)) << "a hide at once";
  EXPECT_FALSE(due.any());
}

TEST(WaitingHides, AnyOrderOfMessagesEndsAsHidingAtOnce) {
  const uint32_t messages[] = {WM_COMP_PAINT, WM_CAND_PAINT,  WM_CANDTIP_PAINT, WM_COMP_HIDE,
                               WM_CAND_HIDE,  WM_CANDTIP_HIDE, WM_CAND_INDEX};
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    std::mt19937 rng(seed);
    Screen at_once, waited;
    PopupSet waiting;
    for (int step = 0; step < 400; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
      if (rng() % 6 == 0) {  // the paste's text was handed over, or the while is over
        waited.hide(take_waiting_hides(waiting));
        ASSERT_TRUE(waited.shown == at_once.shown);
        continue;
      }
      const uint32_t msg = messages[rng() % std::size(messages)];
      const uintptr_t wparam = rng() % 2 ? kHideAfterPaste : 0;
      at_once.take(msg);
      PopupSet due;
      if (take_display_message(waiting, msg, wparam, &due)) {
        // Only what waits may still be up.
        ASSERT_TRUE(msg == WM_COMP_HIDE || msg == WM_CAND_HIDE || msg == WM_CANDTIP_HIDE);
        PopupSet extra = waited.shown;
        extra.comp = extra.comp && !at_once.shown.comp;
        extra.cand = extra.cand && !at_once.shown.cand;
        extra.tips = extra.tips && !at_once.shown.tips;
        ASSERT_TRUE((extra.comp <= waiting.comp) && (extra.cand <= waiting.cand) &&
                    (extra.tips <= waiting.tips));
        continue;
      }
      waited.hide(due);
      waited.take(msg);
      ASSERT_FALSE(waiting.any());
      ASSERT_TRUE(waited.shown == at_once.shown);
    }
  }
}

}  // namespace
}  // namespace wordlark
