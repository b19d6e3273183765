// The hook procedure's own time per keystroke over the real Win32 layer:
// a real edit control with the focus and its caret, real popups answered
// by a window procedure that reads the exchange buffers as the application
// does (in a thread of their own, as the application's are: the hook's
// messages and moves cross threads), the real keyboard state, clipboard and
// simulated keys. The paragraph
// runs with the popups' savings off, then on (each against the one before
// it), then on the simulated desktop, the baseline of the unsaved run.
//   hook_bench_win32 [WORDLIST] [JSON]
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/cand_title.h"
#include "common/exchange_layout.h"
#include "common/messages.h"
#include "common/window_classes.h"
#include "keyhook/hook_chain.h"
#include "keyhook/hook_proc.h"
#include "keyhook/library.h"
#include "keyhook/win32/win32_desktop.h"
#include "sim/sim_world.h"
#include "tools/wordlark_dict/dict_build.h"

using namespace wordlark;

namespace {

HookData g_data{};
// The library being typed into: the keys it sends come back to it through
// this thread's hook, as through the system-wide one.
HookProcess* g_typing = nullptr;
HWND g_main = nullptr, g_comp = nullptr, g_cand = nullptr, g_tips[kTipCount] = {};
std::string g_title;

// Reads a buffer the way the application does, so the sender waits as long.
void read_buffer(const char* name) {
  HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  if (!m) return;
  if (const void* v = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0)) {
    MEMORY_BASIC_INFORMATION info;
    VirtualQuery(v, &info, sizeof info);
    CompView comp;
    RowsView rows;
    if (std::strcmp(name, kCompBufferName) == 0)
      comp_buffer_read(static_cast<const uint8_t*>(v), static_cast<uint32_t>(info.RegionSize), &comp);
    else
      rows_buffer_read(static_cast<const uint8_t*>(v), static_cast<uint32_t>(info.RegionSize), &rows);
    UnmapViewOfFile(v);
  }
  CloseHandle(m);
}

LRESULT CALLBACK main_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMP_PAINT: read_buffer(kCompBufferName); paint_taken(g_data, kCompBuffer, static_cast<uint32_t>(lp)); return 0;
    case WM_CAND_PAINT: read_buffer(kCandBufferName); paint_taken(g_data, kCandBuffer, static_cast<uint32_t>(lp)); return 0;
    case WM_CANDTIP_PAINT: read_buffer(kTipBufferName); paint_taken(g_data, kTipBuffer, static_cast<uint32_t>(lp)); return 0;
    case WM_COPYDATA: return 1;  // the word to paste, taken as the application takes it
    case WM_CAND_INDEX: g_title = cand_title_text(0, static_cast<uint32_t>(wp), static_cast<uint32_t>(lp)); return 0;
    case WM_COMP_HIDE: case WM_CAND_HIDE: case WM_CANDTIP_HIDE: return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

HWND popup(const char* cls) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = cls;
  RegisterClassA(&wc);
  return CreateWindowExA(0, cls, "", WS_POPUP | WS_DISABLED | WS_DLGFRAME, 0, 0, 1, 1, g_main,
                         nullptr, wc.hInstance, nullptr);
}

// The application's main window and popups.
void make_application_windows() {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = inst;
  wc.lpszClassName = kMainWindowClass;  // the library talks only to windows of its classes
  RegisterClassA(&wc);
  g_main = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "bench", WS_POPUP | WS_VISIBLE, 600, 0,
                           150, 40, nullptr, nullptr, inst, nullptr);
  g_comp = popup(kCompPopupClass);
  g_cand = popup(kCandPopupClass);
  for (int i = 0; i < kTipCount; ++i) g_tips[i] = popup((kTipPopupClassStem + std::to_string(i)).c_str());
}

// The application's thread: its windows and their message loop.
DWORD WINAPI application_thread(void* ready) {
  make_application_windows();
  SetEvent(static_cast<HANDLE>(ready));
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}

LRESULT CALLBACK thread_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (g_typing)
    return keyboard_hook(*g_typing, code, static_cast<uintptr_t>(wparam),
                         static_cast<intptr_t>(lparam));
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::vector<std::string> read_words(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> words;
  std::string w;
  while (std::getline(in, w)) {
    if (!w.empty() && w.back() == '\r') w.pop_back();
    words.push_back(w);
  }
  return words;
}

