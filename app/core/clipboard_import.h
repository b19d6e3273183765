// Filling the temporary dictionary from clipboard text: all its words, or
// the whole text under a keyword.
#pragma once

#include <cstdint>
#include <string>

#include "dictdb/dict_query.h"

namespace wordlark {

// Word characters for the clipboard import: 0..127 and a word character by
// the library's table. Bytes 0x80..0xFF (negative here) always separate.
using CharIsWordFn = int32_t (*)(int32_t c);
void set_clip_word_table(CharIsWordFn is_word);
int is_clip_word_char(int c);

// Adds every new word of the text to the dictionary at temp_db; the count
// of words added (0 when nothing was added or anything failed). `edits` is
// the dictionary's edit count in the hook library's shared data, which the
// hooked programs reading the file check (null: nobody else reads it).
// *problem (when given) is what is wrong with the dictionary afterwards,
// as one line: empty when nothing is, the first damage otherwise (the
// words then went in before it).
uint32_t import_words(const char* temp_db, const std::string& text, uint32_t* edits = nullptr,
                      std::string* problem = nullptr);

// The message box text after an import of words into temp_db.
std::string words_import_message(uint32_t added, const char* temp_db, const std::string& problem);

// What the user is told when a hooked program could not learn a typed word
// into temp_db: the file looked at now, to say why.
std::string learning_failure_message(const char* temp_db);

// Why store_paragraph refuses these texts for a byte they hold, as a
// sentence for the user; empty when no byte of them is refused.
std::string keyword_refusal(const std::string& keyword);
std::string paragraph_refusal(const std::string& text);

// What the user is told after store_paragraph returned `result` for this
// keyword; empty when the text was stored.
std::string stored_paragraph_message(InsertOutcome result, const std::string& keyword,
                                     const char* temp_db);

constexpr uint32_t kPreviewChars = 60;
constexpr uint32_t kKeywordChars = 62;

// The first 60 characters of the text, "..." after them when it had 60 or more.
std::string paragraph_preview(const std::string& text);

// Stores the text under the keyword. Nothing is stored when the keyword is
// empty, either text holds a byte a dictionary cannot store (0x01, 0xCC),
// the dictionary does not open or the keyword is already there.
// The keyword is cut to 62 characters. Returns what dict_insert did, or
// failed when refused before.
InsertResult store_paragraph(const char* temp_db, std::string keyword, const std::string& text,
                             uint32_t* edits = nullptr);

}  // namespace wordlark
