/*
 * Shows the settings as a property sheet of four pages and writes the user's changes back to the
 * application's one settings record. show_options hands the pages to the system's property sheet,
 * which then drives each by messages: WM_INITDIALOG fills the controls from the record, WM_COMMAND
 * enables Apply, and PSN_KILLACTIVE and PSN_APPLY read the controls back, push the record to the
 * library and save it. Leaving a page therefore stores it already, before OK or Apply. The pages
 * share the record and the g_filling flag, and each writes only its own fields.
 */
#include "app/win32/options_sheet.h"

#include <commctrl.h>
#include <commdlg.h>
#include <prsht.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/options_logic.h"
#include "app/core/window_fit.h"
#include "app/res/resource.h"
#include "app/settings/settings_store.h"
#include "app/win32/app.h"
#include "app/win32/shell.h"
#include "common/name_list.h"

namespace wordlark {
namespace {

// The store must exist before a page is filled; start-up creates it ahead of the main window that
// opens this sheet.
SettingsStore& settings() { return *app().settings; }

// A notification's answer goes back through the dialog's message result.
INT_PTR answer(HWND page, LONG_PTR result) {
  // A dialog procedure's own return value only tells that the message was handled, so the result
  // needs this slot and TRUE with it. For PSN_KILLACTIVE, 0 lets the page go and TRUE holds it;
  // for PSN_APPLY, 0 accepts the changes.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
  return TRUE;
}

// While a page fills its controls, their change notifications are its own.
bool g_filling = false;

// The first change on a page enables Apply.
void mark_changed(HWND page) {
  // The page's parent is the sheet, which owns the Apply button.
  if (!g_filling) PropSheet_Changed(GetParent(page), page);
}

// A field typed in or a radio button chosen.
bool is_change(WPARAM wparam) {
  // The high word is the notification code and the low word the control's id. A check box reports
  // BN_CLICKED too, so the prediction switch counts as a change as well.
  const WORD code = HIWORD(wparam);
  return code == EN_CHANGE || code == BN_CLICKED;
}

// Each page fills its controls with the notifications of that held back.
template <class Fill>
void fill_page(Fill fill) {
  // Setting an edit control's text sends EN_CHANGE before the call returns, so the flag has to be
  // up around the whole fill; otherwise Apply would be enabled on a page nobody touched.
  g_filling = true;
  fill();
  g_filling = false;
}

void store_and_save() {
  settings().push_config();
  settings().save_ini();
}

// Sets both buttons outright, because CheckDlgButton does not clear the other button of a group.
void check_pair(HWND page, int first, int second, bool first_checked) {
  CheckDlgButton(page, first, first_checked ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, second, first_checked ? BST_UNCHECKED : BST_CHECKED);
}

INT_PTR CALLBACK general_page(HWND page, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    fill_page([&] {
      check_pair(page, IDC_RADIO_SHIFT_INSERT, IDC_RADIO_CTRL_V,
                 settings().config.use_ctrl_v_paste_key == 0);
      // One less than the field, leaving room for the terminator; the read on apply passes the
      // full size, which counts it.
      SendDlgItemMessageA(page, IDC_EXCLUDED_PROGRAMS, EM_LIMITTEXT, kExcludedProgramsChars - 1, 0);
      SetDlgItemTextA(page, IDC_EXCLUDED_PROGRAMS, settings().excluded_programs);
      CheckDlgButton(page, IDC_PREDICT_NEXT,
                     settings().config.predict_next != 0 ? BST_CHECKED : BST_UNCHECKED);
    });
    return FALSE;
  }
  if (msg == WM_COMMAND && is_change(wparam)) {
    mark_changed(page);
    return FALSE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  switch (reinterpret_cast<NMHDR*>(lparam)->code) {
    case PSN_HELP:
      show_help("configure_style.html");
      return TRUE;
    case PSN_APPLY:
    case PSN_KILLACTIVE:
      // Shift+Insert checked stores 0, anything else 1, the inverse of the test that filled the
      // pair.
      settings().config.use_ctrl_v_paste_key =
          IsDlgButtonChecked(page, IDC_RADIO_SHIFT_INSERT) == BST_CHECKED ? 0 : 1;
      GetDlgItemTextA(page, IDC_EXCLUDED_PROGRAMS, settings().excluded_programs,
                      kExcludedProgramsChars);
      settings().config.predict_next = IsDlgButtonChecked(page, IDC_PREDICT_NEXT) == BST_CHECKED ? 1 : 0;
      store_and_save();
      return answer(page, 0);
  }
  return FALSE;
}

INT_PTR CALLBACK syntax_page(HWND page, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    fill_page([&] {
      SetDlgItemTextA(page, IDC_SYNTAX_TEXT, word_elements_text(settings().config).c_str());
    });
    return FALSE;
  }
  if (msg == WM_COMMAND && is_change(wparam)) {
    mark_changed(page);
    return FALSE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  switch (reinterpret_cast<NMHDR*>(lparam)->code) {
    case PSN_HELP:
      show_help("configure_syntax.html");
      return TRUE;
    case PSN_APPLY:
    case PSN_KILLACTIVE: {
      char text[256];
      GetDlgItemTextA(page, IDC_SYNTAX_TEXT, text, sizeof text);  // at most 255 characters
      set_word_elements_from_syntax(&settings().config, text);
      store_and_save();
      return answer(page, 0);
    }
  }
  return FALSE;
}

int32_t read_number(HWND page, int id) {
  char text[64];
  GetDlgItemTextA(page, id, text, sizeof text);
  return parse_signed_number(text);
}

// Checks no range itself: the callers vouch for both lengths. The record is pushed and saved once,
// after all three fields are set.
void apply_style(HWND page, int32_t min_len, int32_t max_len) {
  Config& c = settings().config;
  c.choose_by_function_keys = IsDlgButtonChecked(page, IDC_RADIO_CHOOSE_CTRL) == BST_CHECKED ? 0 : 1;
  c.min_word_len = min_len;
  c.max_candstr_len = max_len;
  store_and_save();
}

INT_PTR CALLBACK style_page(HWND page, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    fill_page([&] {
      const Config& c = settings().config;
      SetDlgItemTextA(page, IDC_MIN_WORD_LEN, std::to_string(c.min_word_len).c_str());
      SetDlgItemTextA(page, IDC_MAX_CAND_LEN, std::to_string(c.max_candstr_len).c_str());
      check_pair(page, IDC_RADIO_CHOOSE_CTRL, IDC_RADIO_CHOOSE_FKEYS,
                 c.choose_by_function_keys == 0);
    });
    return FALSE;
  }
  if (msg == WM_COMMAND && is_change(wparam)) {
    mark_changed(page);
    return FALSE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  switch (reinterpret_cast<NMHDR*>(lparam)->code) {
    case PSN_HELP:
      show_help("configure_style.html");
      return TRUE;
    case PSN_KILLACTIVE: {
      const int32_t min_len = read_number(page, IDC_MIN_WORD_LEN);
      const int32_t max_len = read_number(page, IDC_MAX_CAND_LEN);
      // Both numbers are checked before anything is written, so one bad length also holds back the
      // other and the choice of keys.
      if (!style_value_in_range(min_len) || !style_value_in_range(max_len))
        return answer(page, TRUE);  // the page stays until corrected
      apply_style(page, min_len, max_len);
      return answer(page, 0);
    }
    // No second range check here: the sheet sends PSN_KILLACTIVE to the active page before any
    // PSN_APPLY, and a page that answers TRUE there stops the Apply.
    case PSN_APPLY:
      apply_style(page, read_number(page, IDC_MIN_WORD_LEN), read_number(page, IDC_MAX_CAND_LEN));
      return answer(page, 0);
  }
  return FALSE;
}

// Rebuilds the stored list from the list box, which holds the working copy while the sheet is
// open; inserting and removing touch only the box.
void store_dictionary_list(HWND page) {
  HWND list = GetDlgItem(page, IDC_DICT_LIST);
  std::vector<std::string> names;
  char path[261];
  for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
    const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, i, 0);
    // LB_GETTEXT takes no buffer size, so this test is the only bound. The length leaves out the
    // terminator: 260 characters fit in the 261 bytes, 261 are passed over, and so is LB_ERR,
    // which is negative.
    if (len < 0 || len >= static_cast<LRESULT>(sizeof path)) continue;
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(path));
    names.emplace_back(path);
  }
  join_db_list(names, &settings().config);
  store_and_save();
}

