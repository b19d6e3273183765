// The popups' arithmetic at any DPI: sizes scaled from 96 DPI, the font's
// height on a monitor of another DPI than the system's, and where the
// popups go inside a monitor's work area.
#include "keyhook/popup_geometry.h"

#include <gtest/gtest.h>

#include "common/dpi_scale.h"
#include "common/hook_data.h"

namespace wordlark {
namespace {

// The expected values are value * dpi / 96, rounded to the nearest whole number. A half goes away
// from zero on both sides: 7 at 144 DPI is 10.5 and gives 11, and -13 is -19.5 and gives -20.
TEST(DpiScale, SizesFollowTheDpiRoundedAsMulDivRounds) {
  struct Case {
    int32_t value;
    uint32_t dpi;
    int32_t want;
  } cases[] = {
      {13, 96, 13},   {13, 120, 16},  // 16.25
      {13, 144, 20},                  // 19.5: half rounds away from zero
      {7, 144, 11},   {3, 168, 5},    // 5.25
      {2, 192, 4},    {-13, 144, -20},
      {13, 0, 13},                    // not known: 96
      {0, 144, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, dpi_scale(c.value, c.dpi)) << c.value << " at " << c.dpi;
  // The target DPI comes before the source DPI: 2000000 * 96 / 192 = 1000000. Swapped arguments
  // would double the size instead of halving it.
  EXPECT_EQ(1000000, scale_between(2000000, 96, 192)) << "no overflow on large screens";
}

// A height is computed when both DPIs are known and differ: 20 * 168 / 120 = 28. Otherwise the
// answer is 0, which callers must read as "keep the system font", not as a height.
TEST(DpiScale, ThePopupFontIsTheSystemFontExceptOnAMonitorOfAnotherDpi) {
  struct Case {
    const char* name;
    int32_t system_font;
    uint32_t system_dpi, monitor_dpi;
    int32_t want;  // 0: the system font as it is
  } cases[] = {
      {"one monitor at 100 %", 16, 96, 96, 0},
      {"one monitor at 150 %: the system font is made for it", 24, 144, 144, 0},
      {"a 150 % monitor beside a 100 % main one", 16, 96, 144, 24},
      {"a 100 % monitor beside a 150 % main one", 24, 144, 96, 16},
      {"125 % beside 175 %", 20, 120, 168, 28},
      {"nothing known: as it is", 16, 0, 0, 0},
      {"a system without monitor DPIs", 16, 96, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, popup_font_height(c.system_font, c.system_dpi, c.monitor_dpi)) << c.name;
}

// The popup goes under the line if caret y + line + below fits: 400 + 20 + 35 does, 900 + 20 + 250
// = 1170 passes 1040. Going up, it rises 40 for a line of 20, but 35, its own height, for a line
// of 10.
TEST(PopupPlaces, TheCompositionStaysInsideTheWorkArea) {
  const Rect work{0, 0, 1920, 1040};        // a taskbar below
  const Rect right{1920, -200, 3840, 1000};  // a second monitor, higher up
  struct Case {
    const char* name;
    Point caret;
    int32_t line, width, height, below;
    Rect work;
    CompSpot want;
  } cases[] = {
      {"room below", {300, 400}, 20, 120, 35, 35, work, {300, 420, kSideBelow}},
      {"the rows would pass the taskbar: above", {300, 900}, 20, 120, 35, 250, work,
       {300, 860, kSideAbove}},
      {"above by the popup's height when its frame is taller than a line", {300, 900}, 10, 120,
       35, 250, work, {300, 865, kSideAbove}},
      {"no room either way: the side with more", {300, 100}, 20, 120, 35, 2000, work,
       {300, 120, kSideBelow}},
      {"at the right edge it ends at the edge", {1900, 400}, 20, 120, 35, 35, work,
       {1800, 420, kSideBelow}},
      {"wider than the area: left at the caret", {1900, 400}, 20, 2000, 35, 35, work,
       {1900, 420, kSideBelow}},
      {"a second monitor's own edges", {3800, 950}, 20, 120, 35, 250, right,
       {3720, 910, kSideAbove}},
      {"a caret left of the area comes in", {1900, 0}, 20, 120, 35, 35, right,
       {1920, 20, kSideBelow}},
  };
  for (const Case& c : cases) {
    const CompSpot got = place_composition(c.caret, c.line, c.width, c.height, c.below, c.work);
    EXPECT_EQ(c.want.x, got.x) << c.name;
    EXPECT_EQ(c.want.y, got.y) << c.name;
    EXPECT_EQ(c.want.side, got.side) << c.name;
  }
}

// The tip starts at the right edge if right + tip stays within the area, the edge itself included:
// -300 + 300 = 0 fits. From -200 it would reach 100, so it goes to -900 - 300 = -1200, still
// inside -1280. From -1100 the left side would need -1400, so it stays right.
TEST(PopupPlaces, TipsGoLeftOfTheCandidatesOnlyWhenTheRightHasNoRoom) {
  const Rect work{-1280, 0, 0, 1024};  // a monitor left of the main one
  struct Case {
    const char* name;
    int32_t left, right, tip;
    int32_t want;
  } cases[] = {
      {"room on the right", -900, -700, 300, -700},
      {"exactly to the edge", -900, -300, 300, -300},
      {"past the edge: left", -900, -200, 300, -1200},
      {"no room on either side: right", -1100, -200, 300, -200},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, tip_x(c.left, c.right, c.tip, work)) << c.name;
}

}  // namespace
}  // namespace wordlark
