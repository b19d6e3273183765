// wordlark_target.exe: a window to type into for the end-to-end harness,
// with a plain multi-line edit, a password edit and a rich edit that shows
// '*' for what is typed (set by EM_SETPASSWORDCHAR, no style), in that child
// order. --password starts with the focus on the password edit,
// --rich-password on the rich edit. --late-paste MS makes the plain edit
// paste (Shift+Insert, Ctrl+V) by reading the clipboard MS milliseconds
// after the paste key, as some programs do.
//
// --own-caret gives the focus to a control that draws its own caret, as
// browsers and editors of their own make do (no CreateCaret): it takes
// WM_CHAR, pastes on Ctrl+V and WM_PASTE but not on Shift+Insert, and
// publishes its caret as the accessible object OBJID_CARET (accLocation,
// accState). --own-caret-silent is the same control answering nothing for
// it. --caret-log FILE writes each place the caret is reported at,
// "x y w h" on the screen, and each text pasted, "pasted TEXT", one a line.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND g_plain = nullptr;
HWND g_password = nullptr;
HWND g_rich_password = nullptr;
HWND g_focus = nullptr;  // the edit that takes the focus whenever the window does
UINT g_late_ms = 0;
UINT_PTR g_next_timer = 100;

// ---- the control that draws its own caret

constexpr char kOwnCaretClass[] = "WordlarkOwnCaret";
HWND g_own = nullptr;
bool g_publish_caret = false;
const char* g_caret_log = nullptr;
constexpr int kMargin = 4;

// The caret's place in the control's client area: after the text.
RECT own_caret_rect() {
  RECT r{kMargin, kMargin, kMargin + 1, kMargin + 16};
  char text[4096];
  const int n = GetWindowTextA(g_own, text, sizeof text);
  HDC dc = GetDC(g_own);
  if (!dc) return r;
  SIZE size{};
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  GetTextExtentPoint32A(dc, text, n, &size);
  ReleaseDC(g_own, dc);
  r.left = kMargin + size.cx;
  r.right = r.left + 1;
  r.bottom = r.top + (tm.tmHeight > 0 ? tm.tmHeight : 16);
  return r;
}

