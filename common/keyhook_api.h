// The exports of wordlark_keyhook.dll, by their undecorated names, in the
// one calling convention both sides use. The application looks up every
// wlkh_ export by name and links CHARTYPE_is_word directly.
#pragma once

#include <cstdint>

#include "common/config.h"
#include "common/hook_data.h"

#if defined(_WIN32)
#define WLKH_CALL __cdecl
#if defined(WORDLARK_KEYHOOK_BUILD)
#define WLKH_API extern "C" __declspec(dllexport)
#else
#define WLKH_API extern "C" __declspec(dllimport)
#endif
#else
#define WLKH_CALL
#define WLKH_API extern "C"
#endif

WLKH_API void WLKH_CALL wlkh_config_init_all(const wordlark::Config* config);
WLKH_API void WLKH_CALL wlkh_config_read_all(wordlark::Config* config);
WLKH_API void WLKH_CALL wlkh_config_destroy_all();
WLKH_API int32_t WLKH_CALL wlkh_config_toggle_enabled();
WLKH_API int32_t WLKH_CALL wlkh_config_is_enabled();
WLKH_API void WLKH_CALL wlkh_set_title_rect(int32_t left, int32_t top, int32_t right,
                                            int32_t bottom);
WLKH_API void WLKH_CALL wlkh_popups_hidden();
WLKH_API void WLKH_CALL wlkh_display_changed();
// The application has read an exchange buffer for a paint: the buffer (a
// BufferRole: 0 composition, 1 candidates, 2 tips) and the paint's lParam.
WLKH_API void WLKH_CALL wlkh_paint_taken(int32_t buffer, uint32_t serial);
WLKH_API int32_t WLKH_CALL wlkh_init_hook(wordlark::InitHookParams params);
WLKH_API int32_t WLKH_CALL wlkh_destroy_hook();
// The temporary dictionary's edit count in the shared data, for the
// application's own edits of that file.
WLKH_API uint32_t* WLKH_CALL wlkh_temp_edits();
// The list of programs where nothing is held, shown or learnt in the shared
// data (kExcludedProgramsChars bytes), for the application to fill.
WLKH_API char* WLKH_CALL wlkh_excluded_programs();
WLKH_API int32_t WLKH_CALL CHARTYPE_init_default();
WLKH_API int32_t WLKH_CALL CHARTYPE_is_word(int32_t c);
WLKH_API int32_t WLKH_CALL CHARTYPE_is_noword(int32_t c);

// Types of the exports, for lookups by name.
namespace wordlark {
using ConfigInitAllFn = void(WLKH_CALL*)(const Config*);
using ConfigReadAllFn = void(WLKH_CALL*)(Config*);
using ConfigDestroyAllFn = void(WLKH_CALL*)();
using ConfigToggleEnabledFn = int32_t(WLKH_CALL*)();
using ConfigIsEnabledFn = int32_t(WLKH_CALL*)();
using SetTitleRectFn = void(WLKH_CALL*)(int32_t, int32_t, int32_t, int32_t);
using NotifyFn = void(WLKH_CALL*)();
using PaintTakenFn = void(WLKH_CALL*)(int32_t, uint32_t);
using InitHookFn = int32_t(WLKH_CALL*)(InitHookParams);
using DestroyHookFn = int32_t(WLKH_CALL*)();
using TempEditsFn = uint32_t*(WLKH_CALL*)();
using ExcludedProgramsFn = char*(WLKH_CALL*)();
}  // namespace wordlark
