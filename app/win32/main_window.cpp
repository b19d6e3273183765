#include "app/win32/main_window.h"

#include <commctrl.h>


#include "app/res/resource.h"
#include "app/settings/settings_store.h"
#include "app/win32/app.h"
#include "app/win32/clipboard_commands.h"
#include "app/win32/clipboard_lender.h"
#include "app/win32/keyboard_hooks.h"
#include "app/win32/options_sheet.h"
#include "app/win32/popup_windows.h"
#include "app/win32/typing_window.h"
#include "app/win32/shell.h"
#include "common/keyhook_api.h"
#include "common/messages.h"

namespace wordlark {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_DLGFRAME;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

constexpr int kToolbarImages = 7;
constexpr int kEnabledImage = 3;
constexpr int kDisabledImage = 6;  // the power sign greyed

struct ToolButton {
  int image;
  int command;
};
constexpr ToolButton kButtons[] = {
    {0, ID_PARAGRAPH_FROM_CLIPBOARD}, {1, ID_WORDS_FROM_CLIPBOARD}, {2, ID_OPTION},
    {3, ID_ENABLED},                  {4, ID_CASE_SENSITIVE},       {5, ID_HELP_INDEX},
};

void build_toolbar(HWND window) {
  HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS,
                             0, 0, 0, 0, window, reinterpret_cast<HMENU>(IDC_TOOLBAR),
                             app().instance, nullptr);
  if (!bar) return;  // the window works without it
  SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  HBITMAP images = LoadBitmapA(app().instance, MAKEINTRESOURCEA(IDB_TOOLBAR));
  if (images) {
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(images)};
    SendMessageA(bar, TB_ADDBITMAP, kToolbarImages, reinterpret_cast<LPARAM>(&add));
  }
  TBBUTTON buttons[6] = {};
  for (int i = 0; i < 6; ++i) {
    const int command = kButtons[i].command;
    buttons[i].iBitmap = kButtons[i].image;
    buttons[i].idCommand = command;
    buttons[i].fsState = TBSTATE_ENABLED;
    // The two switches show their state: pressed while on.
    buttons[i].fsStyle =
        command == ID_ENABLED || command == ID_CASE_SENSITIVE ? TBSTYLE_CHECK : TBSTYLE_BUTTON;
  }
  SendMessageA(bar, TB_ADDBUTTONSA, 6, reinterpret_cast<LPARAM>(buttons));
}

const char* tooltip_text(UINT_PTR command) {
  const Config& c = app().settings->config;
  switch (command) {
    case ID_HELP_INDEX: return "Help";
    case ID_OPTION: return "Option";
    case ID_ENABLED: return c.ime_enabled ? "Toggle into disabled" : "Toggle into enabled";
    case ID_WORDS_FROM_CLIPBOARD: return "Analyze words from clipboard and insert them";
    case ID_PARAGRAPH_FROM_CLIPBOARD: return "Insert clipboard with assigned key";
    case ID_CASE_SENSITIVE:
      return c.case_sensitive ? "Toggle into case insensitive search"
                              : "Toggle into case sensitive search";
    default: return nullptr;
  }
}

void set_cursor(HWND window) {
  RECT r;
  POINT pt;
  GetWindowRect(window, &r);
  GetCursorPos(&pt);
  const int g = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXDLGFRAME);
  const RECT inner{r.left + g, r.top + g, r.right - g, r.bottom - g};
  auto inside = [&](const RECT& x) {
    return pt.x >= x.left && pt.x <= x.right && pt.y >= x.top && pt.y <= x.bottom;
  };
  SetCursor(LoadCursor(nullptr, inside(r) && !inside(inner) ? IDC_SIZEALL : IDC_ARROW));
}

