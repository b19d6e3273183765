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

#define WLKH_EXPORT(result, name, params) WLKH_API result WLKH_CALL name params;
#include "common/keyhook_exports.inc"
#undef WLKH_EXPORT

// What the exports do, beyond their names:
// - wlkh_paint_taken: the application has read an exchange buffer for a
//   paint: the buffer (a BufferRole: 0 composition, 1 candidates, 2 tips)
//   and the paint's lParam.
// - wlkh_init_hook: stores the application's windows and, from the calling
//   thread, installs the hooks (wlkh_start_hooks); wlkh_destroy_hook
//   removes them and marks the hooks off.
// - wlkh_start_hooks / wlkh_stop_hooks: this library's own hooks, from a
//   thread that pumps messages (the 64-bit companion's, the application's
//   hook thread); 0 when the shared data is not there.
// - wlkh_deliver_held: asks every program of this library's bitness that
//   holds a word to deliver it where it was typed, pumping messages for at
//   most timeout_ms; returns how many still hold one.
// - wlkh_temp_edits: the temporary dictionary's edit count in the shared
//   data, for the application's own edits of that file.
// - wlkh_excluded_programs: the list of programs where nothing is held,
//   shown or learnt (kExcludedProgramsChars bytes), for the application.

// Types of the exports, for lookups by name.
namespace wordlark {
using ConfigInitAllFn = void(WLKH_CALL*)(const Config*);
using ConfigReadAllFn = void(WLKH_CALL*)(Config*);
using ConfigDestroyAllFn = void(WLKH_CALL*)();
using ConfigToggleEnabledFn = int32_t(WLKH_CALL*)();
using ConfigIsEnabledFn = int32_t(WLKH_CALL*)();
using SuspendFn = void(WLKH_CALL*)(int32_t);
using SetTitleRectFn = void(WLKH_CALL*)(int32_t, int32_t, int32_t, int32_t);
using NotifyFn = void(WLKH_CALL*)();
using PaintTakenFn = void(WLKH_CALL*)(int32_t, uint32_t);
using InitHookFn = int32_t(WLKH_CALL*)(InitHookParams);
using DestroyHookFn = int32_t(WLKH_CALL*)();
using StartHooksFn = int32_t(WLKH_CALL*)();
using DeliverHeldFn = int32_t(WLKH_CALL*)(uint32_t);
using TempEditsFn = uint32_t*(WLKH_CALL*)();
using ExcludedProgramsFn = char*(WLKH_CALL*)();
}  // namespace wordlark
