/*
 * Simulates in memory the parts of a Windows desktop that the hook library deals with: keyboard,
 * editor, clipboard, messages, monitors and shared memory. A key from press or release goes
 * through keystroke to the hook and, unless swallowed, into the editor text. Keys sent meanwhile
 * wait in a queue that drain empties through the same path before it lets late pastes and the loan
 * timer run. Notifications may wait in a queue of their own, which is delivered ahead of the next
 * sent message. Public switches make single services fail, while counters and the trace record
 * what was asked and in which order.
 */
#include "sim/sim_desktop.h"

#include "keyhook/deliver.h"

#include "common/dpi_scale.h"
#include "common/exchange_layout.h"
#include "common/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace wordlark::sim {
namespace {

// The six side codes are consecutive, left before right, in the same order as the three generic
// codes. The arithmetic in the helpers below depends on that.
bool is_modifier_side(uint8_t vk) { return vk >= vk::kLShift && vk <= vk::kRMenu; }
bool is_modifier_generic(uint8_t vk) { return vk >= vk::kShift && vk <= vk::kMenu; }

// VK_SHIFT, VK_CONTROL, VK_MENU for either side's key.
uint8_t generic_of(uint8_t side) {
  // Two side codes share one generic code: kRControl is 3 past kLShift, 3 / 2 is 1, and kShift + 1
  // is kControl.
  return static_cast<uint8_t>(vk::kShift + (side - vk::kLShift) / 2);
}
// A generic modifier stands for its left key, as keybd_event maps it.
uint8_t side_of(uint8_t vk) {
  // Menu is 2 past kShift, so it becomes kLShift + 4, the left Menu key. Other keys, side codes
  // included, come back unchanged.
  if (is_modifier_generic(vk)) return static_cast<uint8_t>(vk::kLShift + 2 * (vk - vk::kShift));
  return vk;
}
uint8_t other_side(uint8_t side) {
  // Even offsets from kLShift are left keys and odd ones right keys. The argument must be a side
  // code.
  return static_cast<uint8_t>((side - vk::kLShift) % 2 == 0 ? side + 1 : side - 1);
}

constexpr uint8_t kCapsLock = 0x14, kNumLock = 0x90, kScrollLock = 0x91;

// One key with the bytes it gives without and with Shift. The bytes are unsigned so that 0xE9
// compares as 233 where plain char is signed.
struct OemKey {
  uint8_t vk;
  unsigned char normal;
  unsigned char shifted;
};
// The US keys, and two more of a European keyboard for letters beyond
// ASCII (code page 1252): e-acute and i-diaeresis.
constexpr OemKey kOemKeys[] = {
    {0xBA, ';', ':'}, {0xBB, '=', '+'},  {0xBC, ',', '<'}, {0xBD, '-', '_'},
    {0xBE, '.', '>'}, {0xBF, '/', '?'},  {0xC0, '`', '~'}, {0xDB, '[', '{'},
    {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
    {0xE2, 0xE9, 0xC9}, {0xDF, 0xEF, 0xCF},
};
// Indexed by the digit, so ')' for 0 comes first.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// Set 1 scan codes of a US keyboard.
uint8_t scan_of(uint8_t v) {
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  static const uint8_t numpad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (v >= 'A' && v <= 'Z') return letters[v - 'A'];
  if (v >= '1' && v <= '9') return static_cast<uint8_t>(0x02 + (v - '1'));
  // Zero lies to the right of 9 on the keyboard, so it takes the code after 9's 0x0A and not the
  // one before 1's 0x02.
  if (v == '0') return 0x0B;
  if (v >= 0x60 && v <= 0x69) return numpad[v - 0x60];
  if (v >= vk::kF1 && v <= vk::kF10) return static_cast<uint8_t>(0x3B + (v - vk::kF1));
  switch (v) {
    case vk::kEscape: return 0x01;
    case vk::kBack: return 0x0E;
    case vk::kTab: return 0x0F;
    case vk::kReturn: return 0x1C;
    case vk::kSpace: return 0x39;
    case vk::kShift: case vk::kLShift: return 0x2A;
    case vk::kRShift: return 0x36;
    case vk::kControl: case vk::kLControl: case vk::kRControl: return 0x1D;
    case vk::kMenu: case vk::kLMenu: case vk::kRMenu: return 0x38;
    case kCapsLock: return 0x3A;
    case kNumLock: return 0x45;
    case kScrollLock: return 0x46;
    case 0x7A: return 0x57;  // F11
    case 0x7B: return 0x58;  // F12
    case vk::kHome: return 0x47;
    case vk::kUp: return 0x48;
    case vk::kPrior: return 0x49;
    case vk::kLeft: return 0x4B;
    case vk::kRight: return 0x4D;
    case vk::kEnd: return 0x4F;
    case vk::kDown: return 0x50;
    case vk::kNext: return 0x51;
    case vk::kInsert: return 0x52;
    case vk::kDelete: return 0x53;
    case 0x6A: return 0x37;
    case 0x6B: return 0x4E;
    case 0x6D: return 0x4A;
    // The same code as Delete, just as 0x6F below shares 0x35 with 0xBF. Only the extended bit of
    // the message tells such a pair apart.
    case 0x6E: return 0x53;
    case 0x6F: return 0x35;
    case 0xBA: return 0x27;
    case 0xBB: return 0x0D;
    case 0xBC: return 0x33;
    case 0xBD: return 0x0C;
    case 0xBE: return 0x34;
    case 0xBF: return 0x35;
    case 0xC0: return 0x29;
    case 0xDB: return 0x1A;
    case 0xDC: return 0x2B;
    case 0xDD: return 0x1B;
    case 0xDE: return 0x28;
    case 0xE2: return 0x56;
    case 0xDF: return 0x29;
    default: return 0;
  }
}

std::string num(uint64_t n) { return std::to_string(n); }

}  // namespace

// The application's side of the loan, over this desktop's clipboard.
class SimDesktop::LoanPort final : public ClipboardPort {
 public:
  explicit LoanPort(SimDesktop& d) : d_(d) {}
  intptr_t save() override {
    d_.trace.push_back("clipboard_save");
    if (d_.clipboard_busy) return 0;
    // The handle is a key into saved_, whose entry is a full copy, so later clipboard changes do
    // not reach it. A busy clipboard gives 0 and saves nothing.
    const intptr_t h = d_.next_saved_++;
    d_.saved_[h] = SavedClipboard{d_.clipboard, d_.clipboard_other};
    return h;
  }
  void restore(intptr_t saved, uint32_t ours) override {
    const auto it = d_.saved_.find(saved);
    if (it == d_.saved_.end()) return;
    // Copied out before the erase, which destroys the entry. The handle is used up even when the
    // checks below refuse the restore.
    const SavedClipboard copy = it->second;
    d_.saved_.erase(it);
    d_.trace.push_back("clipboard_restore");
    // A different sequence number means that the clipboard changed after the loan took it: with
    // ours at 7 and the count at 8, the newer content stays.
    if (d_.clipboard_busy || d_.clipboard_seq != ours) return;
    d_.clipboard = copy.text;
    d_.clipboard_other = copy.other;
    d_.clipboard_promised = false;
    ++d_.clipboard_seq;
    ++d_.clipboard_restores;
  }
  void discard(intptr_t saved) override { d_.saved_.erase(saved); }
  bool promise_text() override {
    d_.trace.push_back(d_.clipboard_busy ? "clipboard busy" : "clipboard");
    if (d_.clipboard_busy) return false;
    ++d_.clipboard_sets;
    ++d_.clipboard_seq;
    // The old content goes at once, and the text comes only when render_text is called. Until then
    // the clipboard is promised but empty.
    d_.clipboard.clear();
    d_.clipboard_other.clear();
    d_.clipboard_promised = true;
    return true;
  }
  void render_text(const std::string& text) override {
    // The stored text ends in a zero byte, as clipboard text does on Windows. The sequence number
    // stays as it is, so a restore that compares it still recognises the loan.
    d_.clipboard = text + '\0';
    d_.clipboard_promised = false;
  }
  void type_text(const std::string& text, const PasteTarget&) override {
    // The application types what could not be pasted into the editor.
    d_.trace.push_back("loan_typed");
    d_.insert_at_caret(text);
  }
  uint32_t sequence() override { return d_.clipboard_seq; }
  void promise_later() override { d_.promise_next_ = true; }
  // The delay is ignored: the timer is merely armed, and time_passes decides when it fires.
  void set_timer(uint32_t) override { d_.loan_timer_ = true; }
  void kill_timer() override { d_.loan_timer_ = false; }

