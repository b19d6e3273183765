// wordlark_test_host.exe: stands in for the application in the end-to-end
// runs. It loads the hook library, hands it a settings record built from
// the command line, owns the main window and the popups, and writes every
// message the library sends to a log file, one line each.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/core/popup_protocol.h"
#include "app/win32/clipboard_lender.h"
#include "app/win32/companion.h"
#include "common/exchange_layout.h"
#include "common/keyhook_api.h"
#include "common/messages.h"
#include "keyhook/win32/shared_view.h"

using namespace wordlark;

namespace {

// Runs a small window application around the hook library. WinMain parses the options, makes the
// shared mapping, loads the library, gives it the settings and then the window handles, and enters
// the message loop. The library's popup messages arrive in main_proc and go to g_protocol, which
// works on g_popups; that object opens the exchange buffers, draws the popups and logs the paints.
// Window procedures and WinMain share their state through globals. A quit file or WM_CLOSE ends
// the loop, and the hook is then removed before the library is unloaded.
constexpr UINT_PTR kQuitTimer = 1;

// The command line as paths, numbers and 0 or 1 flags; build_config turns most of it into the
// library's Config. Paths left out go on as empty strings.
struct Options {
  std::string log_path;
  std::string quit_file;
  std::string tmp_db;
  std::string freq;
  std::string db_list;
  std::string exclude;  // the excluded programs, ';' between names
  int min_len = 3;
  int max_len = 0;
  int case_sensitive = 0;
  int disabled = 0;
  int ctrl_v = 0;
  int fkeys = 0;
  int fixed = 0;
};

Options g_opt;
FILE* g_log = nullptr;
HMODULE g_dll = nullptr;
HWND g_main = nullptr;
// Index 0 is handed to the library as comp_popup, index 1 as cand_popup, and the tip popups follow
// from 2; WinMain and create_windows both rely on this order.
HWND g_popup[kPopupWindowCount] = {};
std::string g_text[kPopupWindowCount];  // what each popup shows, for repaints
int g_selected_row = -1;          // highlighted row of the candidate popup
const HookData* g_shared = nullptr;

ConfigInitAllFn p_config_init_all = nullptr;
ConfigReadAllFn p_config_read_all = nullptr;
SetTitleRectFn p_set_title_rect = nullptr;
InitHookFn p_init_hook = nullptr;
DestroyHookFn p_destroy_hook = nullptr;
DeliverHeldFn p_deliver_held = nullptr;

void log_line(const std::string& line) {
  if (!g_log) return;
  std::fputs(line.c_str(), g_log);
  std::fputc('\n', g_log);
  // The harness reads the log while the host runs.
  std::fflush(g_log);
}

// The companion's process number as last seen, 0 for none, so that a line is logged only when it
// changes.
uint32_t g_companion_logged = 0;
int g_ticks = 0;

// As the application does at Exit: held words first, then the keyboard.
void let_go() {
  if (p_deliver_held) {
    const int32_t left = p_deliver_held(1000);
    if (left) log_line("HELD_LEFT " + std::to_string(left));
  }
  companion_stop(1000);
  clipboard_lender_finish();
}

// Control characters would break the one-line-per-message format.
std::string printable(const char* text, uint32_t len) {
  std::string out;
  for (uint32_t i = 0; i < len; ++i) {
    // Unsigned, so that bytes from 0x80 up compare above 0x20 and pass through unchanged; a tab
    // becomes \x09.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// The exchange buffer of `name`, open only for the lifetime of this object.
class IncomingBuffer {
 public:
  explicit IncomingBuffer(const char* name) {
    mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!mapping_) return;
    view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
    if (!view_) return;
    MEMORY_BASIC_INFORMATION info;
    // RegionSize is counted in whole pages, so size() may exceed what the creator asked for: 5000
    // bytes give 8192 with 4096-byte pages. If the query fails, the size stays 0.
    if (VirtualQuery(view_, &info, sizeof info) == sizeof info)
      size_ = static_cast<uint32_t>(info.RegionSize);
  }
  ~IncomingBuffer() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  // A copy would unmap the view and close the handle a second time.
  IncomingBuffer(const IncomingBuffer&) = delete;
  IncomingBuffer& operator=(const IncomingBuffer&) = delete;

  const uint8_t* data() const { return static_cast<const uint8_t*>(view_); }
  uint32_t size() const { return size_; }

 private:
  HANDLE mapping_ = nullptr;
  void* view_ = nullptr;
  uint32_t size_ = 0;
};

// Indexed by BufferRole, so the order must be that of its values.
const char* const kBufferNames[kBufferCount] = {kCompBufferName, kCandBufferName, kTipBufferName};

// Candidate or tip rows as "1:text|2:text"; rows without a text are left out.
std::string join_rows(const std::vector<std::string>& rows) {
  // No numbers are added here, they must already be in the row texts: "1:cat", "" and "3:car" give
  // 1:cat|3:car.
  std::string line;
  for (const std::string& r : rows) {
    if (r.empty()) continue;
    if (!line.empty()) line += "|";
    line += printable(r.data(), static_cast<uint32_t>(r.size()));
  }
  return line;
}

// The popups as the application has them (app/core/popup_protocol.h),
// every paint written to the log as one line once it is drawn.
class HostPopups final : public PopupSurface, public ExchangeSource {
 public:
  void place(int popup, const PopupPlace& p, bool moved) override {
    UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW;
    // An unmoved popup is only shown and raised; the place and size in p are then ignored.
    // SWP_NOACTIVATE leaves the focus with the program being typed into.
    if (!moved) flags |= SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(g_popup[popup], HWND_TOPMOST, p.left, p.top, p.width, p.height, flags);
  }
  void hide(int popup) override { ShowWindow(g_popup[popup], SW_HIDE); }
  void draw(int popup, const PopupsShown& shown) override {
    if (popup == kCompPopupIndex) {
      const std::string rest = printable(shown.rest.data(), static_cast<uint32_t>(shown.rest.size()));
      // The rest stands in brackets after the typed part: "wo" and "rd" show as wo[rd].
      g_text[popup] = printable(shown.typed.data(), static_cast<uint32_t>(shown.typed.size())) +
                      (rest.empty() ? "" : "[" + rest + "]");
    } else if (popup == kCandPopupIndex) {
      std::string text = shown.title;
      for (const std::string& r : shown.rows)
        if (!r.empty()) text += "\n" + printable(r.data(), static_cast<uint32_t>(r.size()));
      g_text[popup] = text;
      g_selected_row = shown.selected_row;
    } else {
      const std::string& t = shown.tips[popup - kFirstTipPopupIndex];
      g_text[popup] = printable(t.data(), static_cast<uint32_t>(t.size()));
    }
    InvalidateRect(g_popup[popup], nullptr, TRUE);
    // UpdateWindow sends WM_PAINT directly, so popup_proc has drawn the popup before draw returns.
    // The text must be stored by then, and later repaints use it again.
    UpdateWindow(g_popup[popup]);
  }
  void paint_taken(BufferRole role, uint32_t serial, bool drawn) override {
    log_paint(role, drawn);
    // Null when the library has no such export; WinMain does not require it.
    if (p_paint_taken) p_paint_taken(role, serial);
  }
  void tell_popups_hidden() override {}
  void tell_display_changed() override {}

  bool buffer(BufferRole role, const uint8_t** data, uint32_t* size) override {
    // The assignment closes a buffer still open for the same role. The pointer handed out is valid
    // until then or until close_buffers, which main_proc calls after each popup message.
    open_[role] = std::make_unique<IncomingBuffer>(kBufferNames[role]);
    if (!open_[role]->data()) return false;
    *data = open_[role]->data();
    *size = open_[role]->size();
    return true;
  }
  const HookData* shared() override { return g_shared; }
  // Each buffer is open for the length of the message that reads it.
  void close_buffers() {
    for (auto& b : open_) b.reset();
  }

  PaintTakenFn p_paint_taken = nullptr;
  // Must point at the protocol's state before the first paint, since log_paint follows it
  // unchecked. WinMain sets it, because g_protocol is constructed after this object.
  const PopupsShown* shown = nullptr;

 private:
  void log_paint(BufferRole role, bool drawn) {
    const char* name = role == kCompBuffer ? "COMP_PAINT" : role == kCandBuffer ? "CAND_PAINT"
                                                                                : "CANDTIP_PAINT";
    if (!drawn) {
      log_line(std::string(name) + " unreadable");
      return;
    }
    const PopupsShown& s = *shown;
    if (role == kCompBuffer) {
      log_line("COMP_PAINT typed=" + printable(s.typed.data(), static_cast<uint32_t>(s.typed.size())) +
               " rest=" + printable(s.rest.data(), static_cast<uint32_t>(s.rest.size())));
    } else if (role == kCandBuffer) {
      log_line("CAND_PAINT sel=" + std::to_string(s.selected_row) + " rows=" + join_rows(s.rows));
    } else {
      std::string line;
      // The number is the tip's position and is kept when others are skipped: an empty first tip
      // and "abc" as the second give 2:abc.
      for (int r = 0; r < kTipCount; ++r) {
        if (s.tips[r].empty()) continue;
        if (!line.empty()) line += "|";
        line += std::to_string(r + 1) + ":" +
                printable(s.tips[r].data(), static_cast<uint32_t>(s.tips[r].size()));
      }
      log_line(line.empty() ? "CANDTIP_PAINT" : "CANDTIP_PAINT " + line);
    }
  }
  std::unique_ptr<IncomingBuffer> open_[kBufferCount];
};

// Must stay above g_protocol, whose constructor is given it: objects of one source file are
// constructed in the order of their definitions.
HostPopups g_popups;
// The stand-in hides at once: it lends no clipboard to wait for.
PopupProtocol g_protocol(g_popups, g_popups, HidesWait::never);

void paint_popup(int i, HDC dc) {
  HWND w = g_popup[i];
  RECT r;
  GetClientRect(w, &r);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  const int line_h = tm.tmHeight;
  // Lines are separated by '\n' in the stored text.
  const std::string& text = g_text[i];
  int y = 0, line = 0;
  size_t at = 0;
  // at may equal the size, so an empty text or an empty last line still takes one round. For
  // "ab\ncd", size 5, the rounds begin at 0 and 3; then at is 6 and the loop ends.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // The candidate popup: line 0 is the title, row r is line r + 1.
    if (i == 1 && line == g_selected_row + 1 && g_selected_row >= 0) {
      // Filled before TextOutA, or the bar would cover the text.
      RECT hl{0, y, r.right, y + line_h};
      FillRect(dc, &hl, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    }
    TextOutA(dc, 1, y, text.data() + at, static_cast<int>(end - at));
    y += line_h;
    ++line;
    at = end + 1;
  }
}

LRESULT CALLBACK popup_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const int i = static_cast<int>(GetWindowLongPtrA(w, GWLP_USERDATA));
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint clears the update region; without it Windows would go on sending WM_PAINT, so the
    // pair runs even for an index out of range.
    HDC dc = BeginPaint(w, &ps);
    if (i >= 0 && i < kPopupWindowCount) paint_popup(i, dc);
    EndPaint(w, &ps);
    return 0;
  }
  // Keeps a click from activating the popup, which would take the focus from the program being
  // typed into.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcA(w, msg, wp, lp);
}