// A paragraph of lowercase words from the list and separators, in keystrokes.
std::string paragraph(const std::vector<std::string>& words, size_t keystrokes) {
  std::mt19937 rng(2000);
  std::vector<std::string> plain;
  for (const std::string& w : words) {
    bool ok = !w.empty() && w.size() <= 10;
    for (char c : w) ok = ok && c >= 'a' && c <= 'z';
    if (ok) plain.push_back(w);
  }
  std::string text;
  std::uniform_int_distribution<size_t> pick(0, plain.size() - 1);
  std::uniform_int_distribution<int> sep(0, 9);
  while (text.size() < keystrokes) {
    text += plain[pick(rng)];
    text += sep(rng) == 0 ? ", " : " ";
  }
  text.resize(keystrokes);
  return text;
}

uint8_t vk_of(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  if (c == ',') return 0xBC;
  return vk::kSpace;
}

struct Samples {
  std::vector<double> first, further, commit;
  std::vector<double> letter_release;  // the release of a letter held in a word
};

struct KeyTimes {
  double press_us, release_us;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// Drives one keystroke per character; `press` returns the hook's times.
template <class Press>
Samples run(const std::string& text, const Composition& comp, Press press) {
  Samples s;
  for (char c : text) {
    const bool was_empty = comp.empty();
    const bool letter = c >= 'a' && c <= 'z';
    const KeyTimes t = press(vk_of(c));
    if (letter) {
      (was_empty ? s.first : s.further).push_back(t.press_us);
      s.letter_release.push_back(t.release_us);
    } else if (!was_empty) {
      s.commit.push_back(t.press_us);
    }
  }
  return s;
}

// Forwards to the real desktop and adds up the time each operation takes,
// to tell where a keystroke's time goes (WORDLARK_PROFILE set).
class TimedDesktop final : public Desktop {
 public:
  explicit TimedDesktop(Desktop& d) : d_(d) { QueryPerformanceFrequency(&f_); }
  void reset() {
    t_.clear();
    n_.clear();
  }
  std::vector<std::pair<std::string, double>> totals() const {
    std::vector<std::pair<std::string, double>> v(t_.begin(), t_.end());
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.second > b.second; });
    return v;
  }
#define TIMED(name, call)                                                   \
  LARGE_INTEGER a_, b_;                                                     \
  QueryPerformanceCounter(&a_);                                             \
  auto r_ = call;                                                           \
  QueryPerformanceCounter(&b_);                                             \
  t_[name] += 1e6 * double(b_.QuadPart - a_.QuadPart) / double(f_.QuadPart); \
  ++n_[name];                                                               \
  return r_;