 private:
  SimDesktop& d_;
};

// The loan is built on *port_, so port_ has to be constructed first.
SimDesktop::SimDesktop()
    : port_(std::make_unique<LoanPort>(*this)), loan_(std::make_unique<ClipboardLoan>(*port_)) {}

// Ends the loan explicitly while the port and the desktop's own members still exist, so its
// destructor can still use them.
SimDesktop::~SimDesktop() { loan_.reset(); }

std::string SimDesktop::read_for_paste() {
  if (clipboard_promised) loan_->render(kEditorProcess);
  // Taken before promise_next, because promising the next text empties the clipboard.
  const std::string text = clipboard_text();
  // The reader has closed the clipboard: the next text waiting is promised.
  if (promise_next_) {
    // Cleared before the call, so that a further promise_later made during it is kept for the next
    // read.
    promise_next_ = false;
    loan_->promise_next();
  }
  return text;
}

void SimDesktop::time_passes() {
  // Late pastes read before the timer fires, so they still find the text that the loan has lent.
  for (; late_reads_ > 0; --late_reads_) insert_at_caret(read_for_paste());
  if (loan_timer_ && !timers_wait) {
    // Disarmed before the call: if the loan sets the timer again inside it, that stays armed for
    // the next pass and does not fire twice in this one.
    loan_timer_ = false;
    loan_->timer();
  }
}

// ---- the keyboard ----

uint8_t SimDesktop::scan_code(uint8_t vk) { return scan_of(vk); }

bool SimDesktop::is_extended_key(uint8_t v) {
  switch (v) {
    case vk::kInsert: case vk::kDelete: case vk::kHome: case vk::kEnd: case vk::kPrior:
    case vk::kNext: case vk::kLeft: case vk::kUp: case vk::kRight: case vk::kDown:
    case vk::kRControl: case vk::kRMenu: case 0x6F:
      return true;
    default:
      return false;
  }
}

// Builds the LPARAM of a key message: repeat count 1, scan code from bit 16, then the flags. A
// first press of A without Alt gives 0x001E0001 and its release 0xC01E0001.
uint32_t SimDesktop::make_lparam(uint8_t vk, bool up, bool was_down, bool extended,
                                 uint8_t scan) const {
  uint32_t l = 1;
  // A scan code passed in wins over the table; zero means look it up. type_packet uses this to
  // carry a character.
  l |= static_cast<uint32_t>(scan ? scan : scan_of(vk)) << 16;
  if (extended) l |= 1u << 24;
  if (is_down(vk::kMenu)) l |= 1u << 29;
  // The previous-state bit is always set on a release.
  if (up || was_down) l |= 1u << 30;
  if (up) l |= 1u << 31;
  return l;
}

// Bit 0x80 means held down and bit 0x01 is the toggle of a lock key. A modifier updates both its
// side entry and its generic one; a generic code is taken as the left key.
void SimDesktop::update_state(std::array<uint8_t, 256>& keys, uint8_t vk, bool up) {
  if (is_modifier_generic(vk) || is_modifier_side(vk)) {
    const uint8_t side = side_of(vk);
    const uint8_t generic = generic_of(side);
    if (up) {
      keys[side] &= 0x7F;
      // The generic entry stays down while the other side is held: releasing left Shift with right
      // Shift down still leaves Shift pressed.
      if (!(keys[other_side(side)] & 0x80)) keys[generic] &= 0x7F;
    } else {
      keys[side] |= 0x80;
      keys[generic] |= 0x80;
    }
    return;
  }
  if (up) {
    keys[vk] &= 0x7F;
    return;
  }
  // Only the change from up to down flips a lock. Auto-repeat of a held Caps Lock must not toggle
  // it again.
  const bool transition = !(keys[vk] & 0x80);
  keys[vk] |= 0x80;
  if (transition && (vk == kCapsLock || vk == kNumLock || vk == kScrollLock)) keys[vk] ^= 0x01;
}

intptr_t SimDesktop::keystroke(uint8_t vk, bool up, bool extended, bool injected, uint8_t scan) {
  // Read before the state is updated; afterwards each press would look like a repeat.
  const bool was_down = is_down(side_of(vk));
  // Real systems update the state as the message leaves the queue, after
  // the hook (also for a key the hook swallows, as Wine does); the other
  // order is kept for the engine's own tests.
  if (!state_lags_keystroke) update_state(keys_, vk, up);
  const uint32_t lparam = make_lparam(vk, up, was_down, extended, scan);

  KeyEvent ev{};
  ev.vk = vk;
  // By default decided by hook_sees_side_vks: without it the hook gets kShift for a left or right
  // Shift, while the event and the key state keep the side.
  ev.hook_vk = (!hook_sees_side_vks && is_modifier_side(vk)) ? generic_of(vk) : vk;
  ev.lparam = lparam;
  ev.up = up;
  ev.injected = injected;
  trace.push_back(std::string(injected ? "key* " : "key ") + (up ? "up " : "down ") + num(vk));
  if (hook_) {
    ev.hooked = true;
    ++hook_calls;
    // LPARAM carries the 32 bits unchanged (zero-extended on 64-bit builds).
    ev.result = hook_(0, ev.hook_vk, static_cast<intptr_t>(static_cast<uintptr_t>(lparam)));
  }
  if (state_lags_keystroke) update_state(keys_, vk, up);
  key_events.push_back(ev);
  // A nonzero result keeps the key from the editor, but the key state has changed all the same.
  if (ev.result != 0) {
    ++swallowed_keys;
    return ev.result;
  }
  ++passed_keys;
  // The editor acts on presses alone; a release that passes changes only the key state.
  if (!up) apply_to_editor(vk, lparam);
  return 0;
}

void SimDesktop::insert_at_caret(const std::string& text) {
  const size_t at = text_caret();
  editor_text.insert(at, text);
  // The caret ends up behind the new text: two characters inserted at 3 leave it at 5.
  caret_at = at + text.size();
}

void SimDesktop::apply_to_editor(uint8_t vk, uint32_t lparam) {
  const bool shift = is_down(vk::kShift), ctrl = is_down(vk::kControl), alt = is_down(vk::kMenu);
  // Compares just the first eight letters, so longer class names that begin with them match as
  // well.
  const bool rich = focus.compare(0, 8, "RichEdit") == 0;
  const bool ctrl_v_only = rich || shift_insert_unknown;
  // Where Shift+Insert is not understood it falls through to the ordinary keys, where Insert does
  // nothing. Ctrl+V pastes in either case, with or without Shift.
  if ((vk == vk::kInsert && shift && !ctrl && !alt && !ctrl_v_only) || (vk == 'V' && ctrl && !alt)) {
    trace.push_back("paste");
    // A late reader only counts the paste here. It gets whatever the clipboard holds when
    // time_passes runs, not what it holds now.
    if (late_reader)
      ++late_reads_;
    else
      insert_at_caret(read_for_paste());
    return;
  }
  if (vk == 0xE7) {  // VK_PACKET: its character, whatever the modifiers
    // The character travels in the scan code bits, 16 to 23, where type_packet had it placed.
    insert_at_caret(std::string(1, static_cast<char>((lparam >> 16) & 0xFF)));
    return;
  }
  size_t at = text_caret();
  // With no line break before the caret, rfind gives npos and adding 1 wraps it to 0, the start of
  // the text. Caret 0 is handled apart because at - 1 would wrap and search the whole text.
  const size_t line_start = at == 0 ? 0 : editor_text.rfind('\n', at - 1) + 1;
  // npos is the largest size, so on the last line the minimum is the end of the text.
  const size_t line_end = std::min(editor_text.find('\n', at), editor_text.size());
  switch (vk) {
    case vk::kLeft: caret_at = at > 0 ? at - 1 : 0; return;
    case vk::kRight: caret_at = at < editor_text.size() ? at + 1 : at; return;
    case vk::kHome: caret_at = line_start; return;
    case vk::kEnd: caret_at = line_end; return;
    case vk::kUp: caret_at = line_start == 0 ? 0 : editor_text.rfind('\n', line_start - 1) + 1; return;
    // Goes to the start of the next line and forgets the column: in "ab\ncd" caret 1 moves to 3.
    // On the last line it goes to the end.
    case vk::kDown: caret_at = line_end < editor_text.size() ? line_end + 1 : line_end; return;
    case vk::kDelete:
      if (at < editor_text.size()) editor_text.erase(at, 1);
      return;
    default: break;
  }
  if (ctrl || alt) return;
  uint8_t out[2] = {0, 0};
  // The shift brings the release flag, bit 31, to bit 15, where to_ascii looks for it.
  if (to_ascii(vk, lparam >> 16, keys_.data(), out) != 1) return;
  const uint8_t c = out[0];
  if (c == 0x08) {
    if (at > 0) {
      editor_text.erase(at - 1, 1);
      caret_at = at - 1;
    }
  } else if (c == 0x0D) {
    insert_at_caret("\n");
  } else if (c == 0x09 || c >= 0x20) {
    if (c != 0x7F && c != 0x1B) insert_at_caret(std::string(1, static_cast<char>(c)));
  }
}

void SimDesktop::drain() {
  // A nested call returns at once; the loop already running picks up whatever was queued, so order
  // is kept and the stack does not grow.
  if (draining_) return;
  draining_ = true;
  int n = 0;
  while (!queue_.empty()) {
    // A hook that answers its own keys with more keys would never let the queue run empty. Past
    // the limit the rest is dropped and runaway tells the test.
    if (++n > kMaxQueuedEvents) {
      runaway = true;
      queue_.clear();
      break;
    }
    const Pending e = queue_.front();
    // Removed before the keystroke, since the hook may append to the queue while it handles this
    // one.
    queue_.pop_front();
    keystroke(e.vk, e.up, e.extended, true, e.scan);
  }
  draining_ = false;
  time_passes();
}

void SimDesktop::pump() { drain(); }

intptr_t SimDesktop::press(uint8_t vk) {
  // physical_ follows only keys pressed by the user, while keys_ also follows injected ones.
  // get_keyboard_state chooses between them.
  update_state(physical_, vk, false);
  const intptr_t r = keystroke(vk, false, is_extended_key(vk), false);
  // With type_ahead set, sent keys stay queued behind what the user types next, until pump is
  // called. The result returned is the hook's answer to this key alone.
  if (!type_ahead) drain();
  return r;
}

intptr_t SimDesktop::release(uint8_t vk) {
  update_state(physical_, vk, true);
  const intptr_t r = keystroke(vk, true, is_extended_key(vk), false);
  if (!type_ahead) drain();
  return r;
}

void SimDesktop::tap(uint8_t vk) {
  press(vk);
  release(vk);
}

void SimDesktop::type_packet(uint8_t ch) {
  for (bool up : {false, true}) {
    // Passed as a key of the user, not an injected one, with the character in place of a scan
    // code.
    keystroke(0xE7, up, false, false, ch);
    if (!type_ahead) drain();
  }
}

void SimDesktop::chord(std::initializer_list<uint8_t> keys) {
  // The vector is named so that the other overload is chosen; passing the list on would call this
  // one again.
  chord(std::vector<uint8_t>(keys));
}

void SimDesktop::chord(const std::vector<uint8_t>& keys) {
  for (uint8_t k : keys) press(k);
  // Keys come up in reverse order: Ctrl, Shift, V is released as V, Shift, Ctrl.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) release(*it);
}

// Finds the key and Shift state that give a character, assuming Caps Lock is off. When no key
// does, it returns false and leaves the key unset.
bool SimDesktop::key_for_char(char c, uint8_t* vk, bool* shift) {
  *shift = false;
  if (c >= 'a' && c <= 'z') {
    *vk = static_cast<uint8_t>(c - 'a' + 'A');
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    *vk = static_cast<uint8_t>(c);
    *shift = true;
    return true;
  }
  if (c >= '0' && c <= '9') {
    *vk = static_cast<uint8_t>(c);
    return true;
  }
  switch (c) {
    case ' ': *vk = vk::kSpace; return true;
    case '\n': *vk = vk::kReturn; return true;
    case '\t': *vk = vk::kTab; return true;
    case '\b': *vk = vk::kBack; return true;
    default: break;
  }
  for (int d = 0; d < 10; ++d) {
    // The position is the digit: '%' is at index 5, so it is the 5 key with Shift. The loop stops
    // before the string's closing zero, so a zero byte finds no key.
    if (kShiftedDigits[d] == c) {
      *vk = static_cast<uint8_t>('0' + d);
      *shift = true;
      return true;
    }
  }
  // Characters above 0x7F are negative where char is signed and would never equal the table's
  // unsigned bytes.
  const unsigned char u = static_cast<unsigned char>(c);
  for (const OemKey& k : kOemKeys) {
    if (k.normal == u || k.shifted == u) {
      *vk = k.vk;
      *shift = k.shifted == u;
      return true;
    }
  }
  return false;
}

void SimDesktop::type(const std::string& text) {
  for (char c : text) {
    uint8_t vk = 0;
    bool shift = false;
    // Thrown when the character is reached, so the ones before it have already been typed.
    if (!key_for_char(c, &vk, &shift))
      throw std::invalid_argument("no US key types byte " + num(static_cast<uint8_t>(c)));
    if (shift) press(vk::kLShift);
    tap(vk);
    if (shift) release(vk::kLShift);
  }
}

// Translates a key under the given state and returns how many bytes it wrote, 0 or 1. Both bytes
// of out are cleared first, so a caller finds zeros when nothing is typed.
int SimDesktop::to_ascii(uint32_t v, uint32_t scan, const uint8_t state[256], uint8_t out[2]) {
  out[0] = out[1] = 0;
  if (scan & 0x8000) return 0;  // a release
  if (v > 0xFF) return 0;
  const bool shift = (state[vk::kShift] & 0x80) != 0;
  const bool ctrl = (state[vk::kControl] & 0x80) != 0;
  const bool alt = (state[vk::kMenu] & 0x80) != 0;
  const bool caps = (state[kCapsLock] & 0x01) != 0;
  if (ctrl && alt) return 0;  // AltGr gives nothing on the US layout

  int c = 0;
  // Shift and Caps Lock cancel each other: either one alone gives a capital, both together a small
  // letter. Ctrl overrides them and gives the letter's place in the alphabet, so Ctrl+V is 0x16.
  if (v >= 'A' && v <= 'Z') {
    if (ctrl)
      c = static_cast<int>(v - 'A' + 1);
    else
      c = (shift != caps) ? static_cast<int>(v) : static_cast<int>(v - 'A' + 'a');
  } else if (ctrl) {
    // With Ctrl only these keys give a character; a digit or a numpad key returns 0 here and never
    // reaches the branches below.
    switch (v) {
      case 0xDB: c = 0x1B; break;
      case 0xDC: c = 0x1C; break;
      case 0xDD: c = 0x1D; break;
      case vk::kReturn: c = 0x0A; break;
      case vk::kBack: c = 0x7F; break;
      case vk::kSpace: c = 0x20; break;
      case vk::kEscape: c = 0x1B; break;
      default: return 0;
    }
  } else if (v >= '0' && v <= '9') {
    c = shift ? kShiftedDigits[v - '0'] : static_cast<int>(v);
  } else if (v >= 0x60 && v <= 0x69) {
    c = static_cast<int>('0' + (v - 0x60));
  } else {
    switch (v) {
      case vk::kSpace: c = ' '; break;
      case vk::kReturn: c = 0x0D; break;
      case vk::kBack: c = 0x08; break;
      case vk::kTab: c = 0x09; break;
      case vk::kEscape: c = 0x1B; break;
      case 0x6A: c = '*'; break;
      case 0x6B: c = '+'; break;
      case 0x6D: c = '-'; break;
      case 0x6E: c = '.'; break;
      case 0x6F: c = '/'; break;
      default:
        for (const OemKey& k : kOemKeys)
          if (k.vk == v) c = shift ? k.shifted : k.normal;
        break;
    }
  }
  // Zero marks a key that no branch matched, so it is never reported as a typed character.
  if (c == 0) return 0;
  out[0] = static_cast<uint8_t>(c);
  return 1;
}

// ---- the hook chain ----

void SimDesktop::keystroke_begins() {
  if (keystrokes_open) ++outside_scope_faults;  // scopes do not nest
  ++keystrokes_open;
  // Counts all scopes opened, while keystrokes_open counts those still open; each begin needs its
  // keystroke_ends, or later calls are judged as inside a scope.
  ++keystrokes_begun;
}

void SimDesktop::keystroke_ends() { --keystrokes_open; }

intptr_t SimDesktop::call_next_hook(int code, uintptr_t wparam, intptr_t lparam) {
  // The next hook has to be called after the keystroke's scope is closed; a call within it is
  // counted as a fault but still answered.
  if (keystrokes_open) ++outside_scope_faults;
  ++next_hook_calls;
  return next_hook_result;
}

uint32_t SimDesktop::install_keyboard_hook() {
  // Failed attempts are counted and traced too. The result 0 means that no hook was installed.
  ++installs;
  trace.push_back("install_hook");
  if (fail_install) return 0;
  installed_ = true;
  return kHookHandle;
}

uint32_t SimDesktop::install_mouse_hook() {
  trace.push_back("install_mouse_hook");
  if (fail_install) return 0;
  mouse_installed_ = true;
  return kMouseHookHandle;
}

int SimDesktop::remove_mouse_hook(uint32_t hook) {
  trace.push_back("remove_mouse_hook");
  if (!mouse_installed_ || hook != kMouseHookHandle) return 0;
  mouse_installed_ = false;
  return 1;
}

int SimDesktop::remove_keyboard_hook(uint32_t hook) {
  ++removes;
  trace.push_back("remove_hook " + num(hook));
  // Succeeds only for the handle that was given out and only while installed, so a second removal
  // returns 0, though it still adds to removes.
  if (!installed_ || hook != kHookHandle) return 0;
  installed_ = false;
  return 1;
}

// ---- the foreground window ----

bool SimDesktop::foreground_class(char* buf, int size, uint32_t* window) {
  ++window_questions;
  if (!foreground || !buf || size <= 0) return false;
  if (window) *window = foreground_id;
  // Cuts the name to leave room for the closing zero: with size 4, "Notepad" becomes "Not".
  const size_t n = foreground->size() < static_cast<size_t>(size - 1) ? foreground->size()
                                                                       : static_cast<size_t>(size - 1);
  std::memcpy(buf, foreground->data(), n);
  buf[n] = '\0';
  return true;
}

FocusFacts SimDesktop::focus_facts() {
  ++window_questions;
  // Outside a keystroke this question is a fault only while a hook is installed; tests may ask
  // freely without one.
  if (!keystrokes_open && hooked()) ++outside_scope_faults;
  FocusFacts f;
  f.password = password_focus;
  f.system_caret = caret_window;
  f.in_menu = menu_mode;
  f.focus = no_focus ? 0 : focus_id;
  // The accessible caret may be asked for only when a focus exists, no system caret is there to
  // use, and the focus belongs to the same thread.
  f.accessible_askable = f.focus && !caret_window && !focus_other_thread && !remote_thread;
  return f;
}

bool SimDesktop::foreground_program(uint32_t, char* name, int size) {
  ++window_questions;
  if (foreground_program_name.empty() || !name || size <= 0) return false;
  std::snprintf(name, static_cast<size_t>(size), "%s", foreground_program_name.c_str());
  return true;
}

bool SimDesktop::get_keyboard_state(uint8_t state[256]) {
  ++keyboard_reads;
  if (fail_get_state) return false;
  // A remote thread sees the user's own keys alone, without injected keys or states set by
  // set_keyboard_state, which refuses to work in that case.
  std::memcpy(state, remote_thread ? physical_.data() : keys_.data(), 256);
  return true;
}

bool SimDesktop::set_keyboard_state(const uint8_t state[256]) {
  if (fail_set_state || remote_thread) return false;
  std::memcpy(keys_.data(), state, 256);
  // A snapshot is kept for each successful set, so tests can check temporary states that were
  // undone again.
  state_sets.push_back(keys_);
  trace.push_back("set_state");
  return true;
}

// ---- clipboard, keys, messages, beep ----

bool SimDesktop::clipboard_offer(const char* text, uint32_t length) {
  trace.push_back("clipboard_offer");
  // After one timeout further calls fail at once and add no more timeouts, until
  // application_answers finds the application responding.
  if (unanswered_) return false;
  if (app_hung) {
    ++timed_out_messages;
    unanswered_ = true;
    return false;
  }
  PasteTarget target;
  target.process = kEditorProcess;
  return loan_->offer(std::string(text, length), target);
}

void SimDesktop::clipboard_users_paste() {
  trace.push_back("users_paste");
  if (unanswered_ || app_hung) return;
  loan_->users_paste();
}

void SimDesktop::user_copies(const std::string& text, std::map<uint32_t, std::string> other) {
  // The application, owning the clipboard, is told it lost it.
  if (clipboard_promised || loan_->holds_users_copy()) loan_->lost();
  clipboard_promised = false;
  set_clipboard(text);
  clipboard_other = std::move(other);
  // The new number makes a restore still pending from the loan give way to what the user has just
  // copied.
  ++clipboard_seq;
}

bool SimDesktop::send_chars(const char* text, uint32_t length) {
  trace.push_back("send_chars");
  if (no_focus) return false;
  typed_chars.append(text, length);
  // Goes straight into the editor, so neither the hook nor the key state sees these characters.
  insert_at_caret(std::string(text, length));
  return true;
}

bool SimDesktop::focus_class(char* buf, int size) {
  if (no_focus || size <= 0) return false;
  std::snprintf(buf, static_cast<size_t>(size), "%s", focus.c_str());
  return true;
}

uint32_t SimDesktop::foreground_window() {
  ++window_questions;
  return foreground_id;
}

std::string SimDesktop::clipboard_text() const {
  // Text ends at its first zero byte, as a Windows program would read it; without one the whole
  // string is returned.
  const size_t zero = clipboard.find('\0');
  return zero == std::string::npos ? clipboard : clipboard.substr(0, zero);
}

void SimDesktop::send_key(uint8_t vk, uint8_t scan, uint32_t flags) {
  sent_keys.push_back(SentKey{vk, flags, scan});
  trace.push_back("send_key " + num(vk) + " " + num(flags));
  // Nothing happens to the editor yet. The key waits for drain, so it follows the keystroke during
  // which it was sent.
  queue_.push_back(Pending{vk, (flags & kKeyUp) != 0, (flags & kKeyExtended) != 0, scan});
}

void SimDesktop::send_key_now(uint8_t vk, uint32_t flags, const uint8_t modifiers[9]) {
  trace.push_back("send_key_now " + num(vk) + " " + num(flags));
  if (no_focus || (flags & kKeyUp)) return;
  // Taken by the window with the modifiers given, whatever the state shows.
  const uint8_t* entries = kModifierEntries;
  // The nine modifier entries are replaced just for this key and put back from this copy, so the
  // editor sees the given modifiers and later keys the earlier state.
  const std::array<uint8_t, 256> before = keys_;
  for (int i = 0; i < 9; ++i) keys_[entries[i]] = modifiers[i];
  // Calls the editor directly, past the hook and the queue, so the key takes effect before this
  // function returns.
  apply_to_editor(vk, make_lparam(vk, false, false, (flags & kKeyExtended) != 0));
  for (int i = 0; i < 9; ++i) keys_[entries[i]] = before[entries[i]];
}

void SimDesktop::click(size_t at) {
  trace.push_back("click");
  if (mouse_hook_) {
    ++clicks_hooked;
    // Runs before the caret moves, so the hook still finds the text and caret as they were before
    // the click.
    mouse_hook_();
  }
  caret_at = at;
  if (!type_ahead) drain();
}

intptr_t SimDesktop::send_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // Messages must not be sent while the thread is switched to physical pixels; the fault is
  // counted and the message goes on.
  if (thread_physical) ++context_faults;
  if (unanswered_) return 0;
  // Only a connected window can time out. A message to a window nobody handles goes on to deliver
  // and returns 0.
  if (app_hung && targets_.count(hwnd)) {
    ++timed_out_messages;
    unanswered_ = true;
    trace.push_back("message timed out " + num(hwnd) + " " + num(msg));
    return 0;
  }
  // Notifications queued earlier go first, so the application gets them in the order they were
  // made.
  deliver_queued();
  return deliver(hwnd, msg, wparam, lparam);
}

