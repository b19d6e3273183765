// Word character classes: the 257-entry table in the shared data decides
// whether a typed character extends the word (1), ends it (0, a separator)
// or passes without touching it (2, neither).
#pragma once

#include <cstdint>

#include "common/hook_data.h"

namespace wordlark {

constexpr int32_t kClassSeparator = 0;
constexpr int32_t kClassWord = 1;
constexpr int32_t kClassNeither = 2;

// Applies the default classes on top of the table: digits, letters, '#'
// and '_' are word characters; control characters, DEL, 128..255 and entry
// 256 are neither; the rest keep their values. The result means nothing.
int32_t chartype_init_default(HookData& shared);
// 1 when c >= 256 or entry c is 1.
int32_t chartype_is_word(const HookData& shared, int32_t c);
// 0 when c >= 256; 1 when entry c is 0.
int32_t chartype_is_noword(const HookData& shared, int32_t c);

}  // namespace wordlark
