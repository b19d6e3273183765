// A simulated Windows desktop under the hook library: a keyboard whose
// keystrokes go through the hook procedure, a focused editor that receives
// what the hook passes on, and every other seam operation as a recorded,
// configurable stand-in.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/clipboard_loan.h"
#include "keyhook/desktop.h"
#include "keyhook/hook_chain.h"
#include "keyhook/hook_proc.h"

namespace wordlark::sim {

// Receives what send_message delivers to one window, synchronously.
class MessageTarget {
 public:
  virtual intptr_t on_message(uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;

 protected:
  ~MessageTarget() = default;
};

struct SentMessage {
  uint32_t hwnd;
  uint32_t msg;
  uintptr_t wparam;
  intptr_t lparam;
};

struct SentKey {  // one send_key call
  uint8_t vk;
  uint32_t flags;
  uint8_t scan = 0;
};

// One keystroke as the system processed it.
struct KeyEvent {
  uint8_t vk;        // the key as pressed (side keys stay side keys)
  uint32_t hook_vk;  // what the hook procedure got as wParam
  uint32_t lparam;
  bool up;
  bool injected;     // came from send_key
  bool hooked;       // a hook procedure was called
  intptr_t result;   // the hook's result; 0 when not hooked
};

// A monitor, in physical pixels.
struct SimMonitor {
  Rect area;
  Rect work;
  uint32_t dpi;
};

constexpr int kMaxQueuedEvents = 10000;
constexpr uint32_t kHookHandle = 0x4B1D;
constexpr uint32_t kMouseHookHandle = 0x40B5;
constexpr int32_t kCharWidth = 7;
constexpr int32_t kCharHeight = 13;
// The process of the one editor typed into, as the loan knows it.
constexpr uint32_t kEditorProcess = 1;

class SimDesktop : public Desktop {
 public:
  using HookFn = std::function<intptr_t(int code, uintptr_t vk, intptr_t lparam)>;

  SimDesktop();
  ~SimDesktop();
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // ---- the keyboard ----

  // The hook procedure keystrokes go through; none: the editor gets them raw.
  void set_hook(HookFn hook) { hook_ = std::move(hook); }
  void attach(HookProcess* p) {
    if (!p) {
      detach();
      return;
    }
    hook_ = [p](int code, uintptr_t vk, intptr_t lparam) {
      return keyboard_hook(*p, code, vk, lparam);
    };
    mouse_hook_ = [p] { button_pressed(*p); };
  }
  void detach() {
    hook_ = nullptr;
    mouse_hook_ = nullptr;
  }
  bool hooked() const { return static_cast<bool>(hook_); }

  // One physical keystroke, then everything it made send_key inject.
  // Returns the hook's result for this keystroke (0 without a hook).
  intptr_t press(uint8_t vk);
  intptr_t release(uint8_t vk);
  void tap(uint8_t vk);
  // Processes keys sent with send_key outside any keystroke.
  void pump();
  // Presses in order, releases in reverse.
  void chord(std::initializer_list<uint8_t> keys);
  void chord(const std::vector<uint8_t>& keys);
  // Types the text as a US-keyboard user would (uppercase and shifted
  // punctuation with the left Shift held). Throws std::invalid_argument for
  // a character no key gives.
  void type(const std::string& text);
  // A click in the editor that puts the caret at `at` (npos: the end). The
  // thread takes it when it comes, ahead of keys sent and not yet taken
  // (the mouse hook sees it first), as a click comes in the real input
  // queue ahead of keys a hook sends after it was queued.
  void click(size_t at);
  int clicks_hooked = 0;
  // A character sent without a key (VK_PACKET), as Wine sends characters
  // its keyboard map lacks; the scan code field holds its low byte.
  void type_packet(uint8_t ch);
  // The key (and whether Shift goes with it) that types c on a US keyboard.
  static bool key_for_char(char c, uint8_t* vk, bool* shift);

  // The thread's logical state, as the application sees it.
  bool is_down(uint8_t vk) const { return (keys_[vk] & 0x80) != 0; }
  // The keys the user holds now.
  bool physically_down(uint8_t vk) const { return (physical_[vk] & 0x80) != 0; }
  const uint8_t* key_state() const { return keys_.data(); }
  void set_key_state(uint8_t vk, uint8_t value) { keys_[vk] = value; }

  // The real WH_KEYBOARD hook gets VK_SHIFT, VK_CONTROL and VK_MENU for
  // either side's key; set this to hand it the side codes instead.
  bool hook_sees_side_vks = false;
  // As on real systems, the hook reads the state from before the keystroke
  // it handles; false hands it the state that already holds it.
  bool state_lags_keystroke = true;
  // The hook runs in another thread than the one taking the keys: the
  // state it reads is the keys held now, and a state it sets does not
  // reach the thread typed into.
  bool remote_thread = false;