intptr_t SimDesktop::deliver(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  messages.push_back(SentMessage{hwnd, msg, wparam, lparam});
  trace.push_back("message " + num(hwnd) + " " + num(msg));
  const auto it = targets_.find(hwnd);
  if (it == targets_.end() || !it->second) return 0;
  return it->second->on_message(msg, wparam, lparam);
}

namespace {

// The start of a kept buffer, where the content of the tests' popups lies:
// comparing the whole kept block for every paint would cost more than the run.
constexpr size_t kPaintCompared = 4096;

// Names the shared buffer that a paint message makes the application read. Null marks a message
// that reads none, and then no buffer content is compared.
const char* paint_buffer(uint32_t msg) {
  if (msg == WM_COMP_PAINT) return kCompBufferName;
  if (msg == WM_CAND_PAINT) return kCandBufferName;
  if (msg == WM_CANDTIP_PAINT) return kTipBufferName;
  return nullptr;
}

}  // namespace

// Returns true when the message was sent on the spot, and false when it was queued or refused
// because the application is not answering.
bool SimDesktop::notify_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (thread_physical) ++context_faults;
  if (!queue_notifies) {
    send_message(hwnd, msg, wparam, lparam);
    return true;
  }
  if (unanswered_) return false;
  const char* buffer = paint_buffer(msg);
  // Keeps the buffer's start and the placement as they are now, so that delivery can tell whether
  // they were overwritten before the application read them.
  queued_.push_back(Queued{SentMessage{hwnd, msg, wparam, lparam},
                           buffer ? shared_prefix(buffer, kPaintCompared) : std::string(),
                           placement_bytes(msg)});
  trace.push_back("queued " + num(hwnd) + " " + num(msg));
  return false;
}

