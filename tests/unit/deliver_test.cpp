#include "keyhook/deliver.h"

#include <gtest/gtest.h>

#include "sim/sim_desktop.h"

namespace wordlark {
namespace {

using sim::SentKey;
using sim::SimDesktop;

std::string keys_text(const std::vector<SentKey>& keys) {
  std::string s;
  for (const SentKey& k : keys) {
    if (!s.empty()) s += ' ';
    const char* name = k.vk == vk::kShift ? "Shift" : k.vk == vk::kControl ? "Ctrl"
                       : k.vk == vk::kInsert ? "Insert" : k.vk == 'V' ? "V" : "?";
    s += name;
    s += (k.flags & kKeyUp) ? "-up" : "-down";
    if (k.flags & kKeyExtended) s += "(ext)";
  }
  return s;
}

TEST(DeliverText, SendsThePasteKeysForEachHeldModifier) {
  struct Case {
    const char* name;
    std::vector<uint8_t> held;
    int32_t use_ctrl_v;
    const char* keys;
  } cases[] = {
      {"Shift+Insert, nothing held", {}, 0,
       "Shift-down Insert-down(ext) Insert-up(ext) Shift-up"},
      {"Shift+Insert after Ctrl+3", {vk::kControl, vk::kLControl}, 0,
       "Ctrl-up Shift-down Insert-down(ext) Insert-up(ext) Shift-up"},
      {"Shift+Insert, left Shift held", {vk::kShift, vk::kLShift}, 0,
       "Shift-down Insert-down(ext) Insert-up(ext)"},
      {"Shift+Insert, right Shift held", {vk::kShift, vk::kRShift}, 0,
       "Shift-down Insert-down(ext) Insert-up(ext) Shift-up"},
      {"Ctrl+V, nothing held", {}, 1, "Ctrl-down V-down V-up Ctrl-up"},
      {"Ctrl+V, Ctrl held", {vk::kControl, vk::kLControl}, 1, "Ctrl-down V-down V-up Ctrl-up"},
      {"Ctrl+V, Shift held", {vk::kShift, vk::kLShift}, 1,
       "Shift-up Ctrl-down V-down V-up Ctrl-up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimDesktop d;  // no hook: the sent keys only reach the editor
    for (uint8_t k : c.held) d.set_key_state(k, 0x80);
    DeliveryState state{};
    EXPECT_EQ(1, deliver_text(d, state, "hello", 5, c.use_ctrl_v));
    EXPECT_EQ(c.keys, keys_text(d.sent_keys));
    EXPECT_EQ(std::string("hello\0", 6), d.clipboard) << "the text and its zero byte";
  }
}

TEST(DeliverText, HeldCtrlIsReleasedForThePasteAndPutBackAfterwards) {
  SimDesktop d;
  d.set_key_state(vk::kControl, 0x80);
  d.set_key_state(vk::kRControl, 0x80);
  DeliveryState state{};
  deliver_text(d, state, "x", 1, 0);
  ASSERT_EQ(2u, d.state_sets.size());
  EXPECT_EQ(0, d.state_sets[0][vk::kControl]) << "Ctrl shows released while pasting";
  EXPECT_EQ(0, d.state_sets[0][vk::kRControl]);
  EXPECT_EQ(0x80, d.state_sets[1][vk::kControl]) << "and down again when it returns";
  EXPECT_EQ(0x80, d.state_sets[1][vk::kRControl]);
  EXPECT_FALSE(state.ctrl_suspended);
}

TEST(DeliverText, ReplacesWhatTheClipboardHeld) {
  SimDesktop d;
  d.set_clipboard("old content");
  DeliveryState state{};
  deliver_text(d, state, "new", 3, 0);
  d.pump();
  EXPECT_EQ("new", d.clipboard_text());
  EXPECT_EQ("new", d.editor_text) << "the editor pasted it";
}

}  // namespace
}  // namespace wordlark
