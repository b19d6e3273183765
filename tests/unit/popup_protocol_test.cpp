// The application's side of the popups: message sequences against what the
// window system is asked to do and what the record holds afterwards.
#include "app/core/popup_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/exchange_layout.h"
#include "common/messages.h"

namespace wordlark {
namespace {

// The buffers as plain byte strings, the shared record as a value.
struct Source : ExchangeSource {
  // Indexed by BufferRole, like exists below. A test can put any bytes here, well formed or not.
  std::string bytes[kBufferCount];
  bool exists[kBufferCount] = {};
  HookData data{};
  // A missing buffer returns false and leaves both outputs untouched. Otherwise the pointer goes
  // straight into the string, so it holds only until that string is next changed.
  bool buffer(BufferRole role, const uint8_t** out, uint32_t* size) override {
    if (!exists[role]) return false;
    *out = reinterpret_cast<const uint8_t*>(bytes[role].data());
    *size = static_cast<uint32_t>(bytes[role].size());
    return true;
  }
  // Hands out the live record, so a test can change a placement or the configuration between two
  // messages and the protocol meets the new value.
  const HookData* shared() override { return &data; }
};

// Every call as a short text.
struct Surface : PopupSurface {
  // One list for all kinds of call, so a comparison checks their order as well as their content.
  std::vector<std::string> calls;
  // The suffix records the moved flag, which tells a popup that is new or has changed its
  // rectangle from one repainted where it stands.
  void place(int popup, const PopupPlace& p, bool moved) override {
    calls.push_back("place " + std::to_string(popup) + " " + std::to_string(p.left) + "," +
                    std::to_string(p.top) + " " + std::to_string(p.width) + "x" +
                    std::to_string(p.height) + (moved ? " moved" : ""));
  }
  void hide(int popup) override { calls.push_back("hide " + std::to_string(popup)); }
  void draw(int popup, const PopupsShown&) override { calls.push_back("draw " + std::to_string(popup)); }
  // The first number is the buffer's role, not a popup: the tips share one buffer, so a paint that
  // draws several tips is acknowledged once, with the serial its message carried.
  void paint_taken(BufferRole b, uint32_t serial, bool drawn) override {
    calls.push_back("taken " + std::to_string(b) + " " + std::to_string(serial) +
                    (drawn ? "" : " undrawn"));
  }
  void tell_popups_hidden() override { calls.push_back("library: hidden"); }
  void tell_display_changed() override { calls.push_back("library: display"); }
  // A delay of 100 appears when a hide is put off, and 0 when the waiting hides are carried out
  // through hides_due.
  void hides_timer(uint32_t ms) override { calls.push_back("timer " + std::to_string(ms)); }
};

// A null rest means a composition without that part, which differs from an empty one. The size
// function and the writer must be told the same, or the block would not match what is written into
// it.
std::string comp_bytes(const std::string& typed, const char* rest) {
  const TextSpan t{typed.data(), static_cast<uint32_t>(typed.size())};
  const TextSpan r{rest ? rest : "", rest ? static_cast<uint32_t>(std::strlen(rest)) : 0};
  std::string b(comp_buffer_size(t.len, rest != nullptr, r.len), '\0');
  EXPECT_TRUE(comp_buffer_write(reinterpret_cast<uint8_t*>(&b[0]), static_cast<uint32_t>(b.size()),
                                t, rest ? &r : nullptr));
  return b;
}

// The spans point into the strings of rows, which outlive both calls. Empty strings are kept as
// spans of length zero, so a row's index stays its position; the tips rely on this to mark rows
// without a tip.
std::string rows_bytes(int32_t selected, const std::vector<std::string>& rows) {
  std::vector<TextSpan> spans;
  for (const std::string& r : rows) spans.push_back(TextSpan{r.data(), static_cast<uint32_t>(r.size())});
  const int32_t n = static_cast<int32_t>(spans.size());
  std::string b(rows_buffer_size(spans.data(), n), '\0');
  EXPECT_TRUE(rows_buffer_write(reinterpret_cast<uint8_t*>(&b[0]), static_cast<uint32_t>(b.size()),
                                selected, spans.data(), n));
  return b;
}

// A library's writes before its paints: content and placements.
struct Fixture {
  // The source and the surface stand before the protocol because members are initialised in the
  // order of declaration, and the protocol's constructor is given both.
  Source source;
  Surface surface;
  PopupProtocol protocol;
  explicit Fixture(HidesWait wait = HidesWait::never) : protocol(source, surface, wait) {}
  // Changes the buffer and the placement but sends nothing: the protocol learns of them at the
  // next paint message, as the tests send it through take.
  void comp(const std::string& typed, const char* rest, CompPlacement at) {
    source.bytes[kCompBuffer] = comp_bytes(typed, rest);
    source.exists[kCompBuffer] = true;
    source.data.comp_placement = at;
  }
  void cand(int32_t selected, const std::vector<std::string>& rows, CandPlacement at) {
    source.bytes[kCandBuffer] = rows_bytes(selected, rows);
    source.exists[kCandBuffer] = true;
    source.data.cand_placement = at;
  }
  void tips(int32_t selected, const std::vector<std::string>& rows,
            const std::vector<TipPlacement>& at) {
    source.bytes[kTipBuffer] = rows_bytes(selected, rows);
    source.exists[kTipBuffer] = true;
    // Placements past the end of the list keep what an earlier call put there. That does not
    // matter while the buffer has fewer rows, as in the case that goes from four tip rows to one.
    for (size_t i = 0; i < at.size(); ++i) source.data.tip_placement[i] = at[i];
  }
  // Expects the message to be one of the popups' own. A message that should be refused has to go
  // to protocol.take directly.
  void take(uint32_t msg, uintptr_t w = 0, intptr_t l = 0) { EXPECT_TRUE(protocol.take(msg, w, l)); }
  const PopupsShown& shown() const { return protocol.shown(); }
};

// The placements in these tests fit together: the composition ends at 313 + 23 = 336, where the
// candidates begin, and the candidates end at 200 + 60 = 260, where the tips begin. Tip rows are
// 13 apart, so row 3 is at 336 + 39 = 375.
const CompPlacement kCompAt{0, kSideBelow, 200, 313, 40, 23};
const CandPlacement kCandAt{200, 336, 60, 49, kSideRight};

// In the expected texts popup 0 is the composition, 1 the candidates and 2 onwards the tips by
// row. A paint message carries the DPI first and its serial second, and the serial comes back in
// the "taken" text after the drawing is done.
TEST(PopupProtocol, EachPaintPlacesItsPopupWhereItsPlacementSaysThenDraws) {
  struct Case {
    const char* name;
    void (*run)(Fixture&);
    std::vector<std::string> calls;
  } cases[] = {
      {"a composition, shown the first time",
       [](Fixture& f) {
         f.comp("ab", nullptr, kCompAt);
         f.take(WM_COMP_PAINT, 96, 7);
       },
       {"place 0 200,313 40x23 moved", "draw 0", "taken 0 7"}},
      {"the same place again: not moved",
       [](Fixture& f) {
         f.comp("ab", nullptr, kCompAt);
         f.take(WM_COMP_PAINT, 96, 1);
         // New text in the same rectangle still places and draws the popup; only the moved flag is
         // left out.
         f.comp("abc", "d", kCompAt);
         f.take(WM_COMP_PAINT, 96, 2);
       },
       {"place 0 200,313 40x23 moved", "draw 0", "taken 0 1", "place 0 200,313 40x23", "draw 0",
        "taken 0 2"}},
      {"a wider text: moved to its new size",
       [](Fixture& f) {
         f.comp("ab", nullptr, kCompAt);
         f.take(WM_COMP_PAINT, 96, 1);
         CompPlacement wider = kCompAt;
         // The corner stays and the width goes from 40 to 47, which is enough to count as moved.
         wider.width = 47;
         f.comp("abc", nullptr, wider);
         f.take(WM_COMP_PAINT, 96, 2);
       },
       {"place 0 200,313 40x23 moved", "draw 0", "taken 0 1", "place 0 200,313 47x23 moved",
        "draw 0", "taken 0 2"}},
      {"a hide, then a hide of a popup already hidden",
       [](Fixture& f) {
         f.comp("ab", nullptr, kCompAt);
         f.take(WM_COMP_PAINT, 96, 1);
         f.take(WM_COMP_HIDE);
         // The composition is already hidden and the candidates were not shown, so neither this
         // hide nor the next reaches the surface.
         f.take(WM_COMP_HIDE);
         f.take(WM_CAND_HIDE);
       },
       {"place 0 200,313 40x23 moved", "draw 0", "taken 0 1", "hide 0"}},
      {"tips: each row with a tip at its own placement, the others hidden",
       [](Fixture& f) {
         // Rows 1 and 3 have text, so popups 3 and 5 show. The empty placements of rows 0 and 2
         // are no error, since those rows have no tip to place.
         f.tips(1, {"", "one", "", "three"},
                {{}, {260, 349, 21, 13}, {}, {260, 375, 35, 13}});
         f.take(WM_CANDTIP_PAINT, 96, 4);
         // With a single row left, popup 2 shows and the tips of rows 1 and 3 are hidden after it.
         // Popup 4 was not showing and gets no call.
         f.tips(0, {"zero"}, {{260, 336, 28, 13}});
         f.take(WM_CANDTIP_PAINT, 96, 5);
       },
       {"place 3 260,349 21x13 moved", "draw 3", "place 5 260,375 35x13 moved", "draw 5",
        "taken 2 4", "place 2 260,336 28x13 moved", "draw 2", "hide 3", "hide 5", "taken 2 5"}},
      {"hide all tells the library and hides what shows",
       [](Fixture& f) {
         f.comp("ab", nullptr, kCompAt);
         f.take(WM_COMP_PAINT, 96, 1);
         f.cand(0, {"1:abc"}, kCandAt);
         f.take(WM_CAND_PAINT, 96, 2);
         // The library is told before the first popup is hidden, and the tips, which were not
         // shown, get no hide.
         f.protocol.hide_all();
       },
       {"place 0 200,313 40x23 moved", "draw 0", "taken 0 1", "place 1 200,336 60x49 moved",
        "draw 1", "taken 1 2", "library: hidden", "hide 0", "hide 1"}},
      {"messages that are not the popups' are left alone",
       [](Fixture& f) { EXPECT_FALSE(f.protocol.take(WM_IMPORT_WORDS, 0, 0)); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.run(f);
    EXPECT_EQ(c.calls, f.surface.calls);
  }
}

TEST(PopupProtocol, TheRecordHoldsWhatEachPopupShows) {
  Fixture f;
  // The index counts from zero and the title from one, so 2 of 12 reads 3/12. It is sent before
  // the candidates are painted, and the paint keeps the title.
  f.take(WM_CAND_INDEX, 2, 12);
  f.comp("he", "llo", kCompAt);
  f.take(WM_COMP_PAINT, 144, 1);
  f.cand(1, {"1:hello", "", "3:help"}, kCandAt);
  f.take(WM_CAND_PAINT, 144, 2);
  f.tips(1, {"", "HELP"}, {{}, {260, 349, 28, 13}});
  f.take(WM_CANDTIP_PAINT, 144, 3);
  const PopupsShown& s = f.shown();
  EXPECT_EQ("he", s.typed);
  EXPECT_EQ("llo", s.rest);
  EXPECT_EQ((std::vector<std::string>{"1:hello", "", "3:help"}), s.rows);
  EXPECT_EQ(1, s.selected_row);
  EXPECT_EQ(" *Ctrl+1...9* 3/12", s.title);
  EXPECT_EQ("HELP", s.tips[1]);
  // The tips' selected row comes from their own buffer and is held apart from the candidates' one.
  EXPECT_EQ(1, s.tip_selected_row);
  EXPECT_EQ(144u, s.windows[kCompPopupIndex].dpi);
  EXPECT_TRUE(s.windows[kCandPopupIndex].visible);
  EXPECT_EQ((PopupPlace{200, 336, 60, 49}), s.windows[kCandPopupIndex].place);
  // Row 1 has the tip "HELP" and its window shows; row 0 has an empty tip, so its window stays
  // hidden although it is part of the same paint.
  EXPECT_TRUE(s.windows[kFirstTipPopupIndex + 1].visible);
  EXPECT_FALSE(s.windows[kFirstTipPopupIndex].visible);

  // The choosing keys named in the title follow the configuration when the next index message is
  // taken. Index 0 of 1 then reads 1/1.
  f.source.data.config.choose_by_function_keys = 1;
  f.take(WM_CAND_INDEX, 0, 1);
  EXPECT_EQ("*F1...F9* 1/1", f.shown().title);
  f.take(WM_CAND_HIDE);
  EXPECT_FALSE(f.shown().windows[kCandPopupIndex].visible);
  EXPECT_EQ("1:hello", f.shown().rows[0]) << "a hidden popup keeps its content";
}

// Whatever the library left in a buffer or a placement record, nothing is
// drawn from it and nothing outside the block is read; the paint is still
// acknowledged, and what showed before stays as it was.
TEST(PopupProtocol, MalformedBuffersAndPlacementsDrawNothing) {
  // Overwrites four bytes of a good buffer at a given offset and leaves the others alone, so a
  // case fails for that one field. The offsets follow the layout of the buffers and must change
  // with it.
  auto with_header = [](const std::string& good, size_t at, int32_t value) {
    std::string b = good;
    std::memcpy(&b[at], &value, sizeof value);
    return b;
  };
  const std::string comp = comp_bytes("ab", "cd");
  const std::string rows = rows_bytes(0, {"1:abc", "2:abd"});
  struct Case {
    const char* name;
    BufferRole role;
    std::string bytes;
    bool exists;
    bool bad_place;
  } cases[] = {
      {"no composition buffer", kCompBuffer, comp, false, false},
      {"composition length past the block", kCompBuffer, with_header(comp, 0, 1 << 20), true, false},
      {"composition offset negative", kCompBuffer, with_header(comp, 4, -16), true, false},
      {"composition rest past the block", kCompBuffer, with_header(comp, 12, 1 << 30), true, false},
      {"composition cut short", kCompBuffer, comp.substr(0, 10), true, false},
      {"composition without a zero after its text", kCompBuffer,
       comp.substr(0, 16) + "ab" + std::string(1, 'x'), true, false},
      {"composition with a placement of no size", kCompBuffer, comp, true, true},
      {"candidate rows beyond a page", kCandBuffer, with_header(rows, 4, 10), true, false},
      {"candidate row past the block", kCandBuffer, with_header(rows, 44, 1 << 20), true, false},
      {"candidate row offset negative", kCandBuffer, with_header(rows, 8, -1), true, false},
      {"candidates with a placement of no size", kCandBuffer, rows, true, true},
      {"tip rows negative", kTipBuffer, with_header(rows, 4, -1), true, false},
      {"tips with a placement of no size", kTipBuffer, rows, true, true},
  };
  // Indexed by BufferRole, so the order has to be composition, candidates, tips.
  const uint32_t paints[kBufferCount] = {WM_COMP_PAINT, WM_CAND_PAINT, WM_CANDTIP_PAINT};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Something shows already; the bad paint leaves it as it is.
    f.comp("x", nullptr, kCompAt);
    f.take(WM_COMP_PAINT, 96, 1);
    // Forgets the calls of the good paint, so that what is compared below comes from the bad one
    // alone.
    f.surface.calls.clear();
    // Good placements for the candidates and both tip rows, so a case about bytes cannot pass
    // merely because a placement was missing.
    f.source.data.cand_placement = kCandAt;
    f.source.data.tip_placement[0] = TipPlacement{260, 336, 35, 13};
    f.source.data.tip_placement[1] = TipPlacement{260, 349, 35, 13};
    // Three kinds of bad size: zero, negative and far too large. Only the second tip is spoilt,
    // yet no call for the first is expected either, so the placements of a paint must be checked
    // before anything is placed.
    if (c.bad_place) {
      f.source.data.comp_placement.width = 0;
      f.source.data.cand_placement.height = -3;
      f.source.data.tip_placement[1].width = 1 << 30;
    }
    // The bytes in a block of their own exact size: a read past it is
    // a read outside the block (the address sanitizer sees it).
    std::string& b = f.source.bytes[c.role];
    b = c.bytes;
    b.shrink_to_fit();
    // Needed for both values: the good paint above marked the composition buffer as existing,
    // while the other two do not exist yet.
    f.source.exists[c.role] = c.exists;
    f.take(paints[c.role], 96, 9);
    EXPECT_EQ((std::vector<std::string>{"taken " + std::to_string(c.role) + " 9 undrawn"}),
              f.surface.calls);
    // The text is still "x" even in the cases that replaced the composition buffer, so the record
    // must hold its own copy and not look into the buffer.
    EXPECT_EQ("x", f.shown().typed);
    EXPECT_TRUE(f.shown().windows[kCompPopupIndex].visible);
  }
}

// With the hides waiting for a paste: a hide sent so is only noted, done
// when the paste is done or the while is over, before anything else shows,
// and not at all for a popup painted again first.
TEST(PopupProtocol, HidesThatWaitForThePaste) {
  struct Case {
    const char* name;
    void (*run)(Fixture&);
    std::vector<std::string> calls;
  } cases[] = {
      {"done when the paste is done",
       [](Fixture& f) {
         f.take(WM_COMP_HIDE, kHideAfterPaste);
         f.take(WM_CANDTIP_HIDE, kHideAfterPaste);
         // Stands for the end of the paste. The timer is stopped first, then the composition is
         // hidden. No tip was showing, so the put-off tip hide leads to no call, and the
         // candidates stay because no hide was sent for them.
         f.protocol.hides_due();
       },
       {"timer 100", "timer 100", "timer 0", "hide 0"}},
      {"done before the next popup shows",
       [](Fixture& f) {
         f.take(WM_COMP_HIDE, kHideAfterPaste);
         f.take(WM_CAND_HIDE, kHideAfterPaste);
         f.comp("n", nullptr, kCompAt);
         // This paint cancels the composition's own waiting hide, while the candidates' hide is
         // carried out before the composition is placed. The composition did not leave the screen
         // and keeps its rectangle, so the place is without "moved".
         f.take(WM_COMP_PAINT, 96, 2);
       },
       {"timer 100", "timer 100", "hide 1", "place 0 200,313 40x23", "draw 0", "taken 0 2"}},
      {"a plain hide is done at once",
       [](Fixture& f) { f.take(WM_COMP_HIDE, 0); },
       {"hide 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the fixture's default of never waiting this test would not apply; the protocol has to
    // be built for waiting hides.
    Fixture f(HidesWait::for_paste);
    f.comp("ab", nullptr, kCompAt);
    f.take(WM_COMP_PAINT, 96, 1);
    f.cand(0, {"1:abc"}, kCandAt);
    f.take(WM_CAND_PAINT, 96, 1);
    // Both popups show at this point, and the calls that brought them up are dropped from the
    // comparison.
    f.surface.calls.clear();
    c.run(f);
    EXPECT_EQ(c.calls, f.surface.calls);
    // Holds for the cancelled hide too: a popup painted again must leave nothing behind that could
    // hide it later.
    EXPECT_FALSE(f.protocol.hides_waiting());
  }
}

}  // namespace
}  // namespace wordlark
