// Inserting all the words of a text into a dictionary in one rewrite.
#pragma once

#include <cstdint>
#include <vector>

#include "dictdb/dict_file.h"

namespace wordlark {

// A word-character predicate: takes a character as a signed value (bytes
// 0x80..0xFF arrive negative); nonzero for a word character.
using WordCharPredicate = int (*)(int c);

struct WordItem {
  const char* start;
  int32_t length;
};

struct WordList {
  std::vector<WordItem> items;
  uint32_t capacity = 0;
};

// The maximal runs of word characters in a zero-terminated text, at most
// `limit` of them. False (no list) without a predicate, with a limit below
// 1, or when the text holds no word.
bool split_words(const char* text, int32_t limit, WordCharPredicate is_word, WordList* out);

struct SortedFind {
  bool found = false;
  bool has_place = false;
  uint32_t offset = 0;  // found: the record; not found: the place to insert
};

// Binary search over byte offsets [lo, hi) of a sorted record region in
// `buffer` (region_size bytes, ending with the end mark).
SortedFind dict_find_sorted(const uint8_t* buffer, uint32_t region_size, uint32_t lo, uint32_t hi,
                            const char* word, uint32_t word_len);

// Merges the sorted, distinct words into the region of `used` bytes at the
// start of buffer (buffer_size bytes in all). Returns the bytes added;
// *added gets the number of new records.
uint32_t dict_merge_words(uint8_t* buffer, uint32_t buffer_size, uint32_t used,
                          const WordList& list, uint32_t* added);

// Adds every word of the text that is not yet a key, with the word as key
// and value. `text` is writable (zero bytes are put after its words);
// text_len counts the terminating zero. Returns the number of words added.
uint32_t dict_insert_words(DictFile* d, char* text, uint32_t text_len, WordCharPredicate is_word);

}  // namespace wordlark