  // The lParam the system builds for a keystroke, given the state already
  // updated for it and whether the key was down before.
  uint32_t make_lparam(uint8_t vk, bool up, bool was_down, bool extended, uint8_t scan = 0) const;
  static uint8_t scan_code(uint8_t vk);
  static bool is_extended_key(uint8_t vk);

  // ---- the focused editor ----
  // A plain multi-line edit control: the text and the caret in it. Keys
  // act at the caret; Shift+Insert and Ctrl+V paste there (a rich edit,
  // focus_class "RichEdit20W", ignores Shift+Insert, as Wine's does).
  std::string editor_text;
  size_t caret_at = std::string::npos;  // npos: the end
  size_t text_caret() const { return caret_at > editor_text.size() ? editor_text.size() : caret_at; }
  void insert_at_caret(const std::string& text);
  int passed_keys = 0;      // keystrokes the application got
  int swallowed_keys = 0;   // keystrokes a hook swallowed
  int hook_calls = 0;
  std::vector<KeyEvent> key_events;

  // ---- send_key ----
  std::vector<SentKey> sent_keys;
  bool runaway = false;  // the queue went past kMaxQueuedEvents and was dropped
  // The user types ahead: the keys the library sends wait behind every key
  // typed until pump() (a fast typist's keys are queued already).
  bool type_ahead = false;

  // ---- the other seam operations' settings and records ----
  intptr_t next_hook_result = 0;
  int next_hook_calls = 0;
  // The keystroke scopes the edge opens, and the calls made where a
  // keystroke's kept answers must not reach: the chain, or a question about
  // the focus or the caret asked outside any keystroke.
  int keystrokes_open = 0;
  int keystrokes_begun = 0;
  int outside_scope_faults = 0;

  bool fail_install = false;
  int installs = 0;
  int removes = 0;
  bool hook_installed() const { return installed_; }

  std::optional<std::string> foreground = std::string("Notepad");  // none: fails
  bool password_focus = false;
  std::string foreground_program_name = "notepad.exe";  // empty: cannot be found
  // Questions about the window a key goes to (its class, program, focus,
  // caret): each is a round trip to the window server on Windows.
  int window_questions = 0;
  int keyboard_reads = 0;  // get_keyboard_state calls

  bool fail_get_state = false;
  bool fail_set_state = false;
  std::vector<std::array<uint8_t, 256>> state_sets;  // what set_keyboard_state got

  std::string clipboard;  // bytes as stored, with their zero; empty: nothing
  // Formats other than the text, as another program put them there.
  std::map<uint32_t, std::string> clipboard_other;
  uint32_t clipboard_seq = 1;  // moves with every change
  int clipboard_sets = 0;
  int clipboard_restores = 0;
  int saved_clipboards_held() const { return static_cast<int>(saved_.size()); }
  // Another program writes the clipboard.
  void user_copies(const std::string& text, std::map<uint32_t, std::string> other = {});
  bool clipboard_busy = false;  // another program keeps it open
  bool no_focus = false;        // send_chars finds no window
  std::string typed_chars;      // what send_chars handed over
  std::string focus = "Edit";   // the focused control's class
  bool caret_window = true;     // the focused thread has a caret window
  // The focused control draws its own caret and publishes it as its
  // accessible caret: what it answers, and where (screen coordinates).
  // Such a control takes Ctrl+V but not Shift+Insert when shift_insert_unknown.
  AccessibleAnswer accessible = AccessibleAnswer::none;
  Rect accessible_rect{400, 220, 401, 236};
  bool shift_insert_unknown = false;
  uint32_t focus_id = 0x700;        // the focused control, as focus_facts numbers it
  bool focus_other_thread = false;  // the focused control is another thread's
  int accessible_asks = 0;
  // A control that draws its own caret, shown at `where`: no caret window,
  // Ctrl+V only.
  void draw_own_caret(Rect where) {
    caret_window = false;
    accessible = AccessibleAnswer::shown;
    accessible_rect = where;
    shift_insert_unknown = true;
  }
  uint32_t clock_ms = 0;  // tick_ms; moved by the tests only
  bool menu_mode = false;
  uint32_t foreground_id = 1;
  // The application lends the clipboard as it does (app/core's loan): the
  // text is promised, and rendered when the editor pastes.
  bool clipboard_promised = false;  // nothing rendered yet
  // The editor reads the clipboard for a paste only when time passes, as
  // programs that paste late do.
  bool late_reader = false;
  // Time passes: late readers read, then the application's timers run out.
  // Also at the end of each pump.
  void time_passes();
  // The application's timers never run out: a typist faster than any of them.
  bool timers_wait = false;
  // What a paste would insert: the clipboard up to its first zero.
  std::string clipboard_text() const;
  void set_clipboard(const std::string& text) { clipboard = text + '\0'; }

