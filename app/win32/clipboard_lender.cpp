#include "app/win32/clipboard_lender.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/core/clipboard_loan.h"
#include "app/win32/clipboard_copy.h"
#include "common/messages.h"

namespace wordlark {
namespace {

constexpr UINT_PTR kLoanTimer = 0x4C4E;
constexpr UINT kPromiseNext = WM_APP + 0x4C4;

HGLOBAL global_copy(const void* data, SIZE_T size, SIZE_T zeros = 0) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size + zeros);
  if (!mem) return nullptr;
  auto* p = static_cast<char*>(GlobalLock(mem));
  if (!p) {
    GlobalFree(mem);
    return nullptr;
  }
  if (size) std::memcpy(p, data, size);
  std::memset(p + size, 0, zeros);
  GlobalUnlock(mem);
  return mem;
}

// A format that tells clipboard watchers to keep out, with its value.
struct Mark {
  UINT format;
  DWORD value;
};

const Mark (&marks())[4] {
  static const Mark m[4] = {
      {RegisterClipboardFormatA("Clipboard Viewer Ignore"), 0},
      {RegisterClipboardFormatA("ExcludeClipboardContentFromMonitorProcessing"), 0},
      {RegisterClipboardFormatA("CanIncludeInClipboardHistory"), 0},
      {RegisterClipboardFormatA("CanUploadToCloudClipboard"), 0},
  };
  return m;
}

// The process whose window has the clipboard open, reading it; 0 when it
// was opened without a window.
uint32_t reading_process() {
  DWORD process = 0;
  if (HWND open = GetOpenClipboardWindow()) GetWindowThreadProcessId(open, &process);
  return process;
}

class Win32ClipboardPort final : public ClipboardPort {
 public:
  explicit Win32ClipboardPort(HWND window) : window_(window) {}

  // Our own emptying of the clipboard also tells the owner it lost it.
  bool emptying = false;

  intptr_t save() override { return reinterpret_cast<intptr_t>(save_clipboard()); }
  void restore(intptr_t saved, uint32_t ours) override {
    emptying = true;
    restore_clipboard(reinterpret_cast<SavedClipboard*>(saved), ours);
    emptying = false;
  }
  void discard(intptr_t saved) override {
    free_saved_clipboard(reinterpret_cast<SavedClipboard*>(saved));
  }
  bool promise_text() override {
    // Another program may hold the clipboard for a moment: a few tries
    // within a few tens of milliseconds, no longer, since the user waits.
    bool open = false;
    for (int attempt = 0; attempt < 8 && !open; ++attempt) {
      open = OpenClipboard(window_) != FALSE;
      if (!open) Sleep(4);
    }
    if (!open) return false;
    emptying = true;
    EmptyClipboard();
    emptying = false;
    SetClipboardData(CF_TEXT, nullptr);
    // Typed words are the user's keystrokes: clipboard managers, Windows'
    // clipboard history and its sharing between machines leave them be.
    for (const Mark& m : marks()) {
      if (!m.format) continue;
      HGLOBAL mem = global_copy(&m.value, sizeof m.value);
      if (mem && !SetClipboardData(m.format, mem)) GlobalFree(mem);
    }
    CloseClipboard();
    return true;
  }
  void render_text(const std::string& text) override {
    // CF_TEXT, the text's own code page: as CF_OEMTEXT a letter beyond
    // ASCII would be read in the OEM code page.
    HGLOBAL mem = global_copy(text.data(), text.size(), 1);
    if (mem && !SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
  }
  void type_text(const std::string& text, const PasteTarget& target) override {
    // Posted: a program that does not answer cannot hold this window up,
    // and the characters keep their order behind one another.
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(target.window));
    if (!w || !IsWindow(w)) return;
    for (char c : text) PostMessageA(w, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  uint32_t sequence() override { return GetClipboardSequenceNumber(); }
  void promise_later() override { PostMessageA(window_, kPromiseNext, 0, 0); }
  void set_timer(uint32_t ms) override { SetTimer(window_, kLoanTimer, ms, nullptr); }
  void kill_timer() override { KillTimer(window_, kLoanTimer); }

 private:
  HWND window_;
};

struct Lender {
  Win32ClipboardPort port;
  ClipboardLoan loan;
  explicit Lender(HWND window) : port(window), loan(port) {}
};

std::unique_ptr<Lender> g_lender;

Lender* lender_for(HWND window) {
  if (!g_lender) g_lender.reset(new (std::nothrow) Lender(window));
  return g_lender.get();
}

}  // namespace

bool clipboard_lender_message(HWND window, UINT msg, WPARAM wparam, LPARAM lparam,
                              LRESULT* result) {
  switch (msg) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (!data || data->dwData != kCopyDataPasteText) return false;
      Lender* l = lender_for(window);
      bool ok = false;
      try {
        PasteRequest who{};
        if (l && data->lpData && data->cbData >= sizeof who) {
          const auto* bytes = static_cast<const char*>(data->lpData);
          std::memcpy(&who, bytes, sizeof who);
          PasteTarget target;
          target.process = who.process;
          target.window = who.window;
          ok = l->loan.offer(std::string(bytes + sizeof who, data->cbData - sizeof who), target);
        }
      } catch (...) {
        ok = false;  // out of memory: the library types the text instead
      }
      *result = ok ? 1 : 0;
      return true;
    }
    case WM_RENDERFORMAT:
      if (wparam == CF_TEXT && g_lender) g_lender->loan.render(reading_process());
      *result = 0;
      return true;
    case WM_RENDERALLFORMATS:
      // Leaving with a promise on the clipboard: it must hold real data.
      if (g_lender && OpenClipboard(window)) {
        if (GetClipboardOwner() == window) g_lender->loan.render(kUnknownReader);
        CloseClipboard();
      }
      *result = 0;
      return true;
    case WM_DESTROYCLIPBOARD:
      if (g_lender && !g_lender->port.emptying) g_lender->loan.lost();
      *result = 0;
      return true;
    case WM_USERS_PASTE:
      if (g_lender) g_lender->loan.users_paste();
      *result = 0;
      return true;
    case WM_TIMER:
      if (wparam != kLoanTimer) return false;
      if (g_lender) g_lender->loan.timer();
      *result = 0;
      return true;
    default:
      if (msg != kPromiseNext) return false;
      if (g_lender) g_lender->loan.promise_next();
      *result = 0;
      return true;
  }
}

void clipboard_lender_finish() {
  if (g_lender) g_lender->loan.finish();
  g_lender.reset();
}

}  // namespace wordlark
