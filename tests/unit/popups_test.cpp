// Where the popups go and what refresh_popups announces, on the simulated
// desktop's fixed metrics: 7 pixels a byte, 13 a line, borders of 2 x (2 + 3).
#include "keyhook/popups.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "common/dpi_scale.h"
#include "common/exchange_layout.h"
#include "sim/sim_world.h"
#include "unit/dict_bytes.h"

namespace wordlark {
namespace {

using sim::SimWorld;
using sim::WorldOptions;
using Words = std::vector<std::string>;

constexpr int32_t kBorder = 10;
constexpr int32_t kLine = sim::kCharHeight;
int32_t width_of(const std::string& s) { return static_cast<int32_t>(s.size()) * sim::kCharWidth; }
// The composition's width: its text and two underscores, rounded up to
// steps of four underscores' width (a window resized costs a paint's
// worth of time), and the frame.
int32_t comp_width(const std::string& shown) {
  const int32_t step = width_of("____");
  return (width_of(shown + "__") + step - 1) / step * step + kBorder;
}

WorldOptions words(Words w) {
  WorldOptions o;
  o.tmp_words = std::move(w);
  return o;
}

Words nine_words() {
  Words w;
  for (char c = 'a'; c <= 'i'; ++c) w.push_back(std::string("ab") + c);
  return w;
}

TEST(RefreshPopups, WithoutCandidatesOnlyTheCompositionShowsBelowTheCaret) {
  SimWorld w;
  ASSERT_TRUE(w.start());
  w.desktop.type("ab");
  const CompPlacement& c = w.shared.comp_placement;
  EXPECT_EQ(200, c.left);
  EXPECT_EQ(300 + kLine, c.top);
  EXPECT_EQ(comp_width("ab"), c.width);
  EXPECT_EQ(kLine + kBorder, c.height);
  EXPECT_EQ(kSideBelow, c.side);
  EXPECT_EQ(0u, c.anchor);
  EXPECT_TRUE(w.app.state.comp.visible);
  EXPECT_EQ("ab", w.app.state.comp.typed);
  EXPECT_EQ("", w.app.state.comp.rest);
  EXPECT_EQ(w.desktop.dc_gets, w.desktop.dc_releases);
}

TEST(RefreshPopups, NearTheBottomThePopupsGoAboveTheCaret) {
  SimWorld w(words(nine_words()));
  ASSERT_TRUE(w.start());
  w.desktop.caret = Point{100, 700};
  w.desktop.type("a");
  const CompPlacement& c = w.shared.comp_placement;
  EXPECT_EQ(kSideAbove, c.side);
  EXPECT_EQ(700 - 2 * kLine, c.top);
  const CandPlacement& cand = w.shared.cand_placement;
  EXPECT_EQ(c.top, cand.top + cand.height) << "its bottom edge on the composition's top";
  EXPECT_EQ(9 * kLine + kLine + kBorder, cand.height) << "nine rows and the title line";
  EXPECT_EQ(c.left, cand.left);
  EXPECT_EQ(kSideRight, cand.side);
}

TEST(RefreshPopups, BelowTheCaretTheCandidatesHangUnderTheComposition) {
  SimWorld w(words({"abc", "abd"}));
  ASSERT_TRUE(w.start());
  w.desktop.type("a");
  const CompPlacement& c = w.shared.comp_placement;
  const CandPlacement& cand = w.shared.cand_placement;
  EXPECT_EQ(kSideBelow, c.side);
  EXPECT_EQ(c.top + c.height, cand.top);
  EXPECT_EQ(comp_width("abc"), c.width) << "sized for the current key";
  // The title " *Ctrl+1...9* 1/2" is wider than the rows, so it sets the width.
  EXPECT_EQ(width_of(" *Ctrl+1...9* 1/2") + kBorder, cand.width);
  EXPECT_EQ(" *Ctrl+1...9* 1/2", w.app.state.cand.title);
}

// The library measures the title line itself, the application's title for
// the same position and count: rows wider than the title set the width, and
// a title that cannot be measured takes no line.
TEST(RefreshPopups, TheTitleLineIsMeasuredAsTheApplicationPaintsIt) {
  const std::string wide_row(30, 'a');
  SimWorld w(words({wide_row, "ab"}));
  ASSERT_TRUE(w.start());
  w.desktop.type("a");
  EXPECT_EQ(width_of("1:" + wide_row) + kBorder, w.shared.cand_placement.width);
  EXPECT_EQ(2 * kLine + kLine + kBorder, w.shared.cand_placement.height);

  SimWorld unmeasured(words({"abc", "abd"}));
  ASSERT_TRUE(unmeasured.start());
  unmeasured.desktop.fail_text_extent_for = " *Ctrl+1...9* 1/2";
  unmeasured.desktop.type("a");
  EXPECT_EQ(" *Ctrl+1...9* 1/2", unmeasured.app.state.cand.title);
  EXPECT_EQ(width_of("1:abc") + kBorder, unmeasured.shared.cand_placement.width);
  EXPECT_EQ(2 * kLine + kBorder, unmeasured.shared.cand_placement.height) << "no title line";
}

// The whole popup, its margin and frame too, ends at the screen's edge;
// the candidates under it likewise.
TEST(RefreshPopups, AtTheRightEdgeThePopupsEndAtTheScreenEdge) {
  SimWorld w(words({"abcdef"}));
  ASSERT_TRUE(w.start());
  w.desktop.caret = Point{1010, 100};
  w.desktop.type("a");
  const CompPlacement& c = w.shared.comp_placement;
  EXPECT_EQ(comp_width("abcdef"), c.width);
  EXPECT_EQ(1024, c.left + c.width);
  const CandPlacement& cand = w.shared.cand_placement;
  EXPECT_EQ(1024, cand.left + cand.width) << "the title line sets its width";

  SimWorld wide(words({std::string(200, 'a')}));  // wider than the screen: not moved
  ASSERT_TRUE(wide.start());
  wide.desktop.caret = Point{1010, 100};
  wide.desktop.type("a");
  EXPECT_EQ(1010, wide.shared.comp_placement.left);
}

TEST(RefreshPopups, FixedWindowsSitBesideTheToolbar) {
  WorldOptions o = words(nine_words());
  o.fixed_windows = 1;
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  w.desktop.caret = Point{100, 700};
  w.desktop.type("a");
  const CompPlacement& c = w.shared.comp_placement;
  EXPECT_EQ(sim::kMainWindowRect.right, c.left);
  EXPECT_EQ(sim::kMainWindowRect.top, c.top);
  EXPECT_EQ(kSideBelow, c.side) << "always below, wherever the caret is";
  EXPECT_EQ(sim::kMainWindow, c.anchor);
  EXPECT_EQ(c.top + c.height, w.shared.cand_placement.top);
  // The application put the windows there with the paints.
  ASSERT_TRUE(w.desktop.rect_of(sim::kCompPopup));
  EXPECT_EQ(sim::kMainWindowRect.right, w.desktop.rect_of(sim::kCompPopup)->left);
  ASSERT_TRUE(w.desktop.rect_of(sim::kCandPopup));
  EXPECT_EQ(c.top + c.height, w.desktop.rect_of(sim::kCandPopup)->top);
}

TEST(RefreshPopups, TipsStandBesideTheirRows) {
  WorldOptions o;
  o.db_list = {{{"aa", "aa"}, {"ab", "alpha beta"}, {"ac", "ac"}}};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  w.desktop.type("a");
  const CandPlacement& cand = w.shared.cand_placement;
  const TipPlacement& tip = w.shared.tip_placement[1];
  EXPECT_EQ(cand.left + cand.width, tip.left);
  EXPECT_EQ(cand.top + kLine, tip.top);
  EXPECT_EQ(width_of("alpha beta"), tip.width);
  EXPECT_EQ(kLine, tip.height);
  EXPECT_TRUE(w.app.state.tips[1].visible);
  EXPECT_FALSE(w.app.state.tips[0].visible);
  EXPECT_FALSE(w.app.state.tips[2].visible);
}

TEST(RefreshPopups, FailuresPassTheKeyOnAndSendNothing) {
  for (const auto& c : sim::kRefreshFailures) {
    SCOPED_TRACE(c.name);
    SimWorld w;
    ASSERT_TRUE(w.start());
    c.apply(w.desktop);
    w.desktop.type("ab ");
    EXPECT_EQ("ab ", w.desktop.editor_text) << "each letter reaches the editor once";
    EXPECT_TRUE(w.app.log.empty());
    EXPECT_FALSE(w.desktop.rect_of(sim::kCompPopup)) << "no popup placed";
    EXPECT_EQ(0, w.desktop.dcs_held());
    EXPECT_TRUE(w.process().composition.empty());
  }
}

TEST(RefreshPopups, ABufferNameHeldSmallerElsewhereIsNotWrittenPast) {
  SimWorld w(words({"abc"}));
  ASSERT_TRUE(w.start());
  w.desktop.hold_shared(kCandBufferName, 8);
  w.desktop.type("a");
  const std::string held = w.desktop.shared_bytes(kCandBufferName);
  EXPECT_EQ(std::string(8, '\0'), held) << "the smaller block is left as it was";
  EXPECT_EQ(0, std::count(w.app.log.begin(), w.app.log.end(), std::string("CAND_PAINT")));
  EXPECT_EQ(1, std::count(w.app.log.begin(), w.app.log.end(), std::string("COMP_PAINT")));
  w.desktop.release_held(kCandBufferName);
}

// Nine candidates, the second with a tip.
WorldOptions rows_with_a_tip() {
  WorldOptions o;
  sim::Records r;
  for (char c = 'a'; c <= 'i'; ++c) {
    const std::string key = std::string("ab") + c;
    r.push_back({key, c == 'b' ? "a tip for the second row" : key});
  }
  o.db_list = {r};
  return o;
}

// Windows hands a thread what other threads sent or notified it before
// anything posted to it, so a popup moved by a posted change would take
// its new text at its old place and size. Each paint carries its
// placement instead: after every keystroke, taken at once or later, each
// shown popup's text was drawn with its window where the library placed
// that very text, and it fits there.
TEST(RefreshPopups, EveryTextIsDrawnAtThePlacementComputedForIt) {
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "messages taken later" : "messages taken at once");
    SimWorld w(rows_with_a_tip());
    ASSERT_TRUE(w.start());
    w.desktop.queue_notifies = later;
    const InitHookParams h = sim::FakeApp::handles();
    auto step = [&](const std::function<void()>& keys) {
      keys();
      w.desktop.deliver_queued();
      const sim::AppState& a = w.app.state;
      auto at = [&](uint32_t hwnd, int32_t left, int32_t top, int32_t width, int32_t height) {
        const std::optional<Rect> r = w.desktop.rect_of(hwnd);
        ASSERT_TRUE(r);
        EXPECT_EQ(left, r->left);
        EXPECT_EQ(top, r->top);
        EXPECT_EQ(left + width, r->right);
        EXPECT_EQ(top + height, r->bottom);
      };
      const CompPlacement& comp = w.shared.comp_placement;
      if (a.comp.visible) at(h.comp_popup, comp.left, comp.top, comp.width, comp.height);
      const CandPlacement& cand = w.shared.cand_placement;
      if (a.cand.visible) at(h.cand_popup, cand.left, cand.top, cand.width, cand.height);
      for (int i = 0; i < kTipCount; ++i) {
        const TipPlacement& t = w.shared.tip_placement[i];
        if (a.tips[i].visible) at(h.tip_popup[i], t.left, t.top, t.width, t.height);
      }
    };
    step([&] { w.desktop.type("a"); });
    step([&] { w.desktop.tap(vk::kDown); });  // the row with the long tip
    step([&] { w.desktop.type("b"); });
    step([&] { w.desktop.caret = Point{600, 100}; w.desktop.tap(vk::kDown); });
    step([&] { w.desktop.caret = Point{1000, 700}; w.desktop.type("c"); });  // the corner
    step([&] { w.desktop.tap(vk::kBack); });
    step([&] { w.desktop.tap(vk::kUp); });
    EXPECT_TRUE(w.app.state.comp.visible);
    EXPECT_EQ(std::vector<std::string>{}, w.app.misplaced);
    EXPECT_EQ(std::vector<std::string>{}, w.app.clips);
    EXPECT_EQ(0, w.desktop.overwritten_unread);
  }
}

