// The settings record shared by the application and the hook library.
// It crosses between them as a byte-for-byte copy, so its layout is fixed
// below and checked on every build (native and 32-bit Windows alike).
#pragma once

#include <cstddef>
#include <cstdint>

namespace wordlark {

constexpr int kWordElementCount = 257;   // byte values 0..255 and entry 256
constexpr int kPathChars = 261;          // 260 characters and the zero
constexpr int kDbListChars = 16704;      // 16703 characters and the zero

// A switch of the record (ime_enabled, case_sensitive, fixed_windows)
// turned over: 1 - value in unsigned arithmetic, so that no stored value
// overflows.
constexpr int32_t switched(int32_t value) {
  return static_cast<int32_t>(1u - static_cast<uint32_t>(value));
}

struct Config {
  int32_t use_ctrl_v_paste_key;     // 0: Shift+Insert pastes, 1: Ctrl+V
  int32_t choose_by_function_keys;  // 0: Ctrl+1..9 choose, 1: F1..F9 (no ini key)
  int32_t case_sensitive;           // read from ime.ini, never written back
  int32_t ime_enabled;
  int32_t min_word_len;             // shortest typed word that is learnt
  int32_t max_candstr_len;          // display cut of keys and values; 0: none
  int32_t fixed_windows;            // popups beside the toolbar (no ini key)
  int32_t word_elements[kWordElementCount];  // 1: byte value is a word character
  char tmp_db[kPathChars];
  char freq_tree_file[kPathChars];
  char db_list[kDbListChars];       // dictionary paths separated by ','
  int32_t toolbar_x_pos;
  int32_t toolbar_y_pos;
  // 1: after a word and a space, the words that followed it before are
  // offered for choosing before any letter is typed.
  int32_t predict_next;
  // Which word followed which (key "previous next", value the count).
  char pairs_db[kPathChars];
};

static_assert(offsetof(Config, use_ctrl_v_paste_key) == 0);
static_assert(offsetof(Config, choose_by_function_keys) == 4);
static_assert(offsetof(Config, case_sensitive) == 8);
static_assert(offsetof(Config, ime_enabled) == 12);
static_assert(offsetof(Config, min_word_len) == 16);
static_assert(offsetof(Config, max_candstr_len) == 20);
static_assert(offsetof(Config, fixed_windows) == 24);
static_assert(offsetof(Config, word_elements) == 28);
static_assert(offsetof(Config, tmp_db) == 1056);
static_assert(offsetof(Config, freq_tree_file) == 1317);
static_assert(offsetof(Config, db_list) == 1578);
static_assert(offsetof(Config, toolbar_x_pos) == 18284);
static_assert(offsetof(Config, toolbar_y_pos) == 18288);
static_assert(offsetof(Config, predict_next) == 18292);
static_assert(offsetof(Config, pairs_db) == 18296);
static_assert(sizeof(Config) == 18560);
static_assert(alignof(Config) == 4);

// A text field of the shared record is used only when its zero lies
// within the field: a text cut to fit would name another file.
template <size_t N>
bool field_is_text(const char (&field)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (field[i] == '\0') return true;
  return false;
}

}  // namespace wordlark