  int beeps = 0;

  bool fail_get_dc = false;
  int dc_gets = 0;
  int dc_releases = 0;
  int dcs_held() const { return static_cast<int>(live_dcs_.size()); }

  bool fail_text_extent = false;
  // Fails the measure of exactly this text.
  std::optional<std::string> fail_text_extent_for;
  // The metrics themselves, as text_extent applies them (without a DC):
  // kCharWidth and kCharHeight at 96 DPI, scaled to `dpi`.
  bool measure(const char* text, int32_t len, Size* out, uint32_t dpi = 96) const;

  // ---- the caret, the monitors and their DPI ----
  // The caret, in physical pixels; none: fails.
  std::optional<Point> caret = Point{200, 300};
  // The one monitor while `monitors` is empty, at `dpi`; none: fails.
  std::optional<Size> screen = Size{1024, 768};
  uint32_t dpi = 96;
  // Monitors side by side, each at its own DPI; a point on none is on the
  // nearest.
  std::vector<SimMonitor> monitors;
  // The program typed into is DPI aware: its coordinates are physical
  // pixels. One that is not sees every monitor as if it were at 96 DPI: its
  // caret, and what it asks outside physical pixels, come divided by the
  // monitor's scale.
  bool target_dpi_aware = true;
  // Whether the thread takes physical pixels now (between
  // physical_pixels_begin and its end).
  bool thread_physical = false;
  int physical_begins = 0;
  int physical_ends = 0;
  // Seam calls made in the wrong kind of coordinates: monitors and window
  // places asked outside physical pixels; the caret, its conversion or a
  // message (which runs the thread's own code) inside them.
  int context_faults = 0;
  // The monitor nearest a physical point.
  bool monitor_for(Point p, SimMonitor* out) const;
  // A popup's frame at `dpi`, both sides together: 2 x (edge + dialog frame).
  static int32_t frame_at(uint32_t dpi);
  // Where a window is now, in physical pixels: the application places its
  // own windows at once, in its own thread.
  std::optional<Rect> rect_of(uint32_t hwnd) const;
  void set_window_rect(uint32_t hwnd, Rect r) { rects_[hwnd] = r; }

  // ---- messages ----
  std::vector<SentMessage> messages;
  // The application hangs: messages to it time out (and are not recorded),
  // and after the first it gets none until it answers again.
  bool app_hung = false;
  int timed_out_messages = 0;
  // Notifications queued as to another thread: notify_message only queues,
  // and the next send_message (or deliver_queued) hands them over first, in
  // order, as Windows hands a thread what was sent or notified to it before
  // anything posted (the library posts nothing; the application places its
  // own windows at once). A paint whose buffer, or whose placement in
  // `placements` (the shared record, when given), was written again before
  // it was handed over counts in overwritten_unread.
  bool queue_notifies = false;
  const HookData* placements = nullptr;
  int overwritten_unread = 0;
  void deliver_queued();
  void connect(uint32_t hwnd, MessageTarget* target);
  void disconnect(uint32_t hwnd);

  // ---- shared memory ----
  // Names whose creation fails.
  std::set<std::string> fail_shared_create;
  // The application side: the block of an existing name, held once more.
  bool shared_open(const char* name, SharedBlock* out);
  // Holds a name as another process would, with a block of `size` bytes.
  void hold_shared(const std::string& name, uint32_t size);
  void release_held(const std::string& name);
  // Holders of a name; 0 when it does not exist.
  int shared_refs(const std::string& name) const;
  int shared_names() const { return static_cast<int>(shared_.size()); }
  // A copy of a live block's bytes (empty when the name does not exist).
  std::string shared_bytes(const std::string& name) const;
  int bad_shared_closes = 0;  // closes of a handle that is not open

  // Every seam call worth ordering, as short texts ("send_key 16 0",
  // "clipboard", "message 100 1282", "set_state", ...).
  std::vector<std::string> trace;
  void clear_logs();