std::string SimDesktop::placement_bytes(uint32_t msg) const {
  // Without a placement record the result is empty at both queueing and delivery, so the
  // comparison finds no difference.
  if (!placements) return {};
  auto bytes = [](const auto& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
  };
  if (msg == WM_COMP_PAINT) return bytes(placements->comp_placement);
  if (msg == WM_CAND_PAINT) return bytes(placements->cand_placement);
  if (msg == WM_CANDTIP_PAINT) return bytes(placements->tip_placement);
  return {};
}

void SimDesktop::deliver_queued() {
  // A hung application takes nothing until it answers again.
  while (!queued_.empty() && !app_hung) {
    const Queued q = queued_.front();
    // Taken off before delivery, because the receiver may send a message itself and so enter this
    // loop again; the same entry would otherwise be delivered twice.
    queued_.pop_front();
    if (const char* buffer = paint_buffer(q.m.msg))
      if (shared_prefix(buffer, kPaintCompared) != q.buffer ||
          placement_bytes(q.m.msg) != q.placement)
        ++overwritten_unread;
    deliver(q.m.hwnd, q.m.msg, q.m.wparam, q.m.lparam);
  }
}

bool SimDesktop::application_answers() {
  // The refusal is lifted only by asking here: a recovered application still gets nothing until
  // this has been called.
  if (unanswered_ && !app_hung) unanswered_ = false;
  return !unanswered_;
}