INT_PTR CALLBACK dictionary_page(HWND page, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: {
      HWND list = GetDlgItem(page, IDC_DICT_LIST);
      const Config& c = settings().config;
      // The field may be full to its last byte without a terminator; strnlen stops at its end and
      // the string adds the terminator that split_list's argument needs.
      const std::string text(c.db_list, strnlen(c.db_list, sizeof c.db_list));
      for (const std::string& name : split_list(text.c_str(), ','))
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_DICT_INSERT) {
        // Zeroed because the file dialog reads this buffer first, as the name to start with.
        char path[261] = {};
        if (choose_dictionary_file(page, path, sizeof path)) {
          SendDlgItemMessageA(page, IDC_DICT_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path));
          // Called directly, since a list box altered by messages sends no EN_CHANGE or
          // BN_CLICKED.
          mark_changed(page);
        }
        return TRUE;
      }
      if (LOWORD(wparam) == IDC_DICT_REMOVE) {
        const LRESULT sel = SendDlgItemMessageA(page, IDC_DICT_LIST, LB_GETCURSEL, 0, 0);
        // LB_ERR means no entry is selected; then nothing is removed and Apply stays as it was.
        if (sel != LB_ERR) {
          SendDlgItemMessageA(page, IDC_DICT_LIST, LB_DELETESTRING, sel, 0);
          mark_changed(page);
        }
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      switch (reinterpret_cast<NMHDR*>(lparam)->code) {
        case PSN_HELP:
          show_help("configure_dictionary.html");
          return TRUE;
        case PSN_APPLY:
        case PSN_KILLACTIVE:
          store_dictionary_list(page);
          return answer(page, 0);
      }
      return FALSE;
  }
  return FALSE;
}

