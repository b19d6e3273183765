// Exports over the shared data beyond those of the entry point's file.
#define WORDLARK_KEYHOOK_BUILD
#include "common/keyhook_api.h"

// The shared data section, defined with the library's entry point.
extern wordlark::HookData g_hook_data;

WLKH_API uint32_t* WLKH_CALL wlkh_temp_edits() { return &g_hook_data.temp_edits; }

WLKH_API char* WLKH_CALL wlkh_excluded_programs() { return g_hook_data.excluded_programs; }
