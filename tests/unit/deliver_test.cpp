#include "keyhook/deliver.h"

#include <gtest/gtest.h>

#include "keyhook/key_state.h"
#include "sim/sim_desktop.h"

#include <cstring>

namespace wordlark {
namespace {

using sim::SentKey;
using sim::SimDesktop;

// A desktop whose hook knows only the library's own keys.
struct Delivery {
  SimDesktop d;
  DeliveryState state{};
  bool lose_own_keys = false;  // they reach another program's hook instead

  Delivery() {
    d.set_hook([this](int, uintptr_t vk, intptr_t lp) -> intptr_t {
      const KeyEvent k = decode_key(vk, lp);
      if (!k.own()) {
        // The user's modifiers, as the hook follows them.
        uint8_t keys[256];
        std::memcpy(keys, d.key_state(), sizeof keys);
        apply_keystroke(keys, k);
        take_modifiers(keys, state.user_modifiers);
        return 0;
      }
      if (lose_own_keys) return 1;
      return own_key_arrives(d, state, k) ? 1 : 0;
    });
  }
};

std::string keys_text(const std::vector<SentKey>& keys) {
  std::string s;
  for (const SentKey& k : keys) {
    if (!s.empty()) s += ' ';
    s += k.vk == vk::kInsert ? "Insert" : k.vk == 'V' ? "V" : std::to_string(k.vk);
    s += (k.flags & kKeyUp) ? "-up" : "-down";
    if (k.flags & kKeyExtended) s += "(ext)";
  }
  return s;
}

// No modifier key is ever sent: the paste key alone goes out, marked, and
// the thread's state shows the paste's modifier for it. Whatever the user
// holds stays as it is afterwards; nothing is left down that is not held.
TEST(DeliverText, SendsOnlyTheMarkedPasteKeyWhateverIsHeld) {
  struct Case {
    const char* name;
    std::vector<uint8_t> held;  // physically, through the paste
    int32_t use_ctrl_v;
    const char* focus;
    const char* keys;
  } cases[] = {
      {"Shift+Insert, nothing held", {}, 0, "Edit", "Insert-down(ext) Insert-up(ext)"},
      {"Shift+Insert after Ctrl+3", {vk::kLControl}, 0, "Edit", "Insert-down(ext) Insert-up(ext)"},
      {"Shift+Insert, left Shift held", {vk::kLShift}, 0, "Edit", "Insert-down(ext) Insert-up(ext)"},
      {"Shift+Insert, Alt held", {vk::kLMenu}, 0, "Edit", "Insert-down(ext) Insert-up(ext)"},
      {"Ctrl+V by the setting", {}, 1, "Edit", "V-down V-up"},
      {"Ctrl+V with Shift held", {vk::kLShift}, 1, "Edit", "V-down V-up"},
      {"Ctrl+V into a rich edit", {}, 0, "RichEdit20W", "V-down V-up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Delivery t;
    t.d.focus = c.focus;
    t.d.type_ahead = true;
    for (uint8_t k : c.held) t.d.press(k);
    t.d.user_copies("the user's");
    EXPECT_EQ(TextSent::queued, deliver_text(t.d, t.state, "hello", 5, c.use_ctrl_v));
    EXPECT_EQ(c.keys, keys_text(t.d.sent_keys));
    for (const SentKey& k : t.d.sent_keys) {
      EXPECT_GE(k.scan, kMarkBit) << "every key of ours carries a mark";
      EXPECT_EQ(t.d.sent_keys[0].scan, k.scan) << "one mark for the paste's press and release";
    }
    EXPECT_EQ("the user's", t.d.clipboard_text()) << "the text waits for its key";
    t.d.pump();
    EXPECT_EQ("hello", t.d.editor_text);
    EXPECT_EQ("the user's", t.d.clipboard_text()) << "given back once pasted";
    for (uint8_t m : {vk::kShift, vk::kControl, vk::kMenu})
      EXPECT_EQ(t.d.physically_down(m), t.d.is_down(m)) << "modifier " << int(m);
    EXPECT_FALSE(delivery_busy(t.state));
  }
}

// The user's clipboard, every format of it, comes back after a burst of
// pastes, unless another program wrote to it meanwhile.
TEST(DeliverText, GivesBackTheUsersClipboardUnlessSomeoneElseChangedIt) {
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed meanwhile" : "untouched");
    Delivery t;
    t.d.type_ahead = true;
    t.d.user_copies("IMPORTANT", {{0xC123, "picture bytes"}});
    EXPECT_EQ(TextSent::queued, deliver_text(t.d, t.state, "one ", 4, 0));
    EXPECT_EQ(TextSent::joined, deliver_text(t.d, t.state, "two", 3, 0));
    EXPECT_EQ(2u, t.d.sent_keys.size());
    t.d.set_hook([&](int, uintptr_t vk, intptr_t lp) -> intptr_t {
      const KeyEvent k = decode_key(vk, lp);
      // Between the paste and its key's release, someone copies.
      if (changed && k.up) t.d.user_copies("copied meanwhile");
      return own_key_arrives(t.d, t.state, k) ? 1 : 0;
    });
    t.d.pump();
    EXPECT_EQ("one two", t.d.editor_text);
    if (changed) {
      EXPECT_EQ("copied meanwhile", t.d.clipboard_text());
    } else {
      EXPECT_EQ("IMPORTANT", t.d.clipboard_text());
      EXPECT_EQ("picture bytes", t.d.clipboard_other[0xC123]);
    }
    EXPECT_EQ(0, t.d.saved_clipboards_held()) << "the saved copy is let go either way";
  }
}

// A paste's keys went to another program's hook (the focus moved): the
// next key of ours that comes back here brings that text in first, and a
// key of ours this program does not know is swallowed, never passed on as
// a bare Insert.
TEST(DeliverText, KeysThatWentElsewhereGiveTheirTextToTheNextThatComesBack) {
  Delivery t;
  t.d.type_ahead = true;
  deliver_text(t.d, t.state, "lost ", 5, 0);
  t.lose_own_keys = true;
  t.d.pump();
  EXPECT_EQ("", t.d.editor_text);
  t.lose_own_keys = false;
  seal_queue(t.state);  // the user is back: what follows gets keys of its own
  deliver_text(t.d, t.state, "found", 5, 0);
  t.d.pump();
  EXPECT_EQ("lost found", t.d.editor_text);
  EXPECT_FALSE(delivery_busy(t.state));

  t.d.send_key(vk::kInsert, 0xFE, kKeyExtended);
  t.d.pump();
  EXPECT_NE(0, t.d.key_events.back().result) << "an unknown key of ours goes no further";
}

// The clipboard is held by another program when the paste key comes: the
// text is handed over as typed characters, and no paste of the old
// contents happens.
TEST(DeliverText, ABusyClipboardAtThePasteKeyTypesTheText) {
  Delivery t;
  t.d.type_ahead = true;
  t.d.user_copies("old");
  deliver_text(t.d, t.state, "word ", 5, 0);
  t.d.clipboard_busy = true;
  t.d.pump();
  EXPECT_EQ("word ", t.d.editor_text);
  EXPECT_EQ("word ", t.d.typed_chars);
  EXPECT_EQ("old", t.d.clipboard_text());
}

}  // namespace
}  // namespace wordlark
