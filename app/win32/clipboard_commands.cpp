#include "app/win32/clipboard_commands.h"

#include <string>

#include "app/core/clipboard_import.h"
#include "app/res/resource.h"
#include "app/settings/settings_store.h"
#include "app/win32/app.h"
#include "app/win32/shell.h"
#include "common/keyhook_api.h"

namespace wordlark {
namespace {

// The plain text on the clipboard; false when there is none or it is empty.
// The clipboard is not held afterwards.
bool clipboard_text(std::string* out) {
  if (!OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* text = static_cast<const char*>(GlobalLock(data))) {
      // The block may lack a zero at its end: read no further than its size.
      const SIZE_T size = GlobalSize(data);
      SIZE_T len = 0;
      while (len < size && text[len]) ++len;
      try {
        out->assign(text, len);
        ok = len > 0;
      } catch (...) {
        ok = false;
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return ok;
}

const std::string* g_preview = nullptr;  // the text while dialog 118 is up
char g_keyword[64];

INT_PTR CALLBACK paragraph_dialog(HWND dlg, UINT msg, WPARAM wparam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      if (!g_preview) return TRUE;
      SetDlgItemTextA(dlg, IDC_PREVIEW, paragraph_preview(*g_preview).c_str());
      SetFocus(GetDlgItem(dlg, IDC_KEYWORD));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: {
          GetDlgItemTextA(dlg, IDC_KEYWORD, g_keyword, static_cast<int>(kKeywordChars + 1));
          // A keyword the dictionary cannot hold: say why, and let the
          // user type another.
          const std::string why = keyword_refusal(g_keyword);
          if (!why.empty()) {
            MessageBoxA(dlg, why.c_str(), "Wordlark", MB_OK | MB_ICONWARNING);
            SetFocus(GetDlgItem(dlg, IDC_KEYWORD));
            return TRUE;
          }
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          g_keyword[0] = '\0';
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

const char* temp_db() { return app().settings ? app().settings->config.tmp_db : ""; }

// Hooked programs read the temporary dictionary while the application
// edits it: they learn of the edit from this count.
uint32_t* temp_edits() {
  const TempEditsFn fn = hook_export<TempEditsFn>("wlkh_temp_edits");
  return fn ? fn() : nullptr;
}

}  // namespace

std::string words_from_clipboard() {
  std::string text, problem;
  const uint32_t added = clipboard_text(&text) ? import_words(temp_db(), text, temp_edits(), &problem) : 0;
  return words_import_message(added, temp_db(), problem);
}

void tell_learning_failure() {
  static std::string told;
  const std::string why = learning_failure_message(temp_db());
  if (why == told) return;
  told = why;
  tray_balloon("Wordlark", why.c_str());
}

void paragraph_from_clipboard(HWND owner) {
  std::string text;
  if (!clipboard_text(&text)) return;
  const std::string refused = paragraph_refusal(text);
  if (!refused.empty()) {
    MessageBoxA(owner, refused.c_str(), "Wordlark", MB_OK | MB_ICONWARNING);
    return;
  }
  g_preview = &text;
  g_keyword[0] = '\0';
  DialogBoxParamA(app().instance, MAKEINTRESOURCEA(IDD_PARAGRAPH), owner, paragraph_dialog, 0);
  g_preview = nullptr;
  if (g_keyword[0]) {
    const std::string keyword = g_keyword;
    const InsertOutcome stored = store_paragraph(temp_db(), keyword, text, temp_edits()).outcome;
    const std::string told = stored_paragraph_message(stored, keyword, temp_db());
    if (!told.empty()) MessageBoxA(owner, told.c_str(), "Wordlark", MB_OK | MB_ICONWARNING);
  }
  g_keyword[0] = '\0';
}

}  // namespace wordlark
