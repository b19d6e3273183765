#include "keyhook/char_class.h"

#include "common/ascii.h"

namespace wordlark {

int32_t chartype_init_default(HookData& shared) {
  int32_t* t = shared.word_class_table;
  for (int c = 0; c < 0x80; ++c)
    if (is_default_word_char(c)) t[c] = kClassWord;
  for (int c = 0x00; c <= 0x1F; ++c) t[c] = kClassNeither;
  // DEL, the upper half and entry 256.
  for (int c = 0x7F; c < kWordElementCount; ++c) t[c] = kClassNeither;
  return 0;
}

// Codes past the byte range (entry 256 and beyond) count as word characters.
int32_t chartype_is_word(const HookData& shared, int32_t c) {
  if (c >= 256) return 1;
  if (c < 0) return 0;
  return shared.word_class_table[c] == kClassWord ? 1 : 0;
}

int32_t chartype_is_noword(const HookData& shared, int32_t c) {
  if (c < 0 || c >= 256) return 0;
  return shared.word_class_table[c] == kClassSeparator ? 1 : 0;
}

}  // namespace wordlark
