// Delivering text to the target application, and keeping everything the
// user types in order behind it.
//
// Every paste and every key that must follow one waits in one queue, in
// the order the user typed. Each goes out as keys marked with a scan code
// of their own (key_event.h), which come back through the hook of the
// program taking them, behind whatever was typed before: a paste's text
// goes on the clipboard only when its own paste key arrives, and the
// thread's keyboard state shows the paste's modifier for that one key, so
// no modifier key is ever sent. The application lends the clipboard for
// the text and gives the user's back once the text was read. While the queue is not empty, keys that
// would reach the application are queued behind it instead.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "keyhook/desktop.h"
#include "keyhook/key_event.h"

namespace wordlark {

// One entry of the delivery queue: a paste, or a key of the user's sent
// again behind one.
struct DeliveryEntry {
  bool paste;        // else a key of the user's, sent again
  std::string text;  // a paste's text
  uint8_t vk;
  uint32_t flags;    // a key's kKeyUp / kKeyExtended
  uint8_t mark;
  bool ctrl_v;       // the paste key is Ctrl+V, else Shift+Insert
  bool arrived;      // a paste whose key press has come through
  bool typed;        // a paste that went out as typed characters instead
  bool sealed;       // takes no more text: its keys may have gone elsewhere
  uint8_t modifiers[9];  // a key's: the user's modifiers when it was typed
};

// The scan codes with kMarkBit set that mark entries of the queue; the
// last one marks the keys that put a modifier right (own_key_arrives).
constexpr uint32_t kMarks = 127;
constexpr uint8_t kMendMark = kMarkBit | 127;

// Our keys on their way, each as its mark, in the order sent. A mark is
// given again only when no key carrying it is still on its way: one that
// came back to a later entry would be taken for that entry. A key is done
// with when it comes back here, or when one sent after it does (it went
// to another program). At most two keys carry a mark (a paste's press and
// release), so the ring never holds more than twice the marks.
struct KeysInFlight {
  uint8_t ring[2 * kMarks];
  uint32_t first;
  uint32_t count;
  uint8_t per_mark[kMarks];
};

struct DeliveryState {
  std::deque<DeliveryEntry> queue;
  uint8_t next_mark;
  KeysInFlight in_flight;
  // The modifier entries of the user's keyboard as of the last key typed
  // (the hook keeps them). While keys of ours go out, the thread's state
  // shows each one's own modifiers instead (modifiers_shown): the state
  // follows the user's keys as they are typed, not as they are sent again.
  uint8_t user_modifiers[9];
  bool modifiers_shown;
  // A modifier key of ours came after its entry had gone in: the thread's
  // state shows it pressed or released, the user's keyboard does not.
  bool stale_modifier_came;
};

// The entries VK_SHIFT, VK_LSHIFT, VK_RSHIFT, then Ctrl's and Alt's.
extern const uint8_t kModifierEntries[9];
// Where each modifier's generic entry, and its left key's, stands in that order.
constexpr int kShiftEntry = 0, kLShiftEntry = 1, kControlEntry = 3, kLControlEntry = 4,
              kMenuEntry = 6;
// Copies the modifier entries of a keyboard state.
void take_modifiers(const uint8_t state[256], uint8_t out[9]);
// The thread's state shows the user's own modifiers again.
void show_user_modifiers(Desktop& desktop, DeliveryState& state);
// Before a key of the user's: the keyboard state read from the thread,
// and the thread's own, get the user's modifiers back if a key of ours
// that came late moved them.
void mend_modifiers(Desktop& desktop, DeliveryState& state, uint8_t keyboard[256]);

// A paste takes no more text past this, unless no mark is free for another.
constexpr size_t kMaxPasteBytes = 64 * 1024;

inline bool delivery_busy(const DeliveryState& delivery) { return !delivery.queue.empty(); }

// A key press that pastes in most programs (Ctrl+V, Ctrl+Shift+V,
// Shift+Insert), with the user's modifier entries as take_modifiers gives.
bool pastes(uint8_t vk, const uint8_t modifiers[9]);

// Queues the text as one paste: Ctrl+V when use_ctrl_v is not 0 or the
// focused control is a rich edit (which ignores Shift+Insert), else
// Shift+Insert. Text queued behind a paste whose key has not come yet
// joins it. With every mark on its way (an application far behind the
// typist), what is queued goes in at once and the text after it.
enum class TextSent : uint8_t {
  empty,    // nothing to send
  queued,   // a paste of its own, behind what is on its way
  joined,   // added to the paste queued before it, whose key has not come
  typed,    // handed to the focused window as characters, at once
  nowhere,  // no window to type it in, and nothing queued to join
};
inline bool went_out(TextSent r) { return r != TextSent::nowhere; }
TextSent deliver_text(Desktop& desktop, DeliveryState& state, const char* text, uint32_t length,
                 int32_t use_ctrl_v);

// The text handed to the focused window at once, as characters sent to it
// while its thread waits on the hook, ahead of the key being handled: for
// a program whose keyboard state and clipboard timing cannot be reached
// from the hook's thread. Nothing then waits.
TextSent type_text_now(Desktop& desktop, const char* text, uint32_t length);

// The user went to another program and back: what is queued may have
// lost its keys there, so nothing more joins it; the next paste's keys,
// coming back, bring its text in (own_key_arrives).
void seal_queue(DeliveryState& state);

// Queues a key of the user's behind what is on its way. False when no
// mark is free: what is queued has then gone in at once, and the key goes
// on as it is.
bool resend_key(Desktop& desktop, DeliveryState& state, const KeyEvent& key);

// One of the library's own keys has come through this program's hook.
// True when it must be swallowed; false when it goes on to the
// application. Entries queued before it whose keys went elsewhere are
// given up to this program here, ahead of it.
bool own_key_arrives(Desktop& desktop, DeliveryState& state, const KeyEvent& key);

// Something is about to move the caret that cannot wait behind the queue
// (a mouse click): everything on its way goes in now, in order, handed to
// the focused window directly; the keys that were to carry it are then
// unknown when they come, and go no further.
void deliver_queue_now(Desktop& desktop, DeliveryState& state);

}  // namespace wordlark
