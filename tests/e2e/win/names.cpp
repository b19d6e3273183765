#include "names.h"

#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include "app/res/resource.h"
#include "common/window_classes.h"
#include "property_sheet_ids.h"

namespace e2e {

namespace {

struct Name {
  const char* name;
  std::string value;
};

#define ID(x) {#x, std::to_string(x)}
#define CLASS(x) {#x, wordlark::x}

const Name kNames[] = {
    CLASS(kMainWindowClass), CLASS(kCompPopupClass), CLASS(kCandPopupClass),
    CLASS(kTipPopupClassStem),
    // Popup menus and tooltips are the system's classes.
    {"kMenuClass", "#32768"}, {"kTooltipClass", TOOLTIPS_CLASSA},
    ID(ID_EXIT), ID(ID_HELP_INDEX), ID(ID_OPTION), ID(ID_ENABLED), ID(ID_WORDS_FROM_CLIPBOARD),
    ID(ID_PARAGRAPH_FROM_CLIPBOARD), ID(ID_CASE_SENSITIVE), ID(ID_FIXED_WINDOWS), ID(ID_ABOUT),
    ID(ID_KEYBOARD),
    ID(IDC_RADIO_CHOOSE_CTRL), ID(IDC_RADIO_CHOOSE_FKEYS), ID(IDC_RADIO_SHIFT_INSERT),
    ID(IDC_RADIO_CTRL_V), ID(IDC_KEYWORD), ID(IDC_PREVIEW), ID(IDC_TOOLBAR),
    ID(IDC_PREVIEW_LABEL), ID(IDC_DICT_LIST), ID(IDC_DICT_INSERT), ID(IDC_DICT_REMOVE),
    ID(IDC_SYNTAX_TEXT), ID(IDC_MAX_CAND_LEN), ID(IDC_MIN_WORD_LEN), ID(IDC_EXCLUDED_PROGRAMS),
    ID(IDOK), ID(IDCANCEL), ID(IDHELP), ID(ID_APPLY_NOW),
    // The file name box of the open-file dialog.
    ID(cmb13),
    // A message box's text: IDC_STATIC (-1) as GetDlgCtrlID hands it back.
    {"IDC_STATIC", std::to_string(0xFFFF)},
};

#undef ID
#undef CLASS

}  // namespace

std::string shell_names() {
  std::string out;
  for (const Name& n : kNames) {
    out += n.name;
    out += "='";
    out += n.value;
    out += "'\n";
  }
  return out;
}

}  // namespace e2e
