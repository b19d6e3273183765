// The data that every process with the hook library loaded shares, and the
// block of handles the application hands over when it installs the hook.
// Window handles are 32-bit values on the system this targets; they are
// stored as such so that the layout is the same in every build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/config.h"

namespace wordlark {

constexpr int kTipCount = 9;
constexpr int kExcludedProgramsChars = 512;
// The excluded programs of an ime.ini that names none: password managers.
inline constexpr char kDefaultExcludedPrograms[] =
    "KeePass.exe;KeePassXC.exe;1Password.exe;Bitwarden.exe;Dashlane.exe;LastPass.exe;"
    "RoboForm.exe;pwsafe.exe;Enpass.exe;NordPass.exe;Keeper.exe";
constexpr int kPageSize = 9;

// Side codes of the placement records.
constexpr int32_t kSideBelow = 0;
constexpr int32_t kSideAbove = 2;
constexpr int32_t kSideRight = 3;

struct CandPlacement {
  int32_t left, top, width, height;
  int32_t side;  // where the tips go
};

struct TipPlacement {
  int32_t left, top, width, height;
};

struct CompPlacement {
  uint32_t anchor;  // the main window in fixed-window mode, else 0
  int32_t side;     // where the candidate popup goes
  int32_t left, top, width, height;
};

// The two libraries: wordlark_keyhook.dll (32-bit) and
// wordlark_keyhook64.dll (64-bit), for the programs of their bitness.
enum LibraryBits : uint32_t { kLibrary32 = 0, kLibrary64 = 1, kLibraryCount = 2 };

// One library's installed hooks (0: none).
struct HookHandles {
  uint32_t keyboard;
  uint32_t mouse;
  uint32_t messages;  // only while held words are asked for
  uint32_t reserved;
};

constexpr int kProcessSlots = 512;

// A process with a library loaded. pid 0: a free slot.
struct ProcessSlot {
  uint32_t pid;
  uint32_t bits;            // LibraryBits + 1 once claimed (0 while free)
  uint32_t holding_thread;  // the thread holding a word back, else 0
  uint32_t reserved;
};

// The exchange buffers, as the shared data and the paints' acknowledgements
// number them.
enum BufferRole { kCompBuffer, kCandBuffer, kTipBuffer, kBufferCount };

struct HookData {
  CandPlacement cand_placement;
  TipPlacement tip_placement[kTipCount];
  CompPlacement comp_placement;
  // 1 while the application has its hooks installed: a library that is
  // still loaded somewhere after they went does nothing.
  uint32_t hooks_on;
  uint32_t main_window;
  uint32_t comp_popup;
  uint32_t cand_popup;
  uint32_t tip_popup[kTipCount];
  int32_t title_rect[4];  // left, top, right, bottom
  int32_t word_class_table[kWordElementCount];
  Config config;
  // Edits of the temporary dictionary so far, odd while one moves its
  // bytes: every process's reads of the file check it (after the settings,
  // so that nothing before it moves).
  uint32_t temp_edits;
  // The same for the pairs dictionary (config.pairs_db).
  uint32_t pairs_edits;
  // Moves whenever the popups may show something other than what the
  // process that refreshed them last remembers: every refresh and hide,
  // new settings or windows, the application hiding them on its own.
  uint32_t popup_epoch;
  // Moves when the display's size may have changed.
  uint32_t display_serial;
  // Executable names, separated by ';', of the programs where nothing is
  // held, shown or learnt (ime.ini's [Exclude] programs).
  char excluded_programs[kExcludedProgramsChars];
  // Paints of the exchange buffers (composition, candidates, tips): the
  // serial of the last paint any process sent, which goes in the paint's
  // lParam, and per buffer the highest serial the application has read.
  // A buffer is written again without asking once its reader has caught up.
  uint32_t paint_serial;
  uint32_t paint_taken[kBufferCount];
  // Each library's own hooks, by the bitness of the library (kLibrary32,
  // kLibrary64): each calls the next hook with its own handle.
  HookHandles hooks[kLibraryCount];
  // The processes with a library loaded, each in one slot from its load
  // to its unload: a key of another bitness's program is left to the
  // library active there.
  ProcessSlot processes[kProcessSlots];
  // Moves whenever the dictionaries named in the settings (tmp_db,
  // db_list, pairs_db) change: every process opens them again at its next keystroke
  // with nothing held.
  uint32_t dict_serial;
  // Non-zero while the application runs a dialog of its own: completion
  // rests without the setting (config.ime_enabled) changing.
  uint32_t suspended;
  uint32_t reserved[2];
};

static_assert(sizeof(CandPlacement) == 20);
static_assert(sizeof(TipPlacement) == 16);
static_assert(sizeof(CompPlacement) == 24);
static_assert(offsetof(HookData, cand_placement) == 0);
static_assert(offsetof(HookData, tip_placement) == 20);
static_assert(offsetof(HookData, comp_placement) == 164);
static_assert(offsetof(HookData, hooks_on) == 188);
static_assert(offsetof(HookData, main_window) == 192);
static_assert(offsetof(HookData, comp_popup) == 196);
static_assert(offsetof(HookData, cand_popup) == 200);
static_assert(offsetof(HookData, tip_popup) == 204);
static_assert(offsetof(HookData, title_rect) == 240);
static_assert(offsetof(HookData, word_class_table) == 256);
static_assert(offsetof(HookData, config) == 1284);
static_assert(offsetof(HookData, temp_edits) == 1284 + sizeof(Config));
static_assert(offsetof(HookData, pairs_edits) == 1284 + sizeof(Config) + 4);
static_assert(offsetof(HookData, popup_epoch) == 1284 + sizeof(Config) + 8);
static_assert(offsetof(HookData, display_serial) == 1284 + sizeof(Config) + 12);
static_assert(offsetof(HookData, excluded_programs) == 1284 + sizeof(Config) + 16);
static_assert(offsetof(HookData, paint_serial) == 1284 + sizeof(Config) + 16 + kExcludedProgramsChars);
static_assert(offsetof(HookData, paint_taken) == 1284 + sizeof(Config) + 20 + kExcludedProgramsChars);
static_assert(offsetof(HookData, hooks) == 1284 + sizeof(Config) + 32 + kExcludedProgramsChars);
static_assert(offsetof(HookData, processes) == 1284 + sizeof(Config) + 64 + kExcludedProgramsChars);
static_assert(sizeof(HookHandles) == 16);
static_assert(sizeof(ProcessSlot) == 16);
static_assert(offsetof(HookData, dict_serial) ==
              1284 + sizeof(Config) + 64 + kExcludedProgramsChars + 16 * kProcessSlots);
static_assert(offsetof(HookData, suspended) ==
              1284 + sizeof(Config) + 68 + kExcludedProgramsChars + 16 * kProcessSlots);
static_assert(sizeof(HookData) == 1284 + sizeof(Config) + 80 + kExcludedProgramsChars +
                                      16 * kProcessSlots);
static_assert(sizeof(HookData) == 28628);
static_assert(alignof(HookData) == 4);

// The named mapping that holds the shared data: the application creates
// it (in the session's own namespace, so that another session's Wordlark
// never meets it), the libraries only open it. A library that finds no
// mapping, or one of another layout, passes every key.
inline constexpr char kSharedMappingName[] = "Local\\wordlark_hook_data_v1";
constexpr uint32_t kSharedMagic = 0x4B484C57;  // "WLHK"
constexpr uint32_t kSharedVersion = 2;

struct SharedHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t size;  // of the whole SharedMapping
  uint32_t reserved;
};

struct SharedMapping {
  SharedHeader header;
  HookData data;
};

static_assert(sizeof(SharedHeader) == 16);
static_assert(offsetof(SharedMapping, data) == 16);
static_assert(sizeof(SharedMapping) == 16 + 28628);

// Whether a mapped view of `size` bytes holds this layout.
inline bool shared_mapping_valid(const SharedMapping* m, size_t size) {
  return m && size >= sizeof(SharedMapping) && m->header.magic == kSharedMagic &&
         m->header.version == kSharedVersion && m->header.size == sizeof(SharedMapping);
}

// Handed to wlkh_init_hook by value: 13 32-bit values.
struct InitHookParams {
  uint32_t main_window;
  uint32_t instance;  // not used by the library
  uint32_t comp_popup;
  uint32_t cand_popup;
  uint32_t tip_popup[kTipCount];
};

static_assert(sizeof(InitHookParams) == 13 * 4);
static_assert(offsetof(InitHookParams, tip_popup) == 16);

}  // namespace wordlark