void toggle(int32_t Config::*field, const char* name, UINT command) {
  Config c;
  // The whole record is read, changed in one field and written back, so the other settings stay as
  // the library has them. Subtracting from 1 flips a flag only if it is 0 or 1, as build_config
  // sets the two fields toggled here.
  p_config_read_all(&c);
  c.*field = 1 - c.*field;
  p_config_init_all(&c);
  log_line("COMMAND " + std::to_string(command) + " " + name + "=" + std::to_string(c.*field));
  InvalidateRect(g_main, nullptr, TRUE);
}

void paint_main(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT r;
  GetClientRect(w, &r);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  Config c;
  // Asks the library rather than g_opt, so the window shows what toggle has changed.
  p_config_read_all(&c);
  char text[64];
  std::snprintf(text, sizeof text, "Wordlark %s %s", c.ime_enabled ? "on" : "off",
                c.case_sensitive ? "Aa" : "aa");
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 4, 4, text, static_cast<int>(std::strlen(text)));
  EndPaint(w, &ps);
}

LRESULT CALLBACK main_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT lent = 0;
  if (clipboard_lender_message(w, msg, wp, lp, &lent)) return lent;
  switch (msg) {
    case WM_COMP_PAINT:
    case WM_CAND_PAINT:
    case WM_CANDTIP_PAINT:
    case WM_COMP_HIDE:
    case WM_CAND_HIDE:
    case WM_CAND_INDEX:
    case WM_CANDTIP_HIDE:
      // Hide and index messages are logged as they arrive. Paint messages are logged in
      // paint_taken instead, with their decoded content.
      if (msg == WM_COMP_HIDE) log_line("COMP_HIDE");
      if (msg == WM_CAND_HIDE) log_line("CAND_HIDE");
      if (msg == WM_CANDTIP_HIDE) log_line("CANDTIP_HIDE");
      if (msg == WM_CAND_INDEX)
        log_line("CAND_INDEX " + std::to_string(static_cast<int>(wp)) + " " +
                 std::to_string(static_cast<int>(lp)));
      g_protocol.take(msg, wp, lp);
      // Only after take has returned, as the pointers given out by buffer lead into these views.
      g_popups.close_buffers();
      return 0;
    case WM_IMPORT_WORDS: log_line("IMPORT_WORDS"); return 0;
    case WM_IMPORT_PARAGRAPH: log_line("IMPORT_PARAGRAPH"); return 0;
    case WM_TRAY_NOTIFY: log_line("TRAY_NOTIFY"); return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wp);
      if (id == ID_ENABLED)
        toggle(&Config::ime_enabled, "enabled", id);
      else if (id == ID_CASE_SENSITIVE)
        toggle(&Config::case_sensitive, "case", id);
      else
        log_line("COMMAND " + std::to_string(id));
      return 0;
    }
    case WM_TIMER:
      // The timer is set to 100 ms, so the companion is checked about once a second. The timer id
      // is tested first, so other timers do not count.
      if (wp == kQuitTimer && ++g_ticks % 10 == 0) {
        companion_check();
        const uint32_t pid = companion_pid();
        if (pid && pid != g_companion_logged) log_line("COMPANION " + std::to_string(pid));
        // Stored even when 0, so a companion that comes back is logged again.
        g_companion_logged = pid;
      }
      if (wp == kQuitTimer && !g_opt.quit_file.empty() &&
          GetFileAttributesA(g_opt.quit_file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Must come before DestroyWindow: WM_DESTROY posts the quit message, after which WinMain
        // unhooks and unloads the library that let_go still calls.
        let_go();
        DestroyWindow(w);
      }
      return 0;
    case WM_PAINT: paint_main(w); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CLOSE:
      let_go();
      DestroyWindow(w);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(w, msg, wp, lp);
  }
}

