// The class names of the application's windows, which the library checks
// before it sends to or moves a window whose handle it read from the
// shared record.
#pragma once

namespace wordlark {

constexpr char kMainWindowClass[] = "wordlark_mainwindow_class";
constexpr char kCompPopupClass[] = "error_class_name1";
constexpr char kCandPopupClass[] = "error_class_name2";
constexpr char kTipPopupClassStem[] = "candtip_wnd_class";  // then the row, 0 to 8

}  // namespace wordlark
