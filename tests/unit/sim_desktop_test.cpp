// The simulated desktop every engine scenario stands on.
#include "sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/exchange_layout.h"
#include "common/messages.h"
#include "sim/fake_app.h"
#include "sim/sim_world.h"

namespace wordlark::sim {
namespace {

// These tests check the simulated desktop itself, from single keystrokes up to a world with the
// library loaded. Keys sent by press, tap, chord or type go first to the hook, if one is set; a
// nonzero answer keeps the key out of editor_text and counts it as swallowed. Keys sent by
// send_key wait in a queue and take the same path. Named shared blocks and window messages carry
// what FakeApp shows. Each test builds its own desktop, but counters and logs add up within a
// test, so the order of its steps matters. The constants are flag bits of the hook's lparam.
constexpr uint32_t kUpBit = 1u << 31, kPrevBit = 1u << 30, kAltBit = 1u << 29, kExtBit = 1u << 24;

TEST(SimKeyboard, UsTypingWithoutHookReachesEditorExactly) {
  SimDesktop d;
  d.type("Hello, World!\n");
  d.type("a_b+c\"d?e|f~g:h{i}\tj");
  // The backspace takes back the y, so only the x remains at the end of the expected text.
  d.type("xy\b");
  EXPECT_EQ(d.editor_text, "Hello, World!\na_b+c\"d?e|f~g:h{i}\tjx");
  EXPECT_FALSE(d.is_down(vk::kShift));
  EXPECT_FALSE(d.is_down(vk::kLShift));
  EXPECT_EQ(d.swallowed_keys, 0);
  EXPECT_EQ(d.hook_calls, 0);
}

TEST(SimKeyboard, KeystrokeDataAsTheSystemBuildsIt) {
  SimDesktop d;
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // vk, lparam
  uint8_t shift_at_hook = 0;
  d.set_hook([&](int, uintptr_t vk, intptr_t lp) -> intptr_t {
    seen.emplace_back(static_cast<uint32_t>(vk), static_cast<uint32_t>(lp));
    // The state has to be read inside the hook, while the key is being handled. It is overwritten
    // on each A event, the release included, and Shift is let go only after the last of them.
    if (vk == 'A') shift_at_hook = d.key_state()[vk::kShift];
    return 0;
  });

  d.press(vk::kLShift);
  d.press('A');
  d.press('A');  // auto-repeat
  d.release('A');
  d.release(vk::kLShift);
  d.tap(vk::kLeft);
  d.chord({vk::kLMenu, 'F'});
  // Five events come from the shifted A with its repeat, two from the Left tap and four from the
  // chord: 5 + 2 + 4 = 11.
  ASSERT_EQ(seen.size(), 11u);

  EXPECT_EQ(seen[0].first, vk::kShift);  // the side key is reported as the generic one
  // The low word is the repeat count, 1, and bits 16 to 23 hold the scan code, 0x1E for A. A first
  // press has neither the previous-state bit nor the up bit.
  EXPECT_EQ(seen[1].second, 0x001E0001u);
  EXPECT_EQ(seen[2].second, 0x001E0001u | kPrevBit);
  EXPECT_EQ(seen[3].second, 0x001E0001u | kPrevBit | kUpBit);
  EXPECT_NE(shift_at_hook & 0x80, 0);  // state already reflects the keystroke
  // The arrow's scan code is 0x4B, and the leading 0x01 is bit 24, the extended-key flag.
  EXPECT_EQ(seen[5].second, 0x014B0001u);
  EXPECT_EQ(seen[6].second, 0x014B0001u | kPrevBit | kUpBit);
  EXPECT_EQ(seen[7].first, vk::kMenu);
  // The mask keeps just the Alt bit and the scan code byte, 0x21 for F, so the repeat count and
  // the other flags play no part here.
  EXPECT_EQ(seen[8].second & (kAltBit | 0x00FF0000u), kAltBit | 0x00210000u);
  EXPECT_EQ(seen[8].second & kExtBit, 0u);
  EXPECT_EQ(d.editor_text, "AA");  // Alt+F types nothing
}

TEST(SimKeyboard, ModifierSidesAndGenericEntries) {
  SimDesktop d;
  std::vector<uint32_t> vks;
  d.set_hook([&](int, uintptr_t vk, intptr_t lp) -> intptr_t {
    vks.push_back(static_cast<uint32_t>(vk));
    return 0;
  });
  d.press(vk::kRShift);
  EXPECT_TRUE(d.is_down(vk::kShift));
  EXPECT_TRUE(d.is_down(vk::kRShift));
  EXPECT_FALSE(d.is_down(vk::kLShift));
  // Both Shift keys are now down, so letting go of the right one must leave the generic entry set.
  d.press(vk::kShift);  // the generic key is the left one
  EXPECT_TRUE(d.is_down(vk::kLShift));
  d.release(vk::kRShift);
  EXPECT_TRUE(d.is_down(vk::kShift));  // left still held
  d.release(vk::kLShift);
  EXPECT_FALSE(d.is_down(vk::kShift));

  d.press(vk::kRControl);
  EXPECT_TRUE(d.is_down(vk::kControl) && d.is_down(vk::kRControl) && !d.is_down(vk::kLControl));
  EXPECT_NE(d.key_events.back().lparam & kExtBit, 0u);
  d.release(vk::kRControl);
  EXPECT_FALSE(d.is_down(vk::kControl));
  // Four Shift events and two Control events, all under the generic codes 0x10 and 0x11, whichever
  // side was pressed.
  EXPECT_EQ(vks, (std::vector<uint32_t>{0x10, 0x10, 0x10, 0x10, 0x11, 0x11}));

  // With this flag set the hook gets the side key's own code instead of the generic one.
  d.hook_sees_side_vks = true;
  d.tap(vk::kRMenu);
  EXPECT_EQ(vks.back(), vk::kRMenu);
  EXPECT_FALSE(d.is_down(vk::kMenu));
}

TEST(SimKeyboard, ToAsciiReleasesControlCodesAndShiftCaps) {
  SimDesktop d;
  uint8_t state[256] = {};
  uint8_t out[2];
  const uint32_t a_scan = SimDesktop::scan_code('A');
  ASSERT_EQ(d.to_ascii('A', a_scan, state, out), 1);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(d.to_ascii('A', a_scan | 0x8000, state, out), 0);  // a release
  EXPECT_EQ(d.to_ascii(vk::kLeft, SimDesktop::scan_code(vk::kLeft), state, out), 0);
  EXPECT_EQ(d.to_ascii(vk::kF1, 0x3B, state, out), 0);
  EXPECT_EQ(d.to_ascii(vk::kShift, 0x2A, state, out), 0);

  state[0x14] = 0x01;  // Caps Lock on
  ASSERT_EQ(d.to_ascii('A', a_scan, state, out), 1);
  EXPECT_EQ(out[0], 'A');
  // The high bit means the key is down, while the low bit set above for Caps Lock means toggled
  // on. The array is never reset, so Shift now acts together with Caps Lock and the two cancel out
  // for letters.
  state[vk::kShift] = 0x80;
  ASSERT_EQ(d.to_ascii('A', a_scan, state, out), 1);
  EXPECT_EQ(out[0], 'a');
  ASSERT_EQ(d.to_ascii('1', 0x02, state, out), 1);  // Caps Lock leaves digits alone
  EXPECT_EQ(out[0], '!');

  // Shift and Caps Lock are still set, yet Ctrl wins: a letter gives its place in the alphabet, 1
  // for A and 26 for Z, and a digit gives nothing.
  state[vk::kControl] = 0x80;
  ASSERT_EQ(d.to_ascii('A', a_scan, state, out), 1);
  EXPECT_EQ(out[0], 1);
  ASSERT_EQ(d.to_ascii('Z', SimDesktop::scan_code('Z'), state, out), 1);
  EXPECT_EQ(out[0], 26);
  EXPECT_EQ(d.to_ascii('1', 0x02, state, out), 0);
}

TEST(SimKeyboard, InjectedKeysComeAfterTheCurrentOneThroughTheHook) {
  SimDesktop d;
  std::vector<std::string> order;
  d.set_hook([&](int, uintptr_t vk, intptr_t lp) -> intptr_t {
    const bool up = (static_cast<uint32_t>(lp) & kUpBit) != 0;
    // Letter key codes equal their ASCII capitals, so the code can be logged as a character; "^"
    // marks a release.
    order.push_back(std::string(up ? "^" : "") + static_cast<char>(vk));
    if (vk == 'A' && !up) {
      d.send_key('B', 0, 0);
      d.send_key('B', 0, kKeyUp);
    }
    if (vk == 'B' && !up) d.send_key('C', 0, 0);  // injected while draining
    if (vk == 'X') return 1;
    return 0;
  });
  d.press('A');
  // A is finished before either B event is seen, and C, queued during B's press, still waits
  // behind B's release.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "^B", "C"}));
  EXPECT_EQ(d.editor_text, "abc");
  EXPECT_TRUE(d.key_events[1].injected);
  EXPECT_FALSE(d.key_events[0].injected);

  d.tap('X');
  EXPECT_EQ(d.editor_text, "abc");
  // The hook answers 1 to both the press and the release of X, so one tap counts twice.
  EXPECT_EQ(d.swallowed_keys, 2);

  // A hook that answers every key with another one is stopped.
  d.set_hook([&](int, uintptr_t vk, intptr_t) -> intptr_t {
    d.send_key(static_cast<uint8_t>(vk), 0, 0);
    return 1;
  });
  d.press('Q');
  EXPECT_TRUE(d.runaway);
  // The count carries over from the earlier hook: A, B, ^B, C, X and ^X make 6, Q itself is the
  // seventh, and the rest are the queued answers let through before the stop.
  EXPECT_EQ(d.hook_calls, 7 + kMaxQueuedEvents);
}

TEST(SimKeyboard, SimulatedShiftInsertOrCtrlVPastesTheClipboard) {
  SimDesktop d;
  const char text[] = "pasted\0junk";
  // The length is passed explicitly so that the inner NUL and the junk after it get into the
  // clipboard; the text read back must end at that NUL.
  d.clipboard = std::string(text, sizeof text);
  EXPECT_EQ(d.clipboard_text(), "pasted");

  d.send_key(vk::kShift, 0, 0);
  d.send_key(vk::kInsert, 0, kKeyExtended);
  d.send_key(vk::kInsert, 0, kKeyExtended | kKeyUp);
  d.send_key(vk::kShift, 0, kKeyUp);
  // The four events above are only queued; pump delivers them, so it has to run before the editor
  // is checked.
  d.pump();
  EXPECT_EQ(d.editor_text, "pasted");
  EXPECT_FALSE(d.is_down(vk::kShift));
  EXPECT_NE(d.key_events[1].lparam & kExtBit, 0u);

  d.tap(vk::kInsert);  // without Shift: nothing
  d.chord({vk::kControl, 'V'});
  EXPECT_EQ(d.editor_text, "pastedpasted");

  // Swallowed, the paste never reaches the editor.
  d.set_hook([](int, uintptr_t vk, intptr_t) -> intptr_t { return vk == vk::kInsert; });
  d.chord({vk::kShift, vk::kInsert});
  EXPECT_EQ(d.editor_text, "pastedpasted");
}

TEST(SimKeyboard, HookProcessWithoutHookHandlePassesKeysOn) {
  SimDesktop d;
  HookData shared{};
  HookProcess p(&d, &shared);
  d.attach(&p);
  d.type("ok Go");
  EXPECT_EQ(d.editor_text, "ok Go");
  // Four plain characters at two events each, plus four for the capital G with its Shift: 8 + 4 =
  // 12.
  EXPECT_EQ(d.hook_calls, 12);
  EXPECT_EQ(d.swallowed_keys, 0);
  d.detach();
  d.type("!");
  EXPECT_EQ(d.hook_calls, 12);
  EXPECT_EQ(d.editor_text, "ok Go!");
}

TEST(SimShared, HeldNameComesBackSmallerAndBlocksAreRefcounted) {
  SimDesktop d;
  d.hold_shared(kCompBufferName, 8);
  SharedBlock b;
  ASSERT_TRUE(d.shared_create(kCompBufferName, 100, &b));
  // A name that already exists keeps its size, so asking for 100 bytes yields 8. Writers must go
  // by b.size, as the memset below does, and not by what they asked for.
  EXPECT_EQ(b.size, 8u);
  EXPECT_EQ(d.shared_refs(kCompBufferName), 2);
  std::memset(b.base, 'x', b.size);
  d.shared_close(&b);
  d.release_held(kCompBufferName);
  EXPECT_EQ(d.shared_refs(kCompBufferName), 0);

  // Gone at the last close: the next one is fresh, zeroed and exactly as asked.
  ASSERT_TRUE(d.shared_create(kCompBufferName, 20, &b));
  EXPECT_EQ(d.shared_bytes(kCompBufferName), std::string(20, '\0'));
  SharedBlock app;
  ASSERT_TRUE(d.shared_open(kCompBufferName, &app));
  EXPECT_EQ(app.base, b.base);
  EXPECT_EQ(app.size, 20u);
  d.shared_close(&app);
  d.shared_close(&b);
  EXPECT_EQ(d.shared_names(), 0);
  EXPECT_FALSE(d.shared_open(kCompBufferName, &app));

  // Closing twice is counted, not honoured.
  ASSERT_TRUE(d.shared_create("x", 4, &b));
  // The copy is taken before the close, so it still describes the block that the first close gives
  // up.
  SharedBlock stale = b;
  d.shared_close(&b);
  d.shared_close(&stale);
  EXPECT_EQ(d.bad_shared_closes, 1);

  d.fail_shared_create.insert("x");
  EXPECT_FALSE(d.shared_create("x", 4, &b));
  EXPECT_EQ(b.base, nullptr);
}

TEST(SimDrawing, TextMeasuresOnlyWithALiveDc) {
  SimDesktop d;
  Size s{};
  const DeviceContext dc = d.get_dc(kCompPopup, 96);
  ASSERT_NE(dc, 0);
  ASSERT_TRUE(d.text_extent(dc, "abc", 3, &s));
  // Three characters at 7 pixels each make 21; the height is 13.
  EXPECT_EQ(s.cx, 21);
  EXPECT_EQ(s.cy, 13);
  // The failure is matched against the counted text: "abc" with length 2 is "ab" and fails, with
  // length 3 it still measures.
  d.fail_text_extent_for = std::string("ab");
  EXPECT_FALSE(d.text_extent(dc, "abc", 2, &s));
  EXPECT_TRUE(d.text_extent(dc, "abc", 3, &s));
  d.release_dc(kCompPopup, dc);
  EXPECT_FALSE(d.text_extent(dc, "abc", 3, &s));
  EXPECT_EQ(d.dcs_held(), 0);
}

// Puts rows in a fresh named block, as the library does before a paint message.
void write_rows(SimDesktop& d, const char* name, int32_t selected,
                const std::vector<std::string>& rows, SharedBlock* b) {
  // The spans point into the strings of rows without copying them, so rows must stay unchanged
  // until the write is done.
  std::vector<TextSpan> spans;
  for (const std::string& r : rows) spans.push_back(TextSpan{r.data(), static_cast<uint32_t>(r.size())});
  const int32_t n = static_cast<int32_t>(spans.size());
  // The block goes back through b and stays open; the caller closes it after the paint message,
  // which also frees the name for a fresh block.
  ASSERT_TRUE(d.shared_create(name, rows_buffer_size(spans.data(), n), b));
  ASSERT_TRUE(rows_buffer_write(b->base, b->size, selected, spans.data(), n));
}

TEST(SimApp, PopupsShowWhatTheBuffersHold) {
  SimDesktop d;
  HookData shared{};
  // Where the library placed what it paints.
  shared.comp_placement = CompPlacement{0, kSideBelow, 200, 313, 50, 23};
  shared.cand_placement = CandPlacement{200, 336, 60, 36, kSideRight};
  // 28 by 13 is "HELP" at 7 pixels a character. Only the second tip gets a place, matching the row
  // that has text below.
  shared.tip_placement[1] = TipPlacement{260, 349, 28, 13};
  FakeApp app(d, shared);

  d.send_message(kMainWindow, WM_COMP_PAINT, 0, 0);  // no buffer: nothing drawn
  EXPECT_EQ(app.comp_paint_failures, 1);
  EXPECT_FALSE(app.state.comp.visible);

  SharedBlock b;
  const TextSpan typed{"he", 2}, rest{"llo", 3};
  ASSERT_TRUE(d.shared_create(kCompBufferName, comp_buffer_size(2, true, 5), &b));
  ASSERT_TRUE(comp_buffer_write(b.base, b.size, typed, &rest));
  d.send_message(kMainWindow, WM_COMP_PAINT, 0, 0);
  // The block can go once send_message returns; the checks that follow read the application's own
  // state, not the buffer.
  d.shared_close(&b);
  EXPECT_TRUE(app.state.comp.visible);
  EXPECT_EQ(app.state.comp.typed, "he");
  EXPECT_EQ(app.state.comp.rest, "llo");

  write_rows(d, kCandBufferName, 1, {"1:hello", "2:help"}, &b);
  d.send_message(kMainWindow, WM_CAND_PAINT, 0, 0);
  d.shared_close(&b);
  EXPECT_TRUE(app.state.cand.visible);
  EXPECT_EQ(app.state.cand.rows, (std::vector<std::string>{"1:hello", "2:help"}));
  EXPECT_EQ(app.state.cand.selected, 1);

  // An empty row leaves its tip hidden but keeps its index, so selected 1 still means the second
  // tip.
  write_rows(d, kTipBufferName, 1, {"", "HELP"}, &b);
  d.send_message(kMainWindow, WM_CANDTIP_PAINT, 0, 0);
  d.shared_close(&b);
  EXPECT_FALSE(app.state.tips[0].visible);
  EXPECT_TRUE(app.state.tips[1].visible);
  EXPECT_TRUE(app.state.tips[1].highlighted);
  EXPECT_EQ(app.state.tips[1].text, "HELP");
  EXPECT_EQ(d.shared_names(), 0);  // the application let go of every block
  // The rectangle may be absent, so this is asserted before it is dereferenced.
  ASSERT_TRUE(d.rect_of(kFirstTipPopup + 1));
  EXPECT_EQ(260 + 28, d.rect_of(kFirstTipPopup + 1)->right) << "each popup where its paint says";

  d.send_message(kCompPopup, WM_COMP_HIDE, 0, 0);  // not the main window: not handled
  EXPECT_TRUE(app.state.comp.visible);
  d.send_message(kMainWindow, WM_COMP_HIDE, 0, 0);
  d.send_message(kMainWindow, WM_CANDTIP_HIDE, 0, 0);
  EXPECT_FALSE(app.state.comp.visible);
  EXPECT_FALSE(app.state.tips[1].visible);
  // Seven messages were sent but six are logged: the paint that found no buffer counts, the hide
  // sent to the popup does not.
  EXPECT_EQ(app.log, (std::vector<std::string>{"COMP_PAINT", "COMP_PAINT", "CAND_PAINT",
                                               "CANDTIP_PAINT", "COMP_HIDE", "CANDTIP_HIDE"}));
}

TEST(SimApp, TitleFollowsTheChooseKeys) {
  SimDesktop d;
  HookData shared{};
  FakeApp app(d, shared);
  // The index counts from zero and the title from one, so 2 of 12 shows as 3/12.
  d.send_message(kMainWindow, WM_CAND_INDEX, 2, 12);
  EXPECT_EQ(app.state.cand.title, " *Ctrl+1...9* 3/12");
  // The setting is changed after the application was built, so the title must follow the shared
  // record as it stands at each message.
  shared.config.choose_by_function_keys = 1;
  d.send_message(kMainWindow, WM_CAND_INDEX, 0, 1);
  EXPECT_EQ(app.state.cand.title, "*F1...F9* 1/1");
}

TEST(SimWorldSetup, LoadsTheLibraryOrLeavesTheKeysRaw) {
  {
    WorldOptions o;
    o.tmp_words = {"alpha", "beta"};
    o.db_list = {{{"k1", "v1"}}, {{"x", "y"}, {"z", "w"}}};
    SimWorld w(o);
    ASSERT_TRUE(w.start());
    EXPECT_TRUE(w.desktop.hooked());
    EXPECT_TRUE(w.desktop.hook_installed());
    EXPECT_EQ(SimWorld::dict_keys(w.tmp_db_path()), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(SimWorld::dict_keys(w.db_path(1)), (std::vector<std::string>{"x", "z"}));
    // The configured paths are joined by a comma, in the order of db_list.
    EXPECT_EQ(std::string(w.shared.config.db_list), w.db_path(0) + "," + w.db_path(1));
    EXPECT_EQ(w.shared.config.word_elements['q'], 1);
    EXPECT_EQ(w.shared.config.word_elements['-'], 0);

    // The application's toggle goes through the shared record.
    w.desktop.send_message(kMainWindow, kWmCommand, ID_ENABLED, 0);
    EXPECT_EQ(w.shared.config.ime_enabled, 0);
    EXPECT_EQ(w.app.log, (std::vector<std::string>{"ID_ENABLED"}));
    // With completion switched off the hook is still in place, and the typing must come through
    // unchanged.
    w.desktop.type("be ");
    EXPECT_EQ(w.desktop.editor_text, "be ");
  }
  {
    WorldOptions o;
    // Without the temporary dictionary start fails and no hook is set, so keys go straight to the
    // editor and hook_calls stays 0.
    o.tmp_db = TmpDbSetup::missing_file;
    SimWorld w(o);
    EXPECT_FALSE(w.start());
    w.desktop.type("ab");
    EXPECT_EQ(w.desktop.editor_text, "ab");
    EXPECT_EQ(w.desktop.hook_calls, 0);
  }
}

}  // namespace
}  // namespace wordlark::sim