bool parse_options(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it: for --log a.txt at i 1, i becomes 2 and the
    // loop goes on at 3. With nothing after the option it fails.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    // atoi gives 0 for text that does not begin with a number, so only a missing value makes this
    // fail.
    auto number = [&](int* out) {
      if (i + 1 >= argc) return false;
      *out = std::atoi(argv[++i]);
      return true;
    };
    bool ok = true;
    if (a == "--log") ok = value(&g_opt.log_path);
    else if (a == "--quit-file") ok = value(&g_opt.quit_file);
    else if (a == "--tmp-db") ok = value(&g_opt.tmp_db);
    else if (a == "--freq") ok = value(&g_opt.freq);
    else if (a == "--db-list") ok = value(&g_opt.db_list);
    else if (a == "--exclude") ok = value(&g_opt.exclude);
    else if (a == "--min-len") ok = number(&g_opt.min_len);
    else if (a == "--max-len") ok = number(&g_opt.max_len);
    else if (a == "--case") g_opt.case_sensitive = 1;
    else if (a == "--disabled") g_opt.disabled = 1;
    else if (a == "--ctrl-v") g_opt.ctrl_v = 1;
    else if (a == "--fkeys") g_opt.fkeys = 1;
    else if (a == "--fixed") g_opt.fixed = 1;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "wordlark_test_host: bad option %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

template <size_t N>
bool copy_path(char (&out)[N], const std::string& in) {
  // One place is kept for the terminator: an 8-byte field takes up to 7 characters. A longer path
  // fails instead of being cut, and build_config fails with it.
  if (in.size() >= N) return false;
  std::memcpy(out, in.c_str(), in.size() + 1);
  return true;
}

bool build_config(Config* c) {
  // Fields not set below stay 0, and so do the entries of word_elements, indexed by character
  // code, for anything but ASCII digits and letters.
  std::memset(c, 0, sizeof *c);
  c->use_ctrl_v_paste_key = g_opt.ctrl_v;
  c->choose_by_function_keys = g_opt.fkeys;
  c->case_sensitive = g_opt.case_sensitive;
  c->ime_enabled = g_opt.disabled ? 0 : 1;
  c->min_word_len = g_opt.min_len;
  c->max_candstr_len = g_opt.max_len;
  c->fixed_windows = g_opt.fixed;
  for (int ch = '0'; ch <= '9'; ++ch) c->word_elements[ch] = 1;
  for (int ch = 'A'; ch <= 'Z'; ++ch) c->word_elements[ch] = 1;
  for (int ch = 'a'; ch <= 'z'; ++ch) c->word_elements[ch] = 1;
  return copy_path(c->tmp_db, g_opt.tmp_db) && copy_path(c->freq_tree_file, g_opt.freq) &&
         copy_path(c->db_list, g_opt.db_list);
}

template <typename Fn>
bool lookup(Fn* out, const char* name) {
  *out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
  // WinMain joins the lookups with &&, so only the first missing export is logged.
  if (!*out) log_line(std::string("MISSING_EXPORT ") + name);
  return *out != nullptr;
}

bool register_class(const char* name, WNDPROC proc, HINSTANCE inst, HBRUSH background) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}

