#include "keyhook/deliver.h"

#include <cstring>

namespace wordlark {

const uint8_t kModifierEntries[9] = {vk::kShift,   vk::kLShift,   vk::kRShift,
                                     vk::kControl, vk::kLControl, vk::kRControl,
                                     vk::kMenu,    vk::kLMenu,    vk::kRMenu};

void take_modifiers(const uint8_t state[256], uint8_t out[9]) {
  for (int i = 0; i < 9; ++i) out[i] = state[kModifierEntries[i]];
}

bool pastes(uint8_t vk, const uint8_t modifiers[9]) {
  const bool shift = modifiers[0] & 0x80, ctrl = modifiers[3] & 0x80, alt = modifiers[6] & 0x80;
  if (alt) return false;
  return (vk == 'V' && ctrl) || (vk == vk::kInsert && shift && !ctrl);
}

namespace {

// The thread's state shows these modifier entries.
void show_modifiers(Desktop& desktop, DeliveryState& s, const uint8_t mods[9]) {
  uint8_t state[256];
  if (!desktop.get_keyboard_state(state)) return;
  for (int i = 0; i < 9; ++i)
    state[kModifierEntries[i]] = static_cast<uint8_t>((state[kModifierEntries[i]] & 0x7F) | (mods[i] & 0x80));
  if (desktop.set_keyboard_state(state)) s.modifiers_shown = true;
}

bool is_rich_edit(Desktop& desktop) {
  char cls[64] = {};
  if (!desktop.focus_class(cls, sizeof cls)) return false;
  cls[sizeof cls - 1] = '\0';
  const char stem[] = "richedit";
  for (size_t i = 0; i + 1 < sizeof stem; ++i) {
    const char c = cls[i] >= 'A' && cls[i] <= 'Z' ? static_cast<char>(cls[i] - 'A' + 'a') : cls[i];
    if (c != stem[i]) return false;
  }
  return true;
}

uint8_t take_mark(DeliveryState& s) {
  const uint8_t mark = static_cast<uint8_t>(kMarkBit | (s.next_mark & 0x7F));
  s.next_mark = static_cast<uint8_t>((s.next_mark + 1) & 0x7F);
  return mark;
}

// For the paste key alone, the thread's keyboard state shows exactly the
// paste's modifier: whatever the user holds at that moment (Ctrl from
// Ctrl+2, Shift for a capital) would make it another command.
void show_paste_modifiers(Desktop& desktop, DeliveryState& s, bool ctrl_v) {
  uint8_t mods[9] = {};
  mods[ctrl_v ? 3 : 0] = mods[ctrl_v ? 4 : 1] = 0x80;
  show_modifiers(desktop, s, mods);
}


// A paste's key has come: its text goes on the clipboard now. When the
// clipboard cannot be had, the text is handed over as typed characters
// and the key goes no further. True when the key must be swallowed.
bool paste_key_pressed(Desktop& desktop, DeliveryState& s, Outgoing& paste) {
  paste.arrived = true;
  const uint32_t n = static_cast<uint32_t>(paste.text.size());
  if (desktop.clipboard_offer(paste.text.data(), n)) {
    show_paste_modifiers(desktop, s, paste.ctrl_v);
    return false;
  }
  paste.typed = true;
  if (!desktop.send_chars(paste.text.data(), n)) desktop.beep();
  return true;
}

}  // namespace

int deliver_text(Desktop& desktop, DeliveryState& s, const char* text, uint32_t length,
                 int32_t use_ctrl_v) {
  if (length == 0) return 1;
  if (s.direct) return desktop.send_chars(text, length) ? 1 : 0;
  const bool ctrl_v = use_ctrl_v != 0 || is_rich_edit(desktop);
  if (!s.queue.empty()) {
    Outgoing& last = s.queue.back();
    const bool joinable = last.paste && !last.arrived && !last.sealed && last.ctrl_v == ctrl_v;
    if (joinable && (last.text.size() + length <= kMaxPasteBytes || s.queue.size() >= kMaxQueued)) {
      last.text.append(text, length);
      return 1;
    }
    if (s.queue.size() >= kMaxQueued) return desktop.type_chars(text, length) ? 1 : 0;
  }
  Outgoing paste{};
  paste.paste = true;
  paste.text.assign(text, length);
  paste.ctrl_v = ctrl_v;
  paste.vk = ctrl_v ? 'V' : vk::kInsert;
  paste.flags = ctrl_v ? 0 : kKeyExtended;
  paste.mark = take_mark(s);
  s.queue.push_back(paste);
  desktop.send_key(paste.vk, paste.mark, paste.flags);
  desktop.send_key(paste.vk, paste.mark, paste.flags | kKeyUp);
  return 1;
}

void seal_queue(DeliveryState& s) {
  for (Outgoing& o : s.queue) o.sealed = true;
}

void show_user_modifiers(Desktop& desktop, DeliveryState& s) {
  if (!s.modifiers_shown) return;
  show_modifiers(desktop, s, s.user_modifiers);
  s.modifiers_shown = false;
}

bool resend_key(Desktop& desktop, DeliveryState& s, const KeyEvent& key) {
  if (s.queue.size() >= kMaxQueued || key.vk > 0xFF) return false;
  Outgoing k{};
  k.vk = static_cast<uint8_t>(key.vk);
  k.flags = (key.up ? kKeyUp : 0) | (key.extended ? kKeyExtended : 0);
  k.mark = take_mark(s);
  std::memcpy(k.modifiers, s.user_modifiers, sizeof k.modifiers);
  s.queue.push_back(k);
  desktop.send_key(k.vk, k.mark, k.flags);
  return true;
}

bool own_key_arrives(Desktop& desktop, DeliveryState& s, const KeyEvent& key) {
  size_t at = 0;
  while (at < s.queue.size() && s.queue[at].mark != key.mark()) ++at;
  // Not this program's (its own queue went elsewhere, or it is done with):
  // a bare Insert or V must not reach the application.
  if (at == s.queue.size()) return true;

  // What was queued before it went to another program's hook (the focus
  // moved) and is lost there: its text comes here, ahead of this key.
  std::string lost;
  for (size_t i = 0; i < at; ++i)
    if (s.queue[i].paste && !s.queue[i].arrived) lost += s.queue[i].text;
  if (at > 0) show_user_modifiers(desktop, s);
  s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(at));
  Outgoing& entry = s.queue.front();