// The target is not owned and must be disconnected before it is destroyed. Connecting the same
// window again replaces the earlier target.
void SimDesktop::connect(uint32_t hwnd, MessageTarget* target) { targets_[hwnd] = target; }
void SimDesktop::disconnect(uint32_t hwnd) { targets_.erase(hwnd); }

void SimDesktop::beep() {
  ++beeps;
  trace.push_back("beep");
}

// ---- drawing and windows ----

DeviceContext SimDesktop::get_dc(uint32_t hwnd, uint32_t dc_dpi) {
  ++dc_gets;
  if (fail_get_dc) return 0;
  const DeviceContext dc = next_dc_++;
  // Each device context remembers the DPI it was made for, and text_extent measures with that one.
  live_dcs_[dc] = dc_dpi;
  return dc;
}

void SimDesktop::release_dc(uint32_t hwnd, DeviceContext dc) {
  ++dc_releases;
  live_dcs_.erase(dc);
}

bool SimDesktop::measure(const char* text, int32_t len, Size* out, uint32_t at_dpi) const {
  if (fail_text_extent || len < 0 || (len > 0 && !text)) return false;
  if (fail_text_extent_for && *fail_text_extent_for == std::string(text ? text : "", len))
    return false;
  // The width of one character is scaled and rounded first and then multiplied, so equal lengths
  // measure the same whatever the letters. Empty text has width 0 but a full line's height.
  out->cx = dpi_scale(kCharWidth, at_dpi) * len;
  out->cy = dpi_scale(kCharHeight, at_dpi);
  return true;
}