bool create_windows(HINSTANCE inst) {
  if (!register_class("wordlark_mainwindow_class", main_proc, inst,
                      static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))))
    return false;
  g_main = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "wordlark_mainwindow_class",
                           "Wordlark", WS_POPUP | WS_DLGFRAME, 300, 0, 150, 50, nullptr, nullptr,
                           inst, nullptr);
  if (!g_main) return false;

  for (int i = 0; i < kPopupWindowCount; ++i) {
    char cls[32];
    // Each popup gets a class of its own: index 0 is error_class_name1, 1 is error_class_name2 and
    // 2 is candtip_wnd_class0.
    if (i < 2)
      std::snprintf(cls, sizeof cls, "error_class_name%d", i + 1);
    else
      std::snprintf(cls, sizeof cls, "candtip_wnd_class%d", i - 2);
    if (!register_class(cls, popup_proc, inst, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))))
      return false;
    DWORD style = WS_POPUP | WS_DISABLED;
    if (i < 2) style |= WS_DLGFRAME;
    // g_main is the owner, so destroying it destroys the popups too.
    g_popup[i] = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls, "", style, 0, 0, 10, 10,
                                 g_main, nullptr, inst, nullptr);
    if (!g_popup[i]) return false;
    SetWindowLongPtrA(g_popup[i], GWLP_USERDATA, i);
  }
  ShowWindow(g_main, SW_SHOWNOACTIVATE);
  UpdateWindow(g_main);
  return true;
}