  if (!entry.paste) {
    if (!lost.empty() && !desktop.send_chars(lost.data(), static_cast<uint32_t>(lost.size())))
      desktop.beep();
    // It takes effect with the modifiers the user held when typing it.
    show_modifiers(desktop, s, entry.modifiers);
    // The texts lent before it have been read by now: a paste of the
    // user's must find the user's clipboard.
    if (!key.up && pastes(key.vk, entry.modifiers)) desktop.clipboard_users_paste();
    s.queue.pop_front();
    return false;
  }
  if (!key.up) {
    if (entry.arrived) return true;  // a repeat of the paste key
    entry.text.insert(0, lost);
    return paste_key_pressed(desktop, s, entry);
  }
  // The release: the application has taken the text by now.
  bool swallow = entry.typed;
  if (!entry.arrived) {
    // Its press never came: the text goes in here.
    lost += entry.text;
    if (!desktop.send_chars(lost.data(), static_cast<uint32_t>(lost.size()))) desktop.beep();
    swallow = true;
  }
  show_user_modifiers(desktop, s);
  s.queue.pop_front();
  return swallow;
}

void deliver_queue_now(Desktop& desktop, DeliveryState& s) {
  if (s.queue.empty()) return;
  std::string text;
  const auto flush_text = [&] {
    if (!text.empty() && !desktop.send_chars(text.data(), static_cast<uint32_t>(text.size())))
      desktop.beep();
    text.clear();
  };
  for (const Outgoing& o : s.queue) {
    if (o.paste) {
      // A paste whose key came has been taken already.
      if (!o.arrived) text += o.text;
      continue;
    }
    flush_text();
    desktop.send_key_now(o.vk, o.flags, o.modifiers);
  }
  flush_text();
  s.queue.clear();
  show_user_modifiers(desktop, s);
}

}  // namespace wordlark
