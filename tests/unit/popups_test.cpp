// Where the popups go and what refresh_popups announces, on the simulated
// desktop's fixed metrics: 7 pixels a byte, 13 a line, borders of 2 x (2 + 3).
#include "keyhook/popups.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(width_of("ab") + width_of("__") + kBorder, c.width);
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
  EXPECT_EQ(width_of("abc") + width_of("__") + kBorder, c.width) << "sized for the current key";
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
  EXPECT_EQ(width_of("abcdef") + width_of("__") + kBorder, c.width);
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
    EXPECT_TRUE(w.desktop.moves.empty()) << "no popup moves";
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