bool SimDesktop::text_extent(DeviceContext dc, const char* text, int32_t len, Size* out) {
  // Only a DC that was handed out and not yet released measures.
  const auto it = live_dcs_.find(dc);
  if (it == live_dcs_.end()) return false;
  return measure(text, len, out, it->second);
}

bool SimDesktop::monitor_for(Point p, SimMonitor* out) const {
  if (monitors.empty()) {
    if (!screen) return false;
    *out = SimMonitor{{0, 0, screen->cx, screen->cy}, {0, 0, screen->cx, screen->cy}, dpi};
    return true;
  }
  // The nearest by the distance outside each area (0 inside).
  int64_t best = -1;
  for (const SimMonitor& m : monitors) {
    // The right edge lies outside: on an area from 0 to 1920, x = 1919 gives 0 and x = 1920 gives
    // 1.
    const int64_t dx = p.x < m.area.left ? m.area.left - p.x : p.x >= m.area.right ? p.x - m.area.right + 1 : 0;
    const int64_t dy = p.y < m.area.top ? m.area.top - p.y : p.y >= m.area.bottom ? p.y - m.area.bottom + 1 : 0;
    // Squared in 64 bits, since a distance of 100000 squared no longer fits in 32.
    const int64_t d = dx * dx + dy * dy;
    // The strict comparison lets the first monitor in the list win a tie.
    if (best < 0 || d < best) {
      best = d;
      *out = m;
    }
  }
  return true;
}