// The smallest accessible caret: where it is, and that it is visible.
class CaretObject final : public IAccessible {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&refs_); }  // static
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override {
    if (p) *p = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** p) override {
    if (p) *p = nullptr;
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT, BSTR* b) override { return none(b); }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* b) override { return none(b); }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* b) override { return none(b); }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
    if (!self(id) || !role) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_CARET;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
    if (!self(id) || !state) return E_INVALIDARG;
    state->vt = VT_I4;
    state->lVal = 0;  // visible
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* b) override { return none(b); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* b, VARIANT, LONG*) override { return none(b); }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* b) override { return none(b); }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* v) override {
    if (v) v->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* v) override {
    if (v) v->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* b) override { return none(b); }
  HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT id) override {
    if (!self(id) || !x || !y || !w || !h) return E_INVALIDARG;
    const RECT r = own_caret_rect();
    POINT at{r.left, r.top};
    ClientToScreen(g_own, &at);
    *x = at.x;
    *y = at.y;
    *w = r.right - r.left;
    *h = r.bottom - r.top;
    if (g_caret_log) {
      if (FILE* f = std::fopen(g_caret_log, "ab")) {
        std::fprintf(f, "%ld %ld %ld %ld\n", *x, *y, *w, *h);
        std::fclose(f);
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* v) override {
    if (v) v->vt = VT_EMPTY;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG, LONG, VARIANT* v) override {
    if (v) v->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  static bool self(const VARIANT& id) { return id.vt == VT_I4 && id.lVal == CHILDID_SELF; }
  static HRESULT none(BSTR* b) {
    if (b) *b = nullptr;
    return S_FALSE;
  }
  LONG refs_ = 1;
};

CaretObject g_caret_object;

void own_paste() {
  if (!OpenClipboard(g_own)) return;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* text = static_cast<const char*>(GlobalLock(h))) {
      char now[4096];
      GetWindowTextA(g_own, now, sizeof now);
      std::string t = now;
      t += text;
      SetWindowTextA(g_own, t.c_str());
      if (g_caret_log) {
        if (FILE* f = std::fopen(g_caret_log, "ab")) {
          std::fprintf(f, "pasted %s\n", text);
          std::fclose(f);
        }
      }
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  InvalidateRect(g_own, nullptr, TRUE);
}

LRESULT CALLBACK own_caret_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETOBJECT:
      if (g_publish_caret && static_cast<DWORD>(lp) == static_cast<DWORD>(OBJID_CARET))
        return LresultFromObject(IID_IAccessible, wp, &g_caret_object);
      break;
    case WM_CHAR: {
      char now[4096];
      const int n = GetWindowTextA(w, now, sizeof now);
      std::string t(now, n > 0 ? n : 0);
      if (wp == VK_BACK) {
        if (!t.empty()) t.pop_back();
      } else if (wp >= 0x20 && wp != 0x7F) {
        t.push_back(static_cast<char>(wp));
      } else {
        return 0;  // Ctrl+V's character and the like
      }
      SetWindowTextA(w, t.c_str());
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    case WM_KEYDOWN:
      // Shift+Insert means nothing here.
      if (wp == 'V' && (GetKeyState(VK_CONTROL) & 0x8000)) own_paste();
      return 0;
    case WM_PASTE: own_paste(); return 0;
    case WM_LBUTTONDOWN: SetFocus(w); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      char text[4096];
      const int n = GetWindowTextA(w, text, sizeof text);
      SetBkMode(dc, TRANSPARENT);
      TextOutA(dc, kMargin, kMargin, text, n);
      if (GetFocus() == w) {
        const RECT r = own_caret_rect();
        PatBlt(dc, r.left, r.top, 1, r.bottom - r.top, BLACKNESS);
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, TRUE); return 0;
    default: break;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

bool is_paste_key(const MSG& m) {
  if (m.message != WM_KEYDOWN || m.hwnd != g_plain) return false;
  const bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000;
  return (m.wParam == VK_INSERT && shift && !ctrl) || (m.wParam == 'V' && ctrl);
}

void paste_now() {
  // Opened as an edit control opens it, with its own window.
  if (!OpenClipboard(g_plain)) return;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* text = static_cast<const char*>(GlobalLock(h))) {
      SendMessageA(g_plain, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
}

LRESULT CALLBACK main_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      g_plain = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE |
                                    ES_AUTOVSCROLL | ES_WANTRETURN,
                                10, 10, 460, 150, w, reinterpret_cast<HMENU>(1), cs->hInstance,
                                nullptr);
      g_password = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "",
                                   WS_CHILD | WS_VISIBLE | ES_PASSWORD | ES_AUTOHSCROLL, 10, 170,
                                   460, 24, w, reinterpret_cast<HMENU>(2), cs->hInstance, nullptr);
      LoadLibraryA("riched20.dll");
      g_rich_password = CreateWindowExA(WS_EX_CLIENTEDGE, "RichEdit20A", "",
                                        WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 200, 460, 24,
                                        w, reinterpret_cast<HMENU>(3), cs->hInstance, nullptr);
      if (g_rich_password) SendMessageA(g_rich_password, EM_SETPASSWORDCHAR, '*', 0);
      g_own = CreateWindowExA(WS_EX_CLIENTEDGE, kOwnCaretClass, "", WS_CHILD | WS_VISIBLE, 10, 230,
                              460, 24, w, reinterpret_cast<HMENU>(4), cs->hInstance, nullptr);
      return (g_plain && g_password && g_rich_password && g_own) ? 0 : -1;
    }
    case WM_ACTIVATE:
      // The window itself never keeps the focus: it goes to the chosen edit.
      if (LOWORD(wp) != WA_INACTIVE && g_focus) SetFocus(g_focus);
      return 0;
    case WM_SETFOCUS:
      if (g_focus) SetFocus(g_focus);
      return 0;
    case WM_TIMER:
      KillTimer(w, wp);
      paste_now();
      return 0;
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(w, msg, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  bool password = false, rich_password = false, own_caret = false;
  for (int i = 1; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--password") == 0) password = true;
    if (std::strcmp(__argv[i], "--rich-password") == 0) rich_password = true;
    if (std::strcmp(__argv[i], "--own-caret") == 0) own_caret = g_publish_caret = true;
    if (std::strcmp(__argv[i], "--own-caret-silent") == 0) own_caret = true;
    if (std::strcmp(__argv[i], "--caret-log") == 0 && i + 1 < __argc) g_caret_log = __argv[++i];
    if (std::strcmp(__argv[i], "--late-paste") == 0 && i + 1 < __argc)
      g_late_ms = static_cast<UINT>(std::atoi(__argv[++i]));
  }

  // LresultFromObject hands the caret object over through COM.
  const bool com = own_caret && SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  WNDCLASSA own{};
  own.lpfnWndProc = own_caret_proc;
  own.hInstance = inst;
  own.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  own.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  own.lpszClassName = kOwnCaretClass;
  if (!RegisterClassA(&own)) return 1;

  WNDCLASSA wc{};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "wordlark_target_class";
  if (!RegisterClassA(&wc)) return 1;
  HWND w = CreateWindowExA(0, "wordlark_target_class", "Wordlark Target", WS_OVERLAPPEDWINDOW, 20,
                           120, 500, 320, nullptr, nullptr, inst, nullptr);
  if (!w) return 1;
  g_focus = password ? g_password : rich_password ? g_rich_password : own_caret ? g_own : g_plain;
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  SetFocus(g_focus);

  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (g_late_ms && is_paste_key(m)) {
      SetTimer(w, g_next_timer++, g_late_ms, nullptr);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (com) CoUninitialize();
  return 0;
}
