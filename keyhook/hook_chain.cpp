#include "keyhook/hook_chain.h"

#include "keyhook/hook_proc.h"
#include "keyhook/key_event.h"

namespace wordlark {
namespace {

// The keystroke's questions last as long as its answer is being made.
class KeystrokeScope {
 public:
  explicit KeystrokeScope(CaretQuestions& q) : q_(q) { q_.keystroke_begins(); }
  ~KeystrokeScope() { q_.keystroke_ends(); }
  KeystrokeScope(const KeystrokeScope&) = delete;
  KeystrokeScope& operator=(const KeystrokeScope&) = delete;

 private:
  CaretQuestions& q_;
};

KeyAnswer answer_in_scope(HookProcess& p, const KeyEvent& key) {
  const KeystrokeScope scope(*p.desktop);
  return answer_key(p, key);
}

}  // namespace

intptr_t keyboard_hook(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam) noexcept {
  // Hooks on their way out: their handles may be gone, the chain is not called.
  if (p.shared->hooks_on == 0) return 0;
  // Only a keystroke being taken from the queue (HC_ACTION) is handled: the
  // system also shows the hook keystrokes a program merely peeks at
  // (HC_NOREMOVE), which come again when taken, and handling both would
  // type, paste or learn twice.
  if (code == 0 && answer_in_scope(p, decode_key(wparam, lparam)) == KeyAnswer::consume)
    return 1;
  return p.desktop->call_next_hook(code, wparam, lparam);
}

}  // namespace wordlark