#define TIMED_VOID(name, call)                                              \
  LARGE_INTEGER a_, b_;                                                     \
  QueryPerformanceCounter(&a_);                                             \
  call;                                                                     \
  QueryPerformanceCounter(&b_);                                             \
  t_[name] += 1e6 * double(b_.QuadPart - a_.QuadPart) / double(f_.QuadPart); \
  ++n_[name];
  intptr_t call_next_hook(int c, uintptr_t w, intptr_t l) override { TIMED("call_next_hook", d_.call_next_hook(c, w, l)) }
  uint32_t install_keyboard_hook() override { return d_.install_keyboard_hook(); }
  int remove_keyboard_hook(uint32_t h) override { return d_.remove_keyboard_hook(h); }
  uint32_t install_mouse_hook() override { return d_.install_mouse_hook(); }
  int remove_mouse_hook(uint32_t h) override { return d_.remove_mouse_hook(h); }
  bool foreground_class(char* b, int n, uint32_t* w) override { TIMED("foreground_class", d_.foreground_class(b, n, w)) }
  FocusFacts focus_facts() override { TIMED("focus_facts", d_.focus_facts()) }
  AccessibleAnswer accessible_caret(uint32_t f, Rect* r) override { TIMED("accessible_caret", d_.accessible_caret(f, r)) }
  uint32_t tick_ms() override { return d_.tick_ms(); }
  void keystroke_begins() override { d_.keystroke_begins(); }
  void keystroke_ends() override { d_.keystroke_ends(); }
  bool foreground_program(uint32_t w, char* b, int n) override { TIMED("foreground_program", d_.foreground_program(w, b, n)) }
  bool get_keyboard_state(uint8_t s[256]) override { TIMED("get_keyboard_state", d_.get_keyboard_state(s)) }
  bool set_keyboard_state(const uint8_t s[256]) override { TIMED("set_keyboard_state", d_.set_keyboard_state(s)) }
  int to_ascii(uint32_t v, uint32_t sc, const uint8_t s[256], uint8_t o[2]) override { TIMED("to_ascii", d_.to_ascii(v, sc, s, o)) }
  bool clipboard_offer(const char* t, uint32_t n) override { TIMED("clipboard", d_.clipboard_offer(t, n)) }
  void clipboard_users_paste() override { TIMED_VOID("users_paste", d_.clipboard_users_paste()) }
  bool send_chars(const char* t, uint32_t n) override { TIMED("send_chars", d_.send_chars(t, n)) }
  bool application_answers() override { TIMED("application_answers", d_.application_answers()) }
  void send_key(uint8_t v, uint8_t sc, uint32_t f) override { TIMED_VOID("send_key", d_.send_key(v, sc, f)) }
  void send_key_now(uint8_t v, uint32_t f, const uint8_t m[9]) override { TIMED_VOID("send_key_now", d_.send_key_now(v, f, m)) }
  bool focus_class(char* b, int n) override { TIMED("focus_class", d_.focus_class(b, n)) }
  uint32_t foreground_window() override { TIMED("foreground_window", d_.foreground_window()) }
  intptr_t send_message(uint32_t h, uint32_t m, uintptr_t w, intptr_t l) override { TIMED(("send_message/" + std::to_string(m)), d_.send_message(h, m, w, l)) }
  bool notify_message(uint32_t h, uint32_t m, uintptr_t w, intptr_t l) override { TIMED("notify_message", d_.notify_message(h, m, w, l)) }
  bool notifications_queue() const override { return d_.notifications_queue(); }
  void beep() override { d_.beep(); }
  DeviceContext get_dc(uint32_t h, uint32_t dpi) override { TIMED("get_dc", d_.get_dc(h, dpi)) }
  void release_dc(uint32_t h, DeviceContext dc) override { TIMED_VOID("release_dc", d_.release_dc(h, dc)) }
  bool text_extent(DeviceContext dc, const char* t, int32_t n, Size* o) override { TIMED("text_extent", d_.text_extent(dc, t, n, o)) }
  bool caret_screen_pos(Point* o) override { TIMED("caret", d_.caret_screen_pos(o)) }
  intptr_t physical_pixels_begin() override { TIMED("physical_pixels", d_.physical_pixels_begin()) }
  void physical_pixels_end(intptr_t p) override { TIMED_VOID("physical_pixels", d_.physical_pixels_end(p)) }
  bool to_physical(Point* p) override { TIMED("to_physical", d_.to_physical(p)) }
  bool monitor_at(Point p, MonitorArea* o) override { TIMED("monitor_at", d_.monitor_at(p, o)) }
  int32_t system_metric(Metric m, uint32_t dpi) override { TIMED("system_metric", d_.system_metric(m, dpi)) }
  bool window_rect(uint32_t h, Rect* o) override { TIMED("window_rect", d_.window_rect(h, o)) }
  bool shared_create(const char* n, uint32_t z, SharedBlock* o) override { TIMED("shared_create", d_.shared_create(n, z, o)) }
  void shared_close(SharedBlock* b) override { TIMED_VOID("shared_close", d_.shared_close(b)) }
#undef TIMED
#undef TIMED_VOID
 private:
  Desktop& d_;
  LARGE_INTEGER f_;
  std::map<std::string, double> t_;
  std::map<std::string, int> n_;

 public:
  int calls(const std::string& name) const {
    auto it = n_.find(name);
    return it == n_.end() ? 0 : it->second;
  }
};

struct Row {
  std::string name;
  double value;
  std::string baseline;
};

}  // namespace

