// The hook library's lifecycle in a process and its exported operations,
// as plain functions over the shared record.
#pragma once

#include <cstdint>

#include "common/hook_data.h"
#include "keyhook/hook_process.h"
#include "keyhook/seam/hook_chain.h"

namespace wordlark {

// At process attach, when the shared tmp_db is set: default classes, the
// dictionaries, the recent list. 0 when the temporary dictionary cannot be
// opened (the library must then not stay in the process).
int library_attach(HookProcess& p);
// The dictionaries named in the settings changed since this process opened
// its own: it opens them again, when nothing is held.
void dictionaries_follow(HookProcess& p);
// At process detach: saves and drops the recent list, closes the dictionaries.
void library_detach(HookProcess& p);
// The two as the hook runs them, for its own process and for another's
// thread alike: attached only when a temporary dictionary is named, and
// running out of memory on the way fails the attach and ends the detach
// early, never the program the hook is in.
bool attach_guarded(HookProcess& p) noexcept;
void detach_guarded(HookProcess& p) noexcept;

void config_init_all(HookData& shared, const Config* config);
void config_read_all(const HookData& shared, Config* config);
int32_t config_toggle_enabled(HookData& shared);
int32_t config_is_enabled(const HookData& shared);
// Completion rests (on non-zero) or goes on as the setting says.
void set_suspended(HookData& shared, int32_t on);
// The setting is on and the application is not resting it.
bool completion_on(const HookData& shared);
void set_title_rect(HookData& shared, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The application hid the popups on its own: no process may take them for
// showing what it remembers.
void popups_hidden_elsewhere(HookData& shared);
// The display's size may have changed (the application saw it change).
void display_changed(HookData& shared);
// The application has read buffer `buffer` (a BufferRole) for the paint of
// that serial.
void paint_taken(HookData& shared, int32_t buffer, uint32_t serial);
// A new paint's serial, and whether the application has read each paint up
// to `serial` of that buffer.
uint32_t next_paint_serial(HookData& shared);
uint32_t last_paint_serial(const HookData& shared);
bool paint_read(const HookData& shared, int32_t buffer, uint32_t serial);
// This library's own hooks (`own`: its bitness's record in the shared
// data), installed from the calling thread, which must pump messages; 1
// when the keyboard hook is in.
int32_t start_hooks(HookHandles& own, HookChain& hooks);
// Nonzero when an installed keyboard hook was removed.
int32_t stop_hooks(HookHandles& own, HookChain& hooks);
// Stores the application's windows, marks the hooks on and starts this
// library's hooks; 1 when installed.
int32_t init_hook(HookData& shared, HookHandles& own, HookChain& hooks,
                  const InitHookParams& params);
// Marks the hooks off, then removes this library's; nonzero when an
// installed hook was removed.
int32_t destroy_hook(HookData& shared, HookHandles& own, HookChain& hooks);

}  // namespace wordlark