int32_t SimDesktop::frame_at(uint32_t at_dpi) {
  // Two borders on opposite sides, each an edge of 2 and a dialog frame of 3, make 10 before
  // scaling. The parts are scaled one by one, as system_metric returns them.
  return 2 * (dpi_scale(2, at_dpi) + dpi_scale(3, at_dpi));
}

std::optional<Rect> SimDesktop::rect_of(uint32_t hwnd) const {
  const auto it = rects_.find(hwnd);
  if (it == rects_.end()) return std::nullopt;
  return it->second;
}

namespace {

// A program that is not DPI aware sees a monitor's pixels divided by its
// scale.
int32_t to_logical(int32_t v, uint32_t dpi) { return scale_between(v, 96, dpi); }

}  // namespace

intptr_t SimDesktop::physical_pixels_begin() {
  ++physical_begins;
  // Records the mode in force as 1 or 2, so that nested begin and end pairs return to it. The
  // value is never 0.
  const intptr_t previous = thread_physical ? 1 : 2;
  thread_physical = true;
  return previous;
}

void SimDesktop::physical_pixels_end(intptr_t previous) {
  ++physical_ends;
  thread_physical = previous == 1;
}

bool SimDesktop::caret_screen_pos(Point* out) {
  if (thread_physical) ++context_faults;
  if (!keystrokes_open && hooked()) ++outside_scope_faults;
  if (!caret) return false;
  *out = *caret;
  SimMonitor m;
  // The monitor is looked up with the real position, before the conversion: a caret at 300,150 on
  // a 144 DPI monitor is reported as 200,100.
  if (!target_dpi_aware && monitor_for(*caret, &m))
    *out = Point{to_logical(caret->x, m.dpi), to_logical(caret->y, m.dpi)};
  return true;
}

AccessibleAnswer SimDesktop::accessible_caret(uint32_t asked, Rect* out) {
  ++window_questions;
  ++accessible_asks;
  trace.push_back("accessible_caret");
  // Only the window that has the focus now is answered for, so a question about an earlier focus
  // gets no_answer. The rectangle is written only for shown.
  if (asked != focus_id || no_focus) return AccessibleAnswer::no_answer;
  if (accessible == AccessibleAnswer::shown) *out = accessible_rect;
  return accessible;
}

bool SimDesktop::to_physical(Point* p) {
  if (thread_physical) ++context_faults;
  if (target_dpi_aware) return true;
  // The monitor whose area, as the program sees it, holds the point.
  std::vector<SimMonitor> all = monitors;
  SimMonitor one;
  // With no monitor list, the single screen takes its place, so one loop serves both setups.
  if (all.empty() && monitor_for(*p, &one)) all.push_back(one);
  for (const SimMonitor& m : all) {
    // The area is converted to the program's coordinates before the test: 1920 pixels at 144 DPI
    // are seen as 1280, so x = 1000 lies inside and becomes 1500.
    const Rect seen{to_logical(m.area.left, m.dpi), to_logical(m.area.top, m.dpi),
                    to_logical(m.area.right, m.dpi), to_logical(m.area.bottom, m.dpi)};
    if (p->x >= seen.left && p->x < seen.right && p->y >= seen.top && p->y < seen.bottom) {
      *p = Point{scale_between(p->x, m.dpi, 96), scale_between(p->y, m.dpi, 96)};
      return true;
    }
  }
  // A point on no monitor is left unchanged and still counts as a success.
  return true;
}

