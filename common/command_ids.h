// The application's menu commands (WM_COMMAND identifiers), which the hook
// library sends too. Plain macros: the resource compiler reads them.
#pragma once

#define ID_EXIT 40001
#define ID_HELP_INDEX 40002
#define ID_OPTION 40003
#define ID_ENABLED 40004
#define ID_WORDS_FROM_CLIPBOARD 40005
#define ID_PARAGRAPH_FROM_CLIPBOARD 40006
#define ID_CASE_SENSITIVE 40008
#define ID_FIXED_WINDOWS 40009
#define ID_ABOUT 40010
#define ID_KEYBOARD 40012