// Where the sheet goes: beside its owner (the toolbar) in that monitor's
// work area; without an owner, where it is, moved into its own monitor's.
ScreenRect options_sheet_place(HWND sheet) {
  RECT r{};
  GetWindowRect(sheet, &r);
  const ScreenRect here{r.left, r.top, r.right, r.bottom};
  const HWND owner = GetWindow(sheet, GW_OWNER);
  RECT o{};
  const bool anchored = owner && IsWindowVisible(owner) && GetWindowRect(owner, &o);
  MONITORINFO mi{};
  // GetMonitorInfoA fails unless the size is set first.
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoA(MonitorFromWindow(anchored ? owner : sheet, MONITOR_DEFAULTTONEAREST), &mi))
    return here;
  const ScreenRect area{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  // A hidden owner counts as none, so the sheet is not placed beside a window the user cannot see.
  if (!anchored) return fit_inside(here, area);
  constexpr int32_t kGap = 8;
  return place_beside(here, {o.left, o.top, o.right, o.bottom}, area, kGap);
}

PROPSHEETPAGEA make_page(HINSTANCE instance, int dialog, const char* title, DLGPROC proc) {
  PROPSHEETPAGEA p{};
  p.dwSize = sizeof p;
  p.dwFlags = PSP_USETITLE | PSP_HASHELP;
  p.hInstance = instance;
  p.pszTemplate = MAKEINTRESOURCEA(dialog);
  p.pszTitle = title;
  p.pfnDlgProc = proc;
  return p;
}

// The sheet opens beside the toolbar it was opened from, not over it, and
// wholly inside the work area of the toolbar's monitor.
int CALLBACK sheet_callback(HWND sheet, UINT msg, LPARAM) {
  // By this message the sheet's window exists and has its size, which the placing needs.
  if (msg != PSCB_INITIALIZED) return 0;
  const ScreenRect fitted = options_sheet_place(sheet);
  RECT r;
  if (!GetWindowRect(sheet, &r)) return 0;
  // Only the corner is used: SWP_NOSIZE ignores the zero width and height.
  if (fitted.left != r.left || fitted.top != r.top)
    SetWindowPos(sheet, nullptr, fitted.left, fitted.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

}  // namespace

// Returns 1 with the chosen path in buffer, 0 when the user cancels or the dialog fails, for
// instance on a path longer than size. On entry buffer must hold a terminated string.
int choose_dictionary_file(HWND owner, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The list of filters ends with two null characters: the one written here and the literal's own.
  ofn.lpstrFilter = "Dictionary File(*.db)\0*.db\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = size;
  ofn.lpstrDefExt = "db";
  return GetOpenFileNameA(&ofn) ? 1 : 0;
}

// Without PSH_MODELESS, PropertySheetA returns only when the sheet closes, so the local page array
// outlives its use. The result is 0 however the sheet was closed.
int show_options(HWND parent, HINSTANCE instance) {
  PROPSHEETPAGEA pages[4] = {
      make_page(instance, IDD_PAGE_GENERAL, "General", general_page),
      make_page(instance, IDD_PAGE_SYNTAX, "Syntax", syntax_page),
      make_page(instance, IDD_PAGE_STYLE, "Style", style_page),
      make_page(instance, IDD_PAGE_DICTIONARY, "Dictionary", dictionary_page),
  };
  PROPSHEETHEADERA sheet{};
  sheet.dwSize = sizeof sheet;
  sheet.dwFlags = PSH_PROPSHEETPAGE | PSH_PROPTITLE | PSH_HASHELP | PSH_USECALLBACK;
  sheet.pfnCallback = sheet_callback;
  sheet.hwndParent = parent;
  sheet.hInstance = instance;
  sheet.pszCaption = "Configuration";
  // Must match the length of the page array above.
  sheet.nPages = 4;
  sheet.nStartPage = 0;
  sheet.ppsp = pages;
  PropertySheetA(&sheet);
  return 0;
}

}  // namespace wordlark