// The application's record is the settings in force: every change is
// made there, handed to the library and saved at once.
void toggle(HWND window, int32_t Config::*field) {
  SettingsStore& s = *app().settings;
  s.config.*field = switched(s.config.*field);
  s.push_config();
  s.save_ini();
  update_check_marks(window);
  // Off from the menu, the hook no longer paints or hides: nothing of a
  // word being typed may stay on the screen.
  if (field == &Config::ime_enabled && !s.config.ime_enabled) hide_popups();
}

// Completion rests while a modal task runs, the setting untouched (a Ctrl
// tap meanwhile still switches it); then the program the user was typing
// in has the keyboard again.
template <class Task>
void with_hook_suspended(Task task) {
  auto suspend = hook_export<SuspendFn>("wlkh_suspend");
  const HWND typing = typing_window();
  if (suspend) suspend(1);
  task();
  if (suspend) suspend(0);
  return_to_typing_window(typing);
}

void close_window(HWND window) {
  SettingsStore& s = *app().settings;
  RECT r;
  if (!GetWindowRect(window, &r)) return;  // nothing saved, the window stays
  s.config.toolbar_x_pos = r.left;
  s.config.toolbar_y_pos = r.top;
  s.push_config();
  s.save_ini();
  // Words still held in programs go in where they were typed before the
  // keyboard is let go; the clipboard lender may be asked meanwhile.
  keyboard_hooks_stop(kLetGoMs);
  clipboard_lender_finish();
  // The loop ends and the program with it; its windows go with the
  // process. Destroying the toolbar first would cost Wine without a
  // window manager 2 s waiting for the window to be withdrawn.
  PostQuitMessage(0);
}

// The clipboard commands' boxes and the options sheet are one at a time:
// a second Ctrl+I while the first box is open brings that box forward.
bool g_modal_open = false;

template <class Task>
void one_at_a_time(HWND window, Task task) {
  if (g_modal_open) {
    HWND open = GetLastActivePopup(window);
    if (open && open != window) SetForegroundWindow(open);
    return;
  }
  g_modal_open = true;
  task();
  g_modal_open = false;
}

void run_command(HWND window, UINT command) {
  switch (command) {
    case ID_EXIT: PostMessageA(window, WM_CLOSE, 0, 0); break;
    case ID_HELP_INDEX: show_help("index.html"); break;
    case ID_OPTION:
      one_at_a_time(window, [&] {
        with_hook_suspended([&] { show_options(window, app().instance); });
        update_check_marks(window);
      });
      break;
    case ID_ENABLED: toggle(window, &Config::ime_enabled); break;
    case ID_WORDS_FROM_CLIPBOARD:
      one_at_a_time(window, [&] {
        MessageBoxA(window, words_from_clipboard().c_str(), "Information", MB_OK);
      });
      break;
    case ID_PARAGRAPH_FROM_CLIPBOARD:
      one_at_a_time(window, [&] { with_hook_suspended([&] { paragraph_from_clipboard(window); }); });
      break;
    case ID_CASE_SENSITIVE: toggle(window, &Config::case_sensitive); break;
    case ID_FIXED_WINDOWS: toggle(window, &Config::fixed_windows); break;
    case ID_ABOUT: show_about(window); break;
    case ID_KEYBOARD: show_help("hotkey_list.html"); break;
    default: break;
  }
}