  // ---- Desktop ----
  intptr_t call_next_hook(int code, uintptr_t wparam, intptr_t lparam) override;
  uint32_t install_keyboard_hook() override;
  int remove_keyboard_hook(uint32_t hook) override;
  uint32_t install_mouse_hook() override;
  int remove_mouse_hook(uint32_t hook) override;
  bool mouse_hook_installed() const { return mouse_installed_; }
  bool foreground_class(char* buf, int size, uint32_t* window) override;
  FocusFacts focus_facts() override;
  bool foreground_program(uint32_t window, char* name, int size) override;
  bool get_keyboard_state(uint8_t state[256]) override;
  bool set_keyboard_state(const uint8_t state[256]) override;
  int to_ascii(uint32_t vk, uint32_t scan, const uint8_t state[256], uint8_t out[2]) override;
  bool clipboard_offer(const char* text, uint32_t length) override;
  void clipboard_users_paste() override;
  bool send_chars(const char* text, uint32_t length) override;
  void send_key(uint8_t vk, uint8_t scan, uint32_t flags) override;
  void send_key_now(uint8_t vk, uint32_t flags, const uint8_t modifiers[9]) override;
  bool focus_class(char* buf, int size) override;
  uint32_t foreground_window() override;
  intptr_t send_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
  bool notify_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
  bool notifications_queue() const override { return queue_notifies; }
  bool application_answers() override;
  void beep() override;
  DeviceContext get_dc(uint32_t hwnd, uint32_t dpi) override;
  void release_dc(uint32_t hwnd, DeviceContext dc) override;
  bool text_extent(DeviceContext dc, const char* text, int32_t len, Size* out) override;
  intptr_t physical_pixels_begin() override;
  void physical_pixels_end(intptr_t previous) override;
  bool caret_screen_pos(Point* out) override;
  void keystroke_begins() override;
  void keystroke_ends() override;
  AccessibleAnswer accessible_caret(uint32_t focus, Rect* out) override;
  uint32_t tick_ms() override { return clock_ms; }
  bool to_physical(Point* p) override;
  bool monitor_at(Point p, MonitorArea* out) override;
  int32_t system_metric(Metric m, uint32_t dpi) override;
  bool window_rect(uint32_t hwnd, Rect* out) override;
  bool shared_create(const char* name, uint32_t size, SharedBlock* out) override;
  void shared_close(SharedBlock* block) override;

 private:
  struct Pending {
    uint8_t vk;
    bool up;
    bool extended;
    uint8_t scan;
  };
  struct SavedClipboard {
    std::string text;
    std::map<uint32_t, std::string> other;
  };
  struct Shared {
    std::vector<uint8_t> bytes;
    int refs;
  };

  class LoanPort;
  friend class LoanPort;
  std::string read_for_paste();

  intptr_t keystroke(uint8_t vk, bool up, bool extended, bool injected, uint8_t scan = 0);
  void drain();
  static void update_state(std::array<uint8_t, 256>& keys, uint8_t vk, bool up);
  void apply_to_editor(uint8_t vk, uint32_t lparam);

  bool unanswered_ = false;
  std::array<uint8_t, 256> keys_{};
  std::array<uint8_t, 256> physical_{};
  std::map<intptr_t, SavedClipboard> saved_;
  intptr_t next_saved_ = 1;
  std::unique_ptr<LoanPort> port_;
  std::unique_ptr<ClipboardLoan> loan_;
  bool loan_timer_ = false;
  bool promise_next_ = false;
  int late_reads_ = 0;
  HookFn hook_;
  std::function<void()> mouse_hook_;
  bool mouse_installed_ = false;
  std::deque<Pending> queue_;
  bool draining_ = false;

  bool installed_ = false;
  std::map<DeviceContext, uint32_t> live_dcs_;  // each with its DPI
  DeviceContext next_dc_ = 0xDC00;
  std::map<uint32_t, Rect> rects_;
  std::map<uint32_t, MessageTarget*> targets_;
  struct Queued {
    SentMessage m;
    std::string buffer;     // the paint's buffer when it was queued
    std::string placement;  // and its placement record
  };
  std::string placement_bytes(uint32_t msg) const;
  std::deque<Queued> queued_;
  intptr_t deliver(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  std::string shared_prefix(const std::string& name, size_t n) const;
  std::map<std::string, Shared> shared_;
  std::map<intptr_t, std::string> open_handles_;  // every open handle's name
  std::map<std::string, std::vector<intptr_t>> held_;
  intptr_t next_shared_handle_ = 0x100;
};

// The ways the desktop can keep the popups from being placed, for tests
// that want each of them.
struct RefreshFailure {
  const char* name;
  void (*apply)(SimDesktop&);
};
extern const std::array<RefreshFailure, 3> kRefreshFailures;

}  // namespace wordlark::sim