int main(int argc, char** argv) {
  const char* list = argc > 1 ? argv[1] : "Z:\\usr\\share\\dict\\american-english-huge";
  const char* json = argc > 2 ? argv[2] : "hook_bench_win32.json";
  const std::vector<std::string> words = read_words(list);
  if (words.empty()) {
    std::fprintf(stderr, "hook_bench_win32: cannot read %s\n", list);
    return 1;
  }
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  const std::string big = std::string(dir) + "wl_bench_big.db";
  const std::string tmp = std::string(dir) + "wl_bench_tmp.db";
  {
    std::ofstream(big, std::ios::binary) << dict_build_image(words);
    std::ofstream(tmp, std::ios::binary) << dict_empty_image();
  }
  const std::string text = paragraph(words, 2000);

  // The real desktop: the application's windows in a thread of their own,
  // an edit with the focus in this one.
  // WORDLARK_BENCH_ONE_THREAD puts them in this thread, as the figures
  // were first taken: every message and move is then a plain call.
  HINSTANCE inst = GetModuleHandleA(nullptr);
  const bool one_thread = std::getenv("WORDLARK_BENCH_ONE_THREAD") != nullptr;
  // A typist's keys come tens of milliseconds apart, long after the
  // application has taken a keystroke's moves and paints; keys sent back
  // to back would time the application's backlog inside the next key.
  // WORDLARK_BENCH_BACK_TO_BACK leaves that wait out.
  const bool back_to_back = std::getenv("WORDLARK_BENCH_BACK_TO_BACK") != nullptr;
  HANDLE app_thread = nullptr;
  if (one_thread) {
    make_application_windows();
  } else {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    app_thread = CreateThread(nullptr, 0, application_thread, ready, 0, nullptr);
    const bool made = app_thread && WaitForSingleObject(ready, 10000) == WAIT_OBJECT_0;
    CloseHandle(ready);
    if (!made) {
      std::fprintf(stderr, "hook_bench_win32: the application's windows were not made\n");
      return 1;
    }
  }
  if (!g_main) return 1;
  HWND frame = CreateWindowExA(0, "STATIC", "target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                               400, nullptr, nullptr, inst, nullptr);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 580, 360,
                              frame, nullptr, inst, nullptr);
  SetForegroundWindow(frame);
  SetFocus(edit);
  pump();

  Config c{};
  c.ime_enabled = 1;
  c.min_word_len = 4;
  for (const char* p = "abcdefghijklmnopqrstuvwxyz"; *p; ++p) c.word_elements[static_cast<uint8_t>(*p)] = 1;
  std::strcpy(c.tmp_db, tmp.c_str());
  std::strcpy(c.db_list, big.c_str());
  config_init_all(g_data, &c);
  g_data.main_window = from_hwnd(g_main);
  g_data.comp_popup = from_hwnd(g_comp);
  g_data.cand_popup = from_hwnd(g_cand);
  for (int i = 0; i < kTipCount; ++i) g_data.tip_popup[i] = from_hwnd(g_tips[i]);
  // The typed keys call the procedure directly; the library's own keys (a
  // paste's, resent keys) come back through a hook on this thread, so that
  // each word is delivered as it is in a program.
  HHOOK own_keys = SetWindowsHookExA(WH_KEYBOARD, thread_hook, nullptr, GetCurrentThreadId());
  if (!own_keys) {
    std::fprintf(stderr, "hook_bench_win32: no keyboard hook on this thread\n");
    return 1;
  }
  g_data.hooks_on = 1;
  g_data.hooks[kLibrary32].keyboard = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(own_keys));

  Win32Desktop real(&g_data, inst, nullptr, nullptr);
  TimedDesktop timed(real);
  const bool profile = std::getenv("WORDLARK_PROFILE") != nullptr;
  Desktop& desktop = profile ? static_cast<Desktop&>(timed) : real;
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  auto us_between = [&](LARGE_INTEGER a, LARGE_INTEGER b) {
    return 1e6 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
  };
  // The paragraph typed once into a fresh library and temporary
  // dictionary: with the popups' savings off (every refresh moves, maps and
  // sends everything), then on, which is how the library runs.
  auto type_paragraph = [&](bool savings, Samples* out) {
    { std::ofstream(tmp, std::ios::binary | std::ios::trunc) << dict_empty_image(); }
    auto process = std::make_unique<HookProcess>(&desktop, &g_data);
    process->popups.savings = savings;
    if (!library_attach(*process)) return false;
    g_typing = process.get();
    auto win32_press = [&](uint8_t vk) {
      const UINT scan = MapVirtualKeyA(vk, 0);
      const intptr_t down = static_cast<intptr_t>(1 | (scan << 16));
      const intptr_t up = static_cast<intptr_t>(static_cast<uintptr_t>(down) | 0xC0000000u);
      LARGE_INTEGER a, b, c;
      QueryPerformanceCounter(&a);
      keyboard_hook(*process, 0, vk, down);
      QueryPerformanceCounter(&b);
      keyboard_hook(*process, 0, vk, up);
      QueryPerformanceCounter(&c);
      pump();  // the pasted text and the popups' own messages
      // Sent after the keystroke's moves and paints, so taken after them.
      if (!one_thread && !back_to_back) {
        DWORD_PTR ignored;
        SendMessageTimeoutA(g_main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
      }
      return KeyTimes{us_between(a, b), us_between(b, c)};
    };
    *out = run(text, process->composition, win32_press);
    g_typing = nullptr;
    library_detach(*process);
    return true;
  };
  Samples unsaved, win32;
  const bool unsaved_typed = type_paragraph(false, &unsaved);
  timed.reset();  // the profile is of the pass that runs as the library does
  if (!unsaved_typed || !type_paragraph(true, &win32)) {
    std::fprintf(stderr, "hook_bench_win32: the dictionaries did not open\n");
    return 1;
  }
  if (profile) {
    std::printf("time in each desktop operation over the paragraph with the savings on:\n");
    for (const auto& [name, us] : timed.totals())
      std::printf("  %-20s %10.0f us in %6d calls, %7.1f us each, %6.1f us a keystroke\n",
                  name.c_str(), us, timed.calls(name), us / std::max(1, timed.calls(name)),
                  us / static_cast<double>(text.size()));
  }

  // The same paragraph on the simulated desktop.
  sim::WorldOptions o;
  o.min_word_len = 4;
  o.db_list = {{{"a", "a"}}};
  sim::SimWorld world(o);
  world.start();
  world.finish();
  { std::ofstream(world.db_path(0), std::ios::binary | std::ios::trunc) << dict_build_image(words); }
  world.load_process();
  auto sim_press = [&](uint8_t vk) {
    LARGE_INTEGER a, b, c;
    QueryPerformanceCounter(&a);
    world.desktop.press(vk);
    QueryPerformanceCounter(&b);
    world.desktop.release(vk);
    QueryPerformanceCounter(&c);
    world.desktop.clear_logs();
    world.app.clear_log();
    return KeyTimes{us_between(a, b), us_between(b, c)};
  };
  const Samples simulated = run(text, world.process().composition, sim_press);

  std::vector<Row> rows;
  auto add = [&](const char* what, const std::vector<double>& w, const std::vector<double>& u,
                 const std::vector<double>& s) {
    for (auto [stat, p] : {std::pair{"p50", 0.5}, std::pair{"p99", 0.99}, std::pair{"max", 1.0}}) {
      const std::string base = std::string("sim/") + what + "/" + stat;
      const std::string plain = std::string("win32_without_savings/") + what + "/" + stat;
      rows.push_back({std::string("win32/") + what + "/" + stat, percentile(w, p), plain});
      rows.push_back({plain, percentile(u, p), base});
      rows.push_back({base, percentile(s, p), ""});
    }
  };
  add("first_letter", win32.first, unsaved.first, simulated.first);
  add("further_letter", win32.further, unsaved.further, simulated.further);
  add("commit", win32.commit, unsaved.commit, simulated.commit);
  add("letter_release", win32.letter_release, unsaved.letter_release, simulated.letter_release);

  std::printf("%zu keystrokes: %zu first letters, %zu further, %zu commits (each pass); the "
              "application's windows in %s%s\n", text.size(), win32.first.size(), win32.further.size(),
              win32.commit.size(), one_thread ? "this thread" : "a thread of their own",
              one_thread || back_to_back ? "" : ", which has taken each keystroke's messages before the next");
  std::printf("%-42s %12s  %-42s %8s\n", "figure", "time", "baseline", "ratio");
  FILE* out = std::fopen(json, "w");
  if (out) std::fprintf(out, "[\n");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    double base = 0;
    for (const Row& b : rows)
      if (b.name == r.baseline) base = b.value;
    const double ratio = base > 0 ? r.value / base : 0;
    if (r.baseline.empty())
      std::printf("%-42s %9.1f us  %-42s %8s\n", r.name.c_str(), r.value, "-", "-");
    else
      std::printf("%-42s %9.1f us  %-42s %7.2fx\n", r.name.c_str(), r.value, r.baseline.c_str(), ratio);
    if (out) {
      std::fprintf(out, "  {\"name\": \"%s\", \"value\": %.3f, \"unit\": \"us\", \"baseline\": %s%s%s, \"ratio\": ",
                   r.name.c_str(), r.value, r.baseline.empty() ? "" : "\"", r.baseline.empty() ? "null" : r.baseline.c_str(),
                   r.baseline.empty() ? "" : "\"");
      if (r.baseline.empty()) std::fprintf(out, "null}");
      else std::fprintf(out, "%.4f}", ratio);
      std::fprintf(out, "%s\n", i + 1 < rows.size() ? "," : "");
    }
  }
  if (out) {
    std::fprintf(out, "]\n");
    std::fclose(out);
    std::printf("figures written to %s\n", json);
  }
  if (app_thread) {
    PostMessageA(g_main, WM_CLOSE, 0, 0);
    WaitForSingleObject(app_thread, 5000);
    CloseHandle(app_thread);
  }
  UnhookWindowsHookEx(own_keys);
  DeleteFileA(big.c_str());
  DeleteFileA(tmp.c_str());
  return 0;
}