bool inside(const Rect& work, int32_t left, int32_t top, int32_t width, int32_t height) {
  return left >= work.left && top >= work.top && left + width <= work.right &&
         top + height <= work.bottom;
}

// The library in programs that are and are not DPI aware, on monitors of
// every usual scale: the popups go at the caret in physical pixels, inside
// the monitor, with text and frames at the monitor's DPI, and the thread
// goes back to its own coordinates after each question.
TEST(RefreshPopupsAtDpi, AtTheCaretInsideTheMonitorWithTheTextUncut) {
  struct Case {
    const char* name;
    uint32_t dpi;
    bool aware;
    Size screen;
    Point caret;    // physical pixels
    bool at_caret;  // room below and right: the composition at the caret
  } cases[] = {
      {"100 %", 96, true, {1024, 768}, {200, 300}, true},
      {"150 %, aware", 144, true, {2880, 1620}, {600, 450}, true},
      {"150 %, not aware", 144, false, {2880, 1620}, {600, 450}, true},
      {"125 %, not aware", 120, false, {1920, 1080}, {600, 400}, true},
      {"200 %, not aware, bottom right", 192, false, {3840, 2160}, {3800, 2100}, false},
      {"175 %, aware, right edge", 168, true, {2560, 1440}, {2540, 200}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimWorld w(rows_with_a_tip());
    w.desktop.dpi = c.dpi;
    w.desktop.screen = c.screen;
    w.desktop.target_dpi_aware = c.aware;
    w.desktop.caret = c.caret;
    ASSERT_TRUE(w.start());
    w.desktop.type("a");
    w.desktop.tap(vk::kDown);  // the row with the tip

    const int32_t line = dpi_scale(sim::kCharHeight, c.dpi);
    const int32_t frame = sim::SimDesktop::frame_at(c.dpi);
    const Rect work{0, 0, c.screen.cx, c.screen.cy};
    const CompPlacement& comp = w.shared.comp_placement;
    const CandPlacement& cand = w.shared.cand_placement;
    const TipPlacement& tip = w.shared.tip_placement[1];
    if (c.at_caret) {
      EXPECT_EQ(c.caret.x, comp.left);
      EXPECT_EQ(c.caret.y + line, comp.top);
    }
    EXPECT_EQ(line + frame, comp.height) << "one line of text at the monitor's DPI";
    EXPECT_TRUE(inside(work, comp.left, comp.top, comp.width, comp.height));
    EXPECT_TRUE(inside(work, cand.left, cand.top, cand.width, cand.height));
    ASSERT_TRUE(w.app.state.tips[1].visible);
    EXPECT_TRUE(inside(work, tip.left, tip.top, tip.width, tip.height));

    EXPECT_EQ(c.dpi, w.app.state.comp.dpi) << "painted with the font it was measured with";
    EXPECT_EQ(c.dpi, w.app.state.cand.dpi);
    EXPECT_EQ(std::vector<std::string>{}, w.app.clips);
    EXPECT_EQ(0, w.desktop.context_faults);
    EXPECT_FALSE(w.desktop.thread_physical);
    EXPECT_EQ(w.desktop.physical_begins, w.desktop.physical_ends);
    EXPECT_EQ("a", w.app.state.comp.typed);
    w.desktop.chord({vk::kControl, '2'});
    EXPECT_EQ("a tip for the second row", w.desktop.editor_text) << "completion works";
  }
}

// A 150 % monitor right of a 100 % one: the popups follow the caret from one
// to the other, each time at that monitor's DPI and inside it.
TEST(RefreshPopupsAtDpi, EachMonitorItsOwnDpi) {
  SimWorld w(words(nine_words()));
  const Rect main{0, 0, 1920, 1080}, side{1920, 0, 4800, 1620};
  w.desktop.monitors = {{main, {0, 0, 1920, 1040}, 96}, {side, side, 144}};
  ASSERT_TRUE(w.start());
  w.desktop.caret = Point{4780, 800};
  w.desktop.type("a");
  const CompPlacement& comp = w.shared.comp_placement;
  EXPECT_EQ(144u, w.app.state.comp.dpi);
  EXPECT_EQ(dpi_scale(kLine, 144) + sim::SimDesktop::frame_at(144), comp.height);
  EXPECT_EQ(4800, comp.left + comp.width) << "at the side monitor's right edge";

  w.desktop.caret = Point{1900, 1000};
  w.desktop.type("b");
  EXPECT_EQ(96u, w.app.state.comp.dpi);
  EXPECT_EQ(kLine + kBorder, comp.height);
  EXPECT_EQ(1920, comp.left + comp.width) << "at the main monitor's right edge";
  EXPECT_EQ(kSideAbove, comp.side) << "the rows would pass the taskbar";
  const CandPlacement& cand = w.shared.cand_placement;
  EXPECT_TRUE(inside(main, cand.left, cand.top, cand.width, cand.height));
  EXPECT_EQ(std::vector<std::string>{}, w.app.clips);
}

TEST(CandidateTexts, RowsAndTipsWithDisplayCuts) {
  CandidateList list;
  const std::string long_record = test::rec("international", "international relations");
  const std::string short_record = test::rec("abc", "abc");
  auto add = [&](const std::string& bytes) {
    DictRecord r;
    ASSERT_TRUE(dict_parse_record(reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<uint32_t>(bytes.size()), 0, &r));
    list.add(r);
  };
  for (int i = 0; i < 10; ++i) add(long_record);
  add(short_record);
  const char* value = "international relations";
  EXPECT_EQ("1:international", cand_row_text(list, 0, 0));
  EXPECT_EQ("1:inter...", cand_row_text(list, 0, 5));
  EXPECT_EQ("9:international", cand_row_text(list, 8, 13)) << "exactly the cut: whole";
  EXPECT_EQ("1:international", cand_row_text(list, 9, 0)) << "the tenth is row 1 of page 2";
  std::string tip;
  ASSERT_TRUE(cand_tip_text(list, 0, 5, &tip));
  EXPECT_EQ("inter...", tip);
  ASSERT_TRUE(cand_tip_text(list, 0, 0, &tip));
  EXPECT_EQ(value, tip);
  EXPECT_FALSE(cand_tip_text(list, 10, 0, &tip)) << "a value as long as its key has no tip";
  EXPECT_EQ("2:abc", cand_row_text(list, 10, -4)) << "a negative setting cuts nothing";
}

}  // namespace
}  // namespace wordlark