// Window handles have 32 significant bits on Windows, so the narrowing loses nothing.
uint32_t handle32(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  if (!parse_options(__argc, __argv)) return 2;
  if (!g_opt.log_path.empty()) g_log = std::fopen(g_opt.log_path.c_str(), "ab");

  HANDLE mapping = nullptr;
  const SharedMapping* view = create_shared_mapping(&mapping);
  g_shared = view ? &view->data : nullptr;
  g_popups.shown = &g_protocol.shown();
  if (!view) {
    log_line("SHARED_FAILED " + std::to_string(GetLastError()));
    log_line("HOOK_FAILED");
    return 1;
  }
  g_dll = LoadLibraryA("wordlark_keyhook.dll");
  if (!g_dll) {
    log_line("LOAD_FAILED " + std::to_string(GetLastError()));
    log_line("HOOK_FAILED");
    return 1;
  }
  const bool found = lookup(&p_config_init_all, "wlkh_config_init_all") &&
                     lookup(&p_config_read_all, "wlkh_config_read_all") &&
                     lookup(&p_set_title_rect, "wlkh_set_title_rect") &&
                     lookup(&p_init_hook, "wlkh_init_hook") &&
                     lookup(&p_destroy_hook, "wlkh_destroy_hook") &&
                     lookup(&p_deliver_held, "wlkh_deliver_held");
  Config c;
  if (!found || !build_config(&c)) {
    log_line("HOOK_FAILED");
    FreeLibrary(g_dll);
    return 1;
  }
  {
    // A library instance that outlived an earlier run would still hold its
    // settings; the harness wants to know.
    Config before;
    // Has to be read before p_config_init_all overwrites the settings. The last byte of the path
    // is then set to zero, so that the text surely ends within the field.
    p_config_read_all(&before);
    before.tmp_db[sizeof before.tmp_db - 1] = '\0';
    if (before.tmp_db[0]) log_line(std::string("STALE tmp_db=") + before.tmp_db);
  }
  p_config_init_all(&c);
  // This export and the next are optional: without them the run goes on, with no paint reports and
  // no excluded programs passed.
  g_popups.p_paint_taken = reinterpret_cast<PaintTakenFn>(
      reinterpret_cast<void*>(GetProcAddress(g_dll, "wlkh_paint_taken")));
  if (auto excluded = reinterpret_cast<ExcludedProgramsFn>(
          reinterpret_cast<void*>(GetProcAddress(g_dll, "wlkh_excluded_programs"))))
    lstrcpynA(excluded(), g_opt.exclude.c_str(), kExcludedProgramsChars);

  // The windows must exist before p_init_hook, whose parameters carry their handles.
  if (!create_windows(inst)) {
    log_line("WINDOWS_FAILED " + std::to_string(GetLastError()));
    log_line("HOOK_FAILED");
    FreeLibrary(g_dll);
    return 1;
  }

  InitHookParams params{};
  params.main_window = handle32(g_main);
  params.instance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inst));
  params.comp_popup = handle32(g_popup[0]);
  params.cand_popup = handle32(g_popup[1]);
  for (int i = 0; i < kTipCount; ++i) params.tip_popup[i] = handle32(g_popup[2 + i]);
  if (!p_init_hook(params)) {
    log_line("HOOK_FAILED");
    DestroyWindow(g_main);
    FreeLibrary(g_dll);
    return 1;
  }
  SetTimer(g_main, kQuitTimer, 100, nullptr);
  // After the 32-bit hook: the 64-bit one is then called first.
  if (companion_start()) {
    g_companion_logged = companion_pid();
    log_line("COMPANION " + std::to_string(g_companion_logged));
  }
  log_line("READY");

  MSG m;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; testing for more than 0 ends the loop on
  // both.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // Lies in the library itself, so it must run before FreeLibrary.
  p_destroy_hook();
  FreeLibrary(g_dll);
  log_line("EXIT");
  if (g_log) std::fclose(g_log);
  return 0;
}