bool SimDesktop::monitor_at(Point p, MonitorArea* out) {
  SimMonitor m;
  if (!monitor_for(p, &m)) return false;
  *out = MonitorArea{m.area, m.work, m.dpi};
  // Real pixels are the right answer only in physical mode. Asking outside it is a fault, and an
  // unaware program then gets scaled areas and a DPI of 96.
  if (thread_physical) return true;
  ++context_faults;
  if (!target_dpi_aware) {
    // Answered as the program sees it.
    auto seen = [&](const Rect& r) {
      return Rect{to_logical(r.left, m.dpi), to_logical(r.top, m.dpi), to_logical(r.right, m.dpi),
                  to_logical(r.bottom, m.dpi)};
    };
    *out = MonitorArea{seen(m.area), seen(m.work), 96};
  }
  return true;
}

int32_t SimDesktop::system_metric(Metric m, uint32_t at_dpi) {
  switch (m) {
    case Metric::cx_edge:
    case Metric::cy_edge:
      return dpi_scale(2, at_dpi);
    case Metric::cx_dlgframe:
    case Metric::cy_dlgframe:
      return dpi_scale(3, at_dpi);
  }
  return 0;
}

bool SimDesktop::window_rect(uint32_t hwnd, Rect* out) {
  // The opposite rule to that of send_message: rectangles are kept in physical pixels, so the
  // thread must be in that mode when it asks.
  if (!thread_physical) ++context_faults;
  const auto it = rects_.find(hwnd);
  if (it == rects_.end()) return false;
  *out = it->second;
  return true;
}

// ---- shared memory ----

bool SimDesktop::shared_create(const char* name, uint32_t size, SharedBlock* out) {
  *out = SharedBlock{};
  const std::string key = name ? name : "";
  trace.push_back("shared_create " + key + " " + num(size));
  if (key.empty() || size == 0 || fail_shared_create.count(key)) return false;
  auto it = shared_.find(key);
  if (it == shared_.end()) {
    it = shared_.emplace(key, Shared{std::vector<uint8_t>(size, 0), 0}).first;
  }
  // A name still held elsewhere comes back as it is, whatever size was asked.
  ++it->second.refs;
  const intptr_t handle = next_shared_handle_++;
  // The handle alone leads back to the name, so closing needs nothing else from the block.
  open_handles_[handle] = key;
  // Points into the vector itself, which is not resized while it exists, so it stays valid until
  // the last handle to that name is closed.
  out->base = it->second.bytes.data();
  out->size = static_cast<uint32_t>(it->second.bytes.size());
  out->handle = handle;
  return true;
}

bool SimDesktop::shared_open(const char* name, SharedBlock* out) {
  *out = SharedBlock{};
  const auto it = shared_.find(name ? name : "");
  // Opening never creates: an unknown name fails and leaves an empty block.
  if (it == shared_.end()) return false;
  ++it->second.refs;
  const intptr_t handle = next_shared_handle_++;
  open_handles_[handle] = it->first;
  out->base = it->second.bytes.data();
  out->size = static_cast<uint32_t>(it->second.bytes.size());
  out->handle = handle;
  return true;
}

void SimDesktop::shared_close(SharedBlock* block) {
  const auto h = open_handles_.find(block->handle);
  // An unknown handle, such as one closed before, is only counted; no reference is taken away.
  if (h == open_handles_.end()) {
    ++bad_shared_closes;
  } else {
    trace.push_back("shared_close " + h->second);
    const auto it = shared_.find(h->second);
    // The last close destroys the bytes, so creating the name again starts from zeros.
    if (it != shared_.end() && --it->second.refs == 0) shared_.erase(it);
    open_handles_.erase(h);
  }
  *block = SharedBlock{};
}

// Holds a reference as another process would, so the block outlives the library's own close. The
// size matters only when the name is new.
void SimDesktop::hold_shared(const std::string& name, uint32_t size) {
  auto it = shared_.find(name);
  if (it == shared_.end()) it = shared_.emplace(name, Shared{std::vector<uint8_t>(size, 0), 0}).first;
  ++it->second.refs;
  const intptr_t handle = next_shared_handle_++;
  open_handles_[handle] = name;
  held_[name].push_back(handle);
}

void SimDesktop::release_held(const std::string& name) {
  auto it = held_.find(name);
  if (it == held_.end() || it->second.empty()) return;
  SharedBlock b;
  // shared_close looks at nothing but the handle, so the other fields can stay empty. The most
  // recent hold is released first.
  b.handle = it->second.back();
  it->second.pop_back();
  if (it->second.empty()) held_.erase(it);
  shared_close(&b);
}

int SimDesktop::shared_refs(const std::string& name) const {
  const auto it = shared_.find(name);
  return it == shared_.end() ? 0 : it->second.refs;
}

std::string SimDesktop::shared_prefix(const std::string& name, size_t n) const {
  const auto it = shared_.find(name);
  if (it == shared_.end()) return {};
  const std::vector<uint8_t>& b = it->second.bytes;
  // Returns a copy, cut to the block's size when n is larger, so it stays unchanged when the block
  // is written later.
  return std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}

std::string SimDesktop::shared_bytes(const std::string& name) const {
  const auto it = shared_.find(name);
  if (it == shared_.end()) return {};
  return std::string(it->second.bytes.begin(), it->second.bytes.end());
}

// Empties the logs and these counters but leaves keys, editor, clipboard and failure switches
// alone. Counts such as context_faults and outside_scope_faults are kept and go on adding up.
void SimDesktop::clear_logs() {
  key_events.clear();
  sent_keys.clear();
  state_sets.clear();
  messages.clear();
  trace.clear();
  passed_keys = swallowed_keys = hook_calls = keystrokes_begun = 0;
  next_hook_calls = installs = removes = 0;
  clipboard_sets = beeps = 0;
  dc_gets = dc_releases = 0;
  bad_shared_closes = 0;
  runaway = false;
}

// Each entry breaks one thing needed to place a popup, with a name for the test's messages. The
// change stays on the desktop until the test undoes it.
const std::array<RefreshFailure, 3> kRefreshFailures = {{
    {"no caret", [](SimDesktop& d) { d.caret.reset(); }},
    {"no device context", [](SimDesktop& d) { d.fail_get_dc = true; }},
    {"text not measurable", [](SimDesktop& d) { d.fail_text_extent = true; }},
}};

}  // namespace wordlark::sim
