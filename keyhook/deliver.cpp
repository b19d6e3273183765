#include "keyhook/deliver.h"

#include <cstring>

#include "common/ascii.h"

namespace wordlark {

static_assert(kShiftEntry == 0 && kLShiftEntry == 1 && kControlEntry == 3 &&
              kLControlEntry == 4 && kMenuEntry == 6);
const uint8_t kModifierEntries[9] = {vk::kShift,   vk::kLShift,   vk::kRShift,
                                     vk::kControl, vk::kLControl, vk::kRControl,
                                     vk::kMenu,    vk::kLMenu,    vk::kRMenu};

void take_modifiers(const uint8_t state[256], uint8_t out[9]) {
  for (int i = 0; i < 9; ++i) out[i] = state[kModifierEntries[i]];
}

bool pastes(uint8_t vk, const uint8_t modifiers[9]) {
  const bool shift = modifiers[kShiftEntry] & 0x80, ctrl = modifiers[kControlEntry] & 0x80,
             alt = modifiers[kMenuEntry] & 0x80;
  if (alt) return false;
  return (vk == 'V' && ctrl) || (vk == vk::kInsert && shift && !ctrl);
}

namespace {

// The thread's state shows these modifier entries.
void show_modifiers(Desktop& desktop, DeliveryState& delivery, const uint8_t mods[9]) {
  uint8_t state[256];
  if (!desktop.get_keyboard_state(state)) return;
  for (int i = 0; i < 9; ++i)
    state[kModifierEntries[i]] = static_cast<uint8_t>((state[kModifierEntries[i]] & 0x7F) | (mods[i] & 0x80));
  if (desktop.set_keyboard_state(state)) delivery.modifiers_shown = true;
}

bool is_rich_edit(Desktop& desktop) {
  char cls[64] = {};
  if (!desktop.focus_class(cls, sizeof cls)) return false;
  cls[sizeof cls - 1] = '\0';
  const char stem[] = "richedit";
  for (size_t i = 0; i + 1 < sizeof stem; ++i) {
    if (ascii_lower(cls[i]) != stem[i]) return false;
  }
  return true;
}

// Where a modifier key stands among kModifierEntries; -1 for another key.
int modifier_entry(uint32_t vk) {
  for (int i = 0; i < 9; ++i)
    if (kModifierEntries[i] == vk) return i;
  return -1;
}

// A mark no key on its way carries, after the last one given; false when
// every mark is on its way.
bool take_mark(DeliveryState& delivery, uint8_t* mark) {
  for (uint32_t i = 0; i < kMarks; ++i) {
    const uint32_t m = (delivery.next_mark + i) % kMarks;
    if (delivery.in_flight.per_mark[m] != 0) continue;
    delivery.next_mark = static_cast<uint8_t>((m + 1) % kMarks);
    *mark = static_cast<uint8_t>(kMarkBit | m);
    return true;
  }
  return false;
}

void send_marked(Desktop& desktop, DeliveryState& delivery, uint8_t vk, uint8_t mark, uint32_t flags) {
  KeysInFlight& f = delivery.in_flight;
  const uint32_t m = mark & 0x7Fu;
  // Never more than two keys a mark: the ring has room.
  if (m < kMarks && f.count < sizeof f.ring && f.per_mark[m] < 2) {
    f.ring[(f.first + f.count) % sizeof f.ring] = static_cast<uint8_t>(m);
    ++f.count;
    ++f.per_mark[m];
  }
  desktop.send_key(vk, mark, flags);
}

// A key of ours came back: it, and every key sent before it that has not
// (those went elsewhere), are on their way no more.
void key_came_back(DeliveryState& delivery, uint8_t mark) {
  KeysInFlight& f = delivery.in_flight;
  const uint32_t m = mark & 0x7Fu;
  if (m >= kMarks || f.per_mark[m] == 0) return;
  while (f.count > 0) {
    const uint8_t front = f.ring[f.first];
    f.first = (f.first + 1) % sizeof f.ring;
    --f.count;
    --f.per_mark[front];
    if (front == m) return;
  }
}

bool mark_free(const DeliveryState& delivery) {
  for (uint8_t n : delivery.in_flight.per_mark)
    if (n == 0) return true;
  return false;
}

// For the paste key alone, the thread's keyboard state shows exactly the
// paste's modifier: whatever the user holds at that moment (Ctrl from
// Ctrl+2, Shift for a capital) would make it another command.
void show_paste_modifiers(Desktop& desktop, DeliveryState& delivery, bool ctrl_v) {
  uint8_t mods[9] = {};
  mods[ctrl_v ? kControlEntry : kShiftEntry] = mods[ctrl_v ? kLControlEntry : kLShiftEntry] = 0x80;
  show_modifiers(desktop, delivery, mods);
}


// A paste's key has come: its text goes on the clipboard now. When the
// clipboard cannot be had, the text is handed over as typed characters
// and the key goes no further. True when the key must be swallowed.
bool paste_key_pressed(Desktop& desktop, DeliveryState& delivery, DeliveryEntry& paste) {
  paste.arrived = true;
  const uint32_t n = static_cast<uint32_t>(paste.text.size());
  if (desktop.clipboard_offer(paste.text.data(), n)) {
    show_paste_modifiers(desktop, delivery, paste.ctrl_v);
    return false;
  }
  paste.typed = true;
  if (!desktop.send_chars(paste.text.data(), n)) desktop.beep();
  return true;
}

}  // namespace

TextSent type_text_now(Desktop& desktop, const char* text, uint32_t length) {
  return desktop.send_chars(text, length) ? TextSent::typed : TextSent::nowhere;
}

TextSent deliver_text(Desktop& desktop, DeliveryState& delivery, const char* text, uint32_t length,
                      int32_t use_ctrl_v) {
  if (length == 0) return TextSent::empty;
  const bool ctrl_v = use_ctrl_v != 0 || is_rich_edit(desktop);
  if (!delivery.queue.empty()) {
    DeliveryEntry& last = delivery.queue.back();
    const bool joinable = last.paste && !last.arrived && !last.sealed && last.ctrl_v == ctrl_v;
    if (joinable && (last.text.size() + length <= kMaxPasteBytes || !mark_free(delivery))) {
      last.text.append(text, length);
      return TextSent::joined;
    }
  }
  DeliveryEntry paste{};
  if (!take_mark(delivery, &paste.mark)) {
    deliver_queue_now(desktop, delivery);
    return type_text_now(desktop, text, length);
  }
  paste.paste = true;
  paste.text.assign(text, length);
  paste.ctrl_v = ctrl_v;
  paste.vk = ctrl_v ? 'V' : vk::kInsert;
  paste.flags = ctrl_v ? 0 : kKeyExtended;
  delivery.queue.push_back(paste);
  send_marked(desktop, delivery, paste.vk, paste.mark, paste.flags);
  send_marked(desktop, delivery, paste.vk, paste.mark, paste.flags | kKeyUp);
  return TextSent::queued;
}

void seal_queue(DeliveryState& delivery) {
  for (DeliveryEntry& o : delivery.queue) o.sealed = true;
}

void mend_modifiers(Desktop& desktop, DeliveryState& delivery, uint8_t keyboard[256]) {
  if (!delivery.stale_modifier_came) return;
  delivery.stale_modifier_came = false;
  for (int i = 0; i < 9; ++i) {
    uint8_t& entry = keyboard[kModifierEntries[i]];
    entry = static_cast<uint8_t>((entry & 0x7F) | (delivery.user_modifiers[i] & 0x80));
  }
  const bool shown = delivery.modifiers_shown;
  show_modifiers(desktop, delivery, delivery.user_modifiers);
  delivery.modifiers_shown = shown;
}

void show_user_modifiers(Desktop& desktop, DeliveryState& delivery) {
  if (!delivery.modifiers_shown) return;
  show_modifiers(desktop, delivery, delivery.user_modifiers);
  delivery.modifiers_shown = false;
}

bool resend_key(Desktop& desktop, DeliveryState& delivery, const KeyEvent& key) {
  if (key.vk > 0xFF) return false;
  DeliveryEntry k{};
  if (!take_mark(delivery, &k.mark)) {
    deliver_queue_now(desktop, delivery);
    return false;
  }
  k.vk = static_cast<uint8_t>(key.vk);
  k.flags = (key.up ? kKeyUp : 0) | (key.extended ? kKeyExtended : 0);
  std::memcpy(k.modifiers, delivery.user_modifiers, sizeof k.modifiers);
  delivery.queue.push_back(k);
  send_marked(desktop, delivery, k.vk, k.mark, k.flags);
  return true;
}

bool own_key_arrives(Desktop& desktop, DeliveryState& delivery, const KeyEvent& key) {
  key_came_back(delivery, key.mark());
  size_t at = 0;
  while (at < delivery.queue.size() && delivery.queue[at].mark != key.mark()) ++at;
  // Not this program's (its own queue went elsewhere, or it is done with):
  // a bare Insert or V must not reach the application.
  if (at == delivery.queue.size()) {
    // Its entry went in already (deliver_queue_now), but taking the key
    // moves the thread's state, after the hook: a modifier that now seems
    // pressed or released against the user's keyboard is put right by a
    // key of the other way, and meanwhile at the user's next key.
    if (is_modifier_key(key.vk)) {
      delivery.stale_modifier_came = true;
      const int at_entry = modifier_entry(key.vk);
      const bool held = at_entry >= 0 && (delivery.user_modifiers[at_entry] & 0x80) != 0;
      if (at_entry >= 0 && held == key.up)
        desktop.send_key(static_cast<uint8_t>(key.vk), kMendMark,
                         (held ? 0 : kKeyUp) | (key.extended ? kKeyExtended : 0));
    }
    return true;
  }

  // What was queued before it went to another program's hook (the focus
  // moved) and is lost there: its text comes here, ahead of this key.
  std::string lost;
  for (size_t i = 0; i < at; ++i)
    if (delivery.queue[i].paste && !delivery.queue[i].arrived) lost += delivery.queue[i].text;
  if (at > 0) show_user_modifiers(desktop, delivery);
  delivery.queue.erase(delivery.queue.begin(), delivery.queue.begin() + static_cast<std::ptrdiff_t>(at));
  DeliveryEntry& entry = delivery.queue.front();

  if (!entry.paste) {
    if (!lost.empty() && !desktop.send_chars(lost.data(), static_cast<uint32_t>(lost.size())))
      desktop.beep();
    // It takes effect with the modifiers the user held when typing it.
    show_modifiers(desktop, delivery, entry.modifiers);
    // The texts lent before it have been read by now: a paste of the
    // user's must find the user's clipboard.
    if (!key.up && pastes(key.vk, entry.modifiers)) desktop.clipboard_users_paste();
    delivery.queue.pop_front();
    return false;
  }
  if (!key.up) {
    if (entry.arrived) return true;  // a repeat of the paste key
    entry.text.insert(0, lost);
    return paste_key_pressed(desktop, delivery, entry);
  }
  // The release: the application has taken the text by now.
  bool swallow = entry.typed;
  if (!entry.arrived) {
    // Its press never came: the text goes in here.
    lost += entry.text;
    if (!desktop.send_chars(lost.data(), static_cast<uint32_t>(lost.size()))) desktop.beep();
    swallow = true;
  }
  show_user_modifiers(desktop, delivery);
  delivery.queue.pop_front();
  return swallow;
}

void deliver_queue_now(Desktop& desktop, DeliveryState& delivery) {
  if (delivery.queue.empty()) return;
  std::string text;
  const auto flush_text = [&] {
    if (!text.empty() && !desktop.send_chars(text.data(), static_cast<uint32_t>(text.size())))
      desktop.beep();
    text.clear();
  };
  for (const DeliveryEntry& o : delivery.queue) {
    if (o.paste) {
      // A paste whose key came has been taken already.
      if (!o.arrived) text += o.text;
      continue;
    }
    flush_text();
    desktop.send_key_now(o.vk, o.flags, o.modifiers);
  }
  flush_text();
  delivery.queue.clear();
  show_user_modifiers(desktop, delivery);
}

}  // namespace wordlark