LRESULT CALLBACK main_window_proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (handle_display_message(window, msg, wparam, lparam, &result)) return result;
  if (clipboard_lender_message(window, msg, wparam, lparam, &result)) {
    // The word's text is out of the way (handed over, or refused and so
    // typed): the popups it left may go now.
    if (msg == WM_RENDERFORMAT || (msg == WM_COPYDATA && result == 0)) popups_after_paste(window);
    return result;
  }
  switch (msg) {
    case WM_CREATE:
      build_toolbar(window);
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (hdr && hdr->code == TTN_NEEDTEXTA) {
        auto* tip = reinterpret_cast<NMTTDISPINFOA*>(lparam);
        tip->hinst = nullptr;
        if (const char* text = tooltip_text(tip->hdr.idFrom))
          tip->lpszText = const_cast<char*>(text);
      }
      return 0;
    }
    case WM_SETCURSOR:
      set_cursor(window);
      return 0;
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcA(window, msg, wparam, lparam);
      return hit == HTBORDER ? HTCAPTION : hit;
    }
    case WM_LBUTTONDOWN:
      SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      return 0;
    case WM_COMMAND:
      run_command(window, LOWORD(wparam));
      return 0;
    case WM_CLOSE:
      close_window(window);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The session ends once this returns: everything a close does, now.
      if (wparam) close_window(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_IMPORT_WORDS:
    case WM_IMPORT_PARAGRAPH:
      // The hook sends these from inside a keystroke of another program:
      // release it before the modal box, or that program hangs under it
      // and takes the keystroke only after Ctrl is up, as a plain letter.
      if (InSendMessage()) ReplyMessage(0);
      SendMessageA(window, WM_COMMAND,
                   msg == WM_IMPORT_WORDS ? ID_WORDS_FROM_CLIPBOARD : ID_PARAGRAPH_FROM_CLIPBOARD, 0);
      return 0;
    case WM_LEARN_FAILED:
      // Sent from inside a keystroke: the program typed in goes on first.
      if (InSendMessage()) ReplyMessage(0);
      tell_learning_failure();
      return 0;
    case WM_TRAY_NOTIFY:
      return tray_callback(window, lparam);
    default:
      return DefWindowProcA(window, msg, wparam, lparam);
  }
}

}  // namespace

bool register_main_window_class(HINSTANCE instance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = main_window_proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_WORDLARK));
  wc.hIconSm = static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(IDI_WORDLARK), IMAGE_ICON, 16, 16, 0));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
  wc.lpszClassName = kMainWindowClass;
  return RegisterClassExA(&wc) != 0;
}

HWND create_main_window(HINSTANCE instance, int x, int y) {
  RECT r{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, kStyle, TRUE, kExStyle);
  return CreateWindowExA(kExStyle, kMainWindowClass, "Wordlark", kStyle, x, y, r.right - r.left,
                         r.bottom - r.top, nullptr, nullptr, instance, nullptr);
}

namespace {

// The toolbar's switches and the tray icon say whether completion is on
// and whether search is case-sensitive.
void show_state(HWND window, const Config& c) {
  if (HWND bar = GetDlgItem(window, IDC_TOOLBAR)) {
    SendMessageA(bar, TB_CHECKBUTTON, ID_ENABLED, MAKELONG(c.ime_enabled ? TRUE : FALSE, 0));
    SendMessageA(bar, TB_CHANGEBITMAP, ID_ENABLED,
                 MAKELPARAM(c.ime_enabled ? kEnabledImage : kDisabledImage, 0));
    SendMessageA(bar, TB_CHECKBUTTON, ID_CASE_SENSITIVE,
                 MAKELONG(c.case_sensitive ? TRUE : FALSE, 0));
  }
  const int icon = c.ime_enabled ? IDI_WORDLARK : IDI_WORDLARK_OFF;
  // Shared icons from the module's resources: nothing to free.
  tray_update(static_cast<HICON>(LoadImageA(app().instance, MAKEINTRESOURCEA(icon), IMAGE_ICON,
                                            16, 16, LR_SHARED)),
              tray_tip_text(c.ime_enabled != 0));
}

}  // namespace

void update_check_marks(HWND window) {
  const Config& c = app().settings->config;
  show_state(window, c);
  HMENU menu = GetMenu(window);
  if (!menu) return;
  auto mark = [&](UINT id, int32_t on) {
    CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  mark(ID_CASE_SENSITIVE, c.case_sensitive);
  mark(ID_ENABLED, c.ime_enabled);
  mark(ID_FIXED_WINDOWS, c.fixed_windows);
}

const wchar_t* tray_tip_text(bool enabled) {
  return enabled ? L"Wordlark \u2014 completion on" : L"Wordlark \u2014 completion off";
}

}  // namespace wordlark
