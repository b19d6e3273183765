/*
 * Puts clipboard text into the dictionary file at temp_db, word by word or whole under a keyword,
 * and builds the messages that tell the user how it went. Storing and wording are separate steps:
 * the count and problem line from import_words feed words_import_message, and the outcome of
 * store_paragraph feeds stored_paragraph_message. Each operation opens a MappedDict of its own, so
 * no open dictionary is kept between calls. The word table is the only state kept here, and it
 * must be set before an import can find words.
 */
#include "app/core/clipboard_import.h"

#include <vector>

#include "dictdb/dict_check.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_query.h"
#include "dictdb/dict_words.h"
#include "dictdb/mapped_dict.h"

namespace wordlark {
namespace {

CharIsWordFn g_is_word = nullptr;

// An import's temporary dictionary, read-only until the edit.
bool open_temp(MappedDict* dict, const char* temp_db) {
  return temp_db && *temp_db && dict->open_read(temp_db);
}

}  // namespace

void set_clip_word_table(CharIsWordFn is_word) { g_is_word = is_word; }

// The range test comes first, so the table is asked only about 0 to 127. A byte such as 0xE4
// arrives as -28 from a signed char and gives 0 without a lookup; so does every character while no
// table is set.
int is_clip_word_char(int c) { return c >= 0 && c < 128 && g_is_word && g_is_word(c) ? 1 : 0; }

uint32_t import_words(const char* temp_db, const std::string& text, uint32_t* edits,
                      std::string* problem) {
  // Cleared before the early return, so that an empty text does not leave the caller with the
  // problem of a former import.
  if (problem) problem->clear();
  if (text.empty()) return 0;
  MappedDict dict(nullptr, edits);
  if (!open_temp(&dict, temp_db)) {
    // words_import_message compares against this exact wording to choose its text; the two
    // literals must change together.
    if (problem) *problem = "it cannot be opened";
    return 0;
  }
  // dict_insert_words is given a writable buffer, so the caller's const text is copied. The size
  // passed includes the closing zero: "ab cd" is passed as 6.
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  const uint32_t added = dict_insert_words(dict.get(), copy.data(), static_cast<uint32_t>(copy.size()),
                                           is_clip_word_char);
  // Looked up after the insertion and whatever the count, so damage is reported even when some
  // words went in.
  if (problem) *problem = dict_first_problem(dict.get());
  return added;
}

std::string words_import_message(uint32_t added, const char* temp_db, const std::string& problem) {
  std::string text = std::to_string(added) + " words from clipboard inserted!";
  if (problem.empty()) return text;
  const std::string path = temp_db ? temp_db : "";
  if (problem == "it cannot be opened")
    return text + "\n\nThe dictionary " + path + " cannot be opened.";
  return text + "\n\nThe dictionary " + path + " is damaged (" + problem +
         "): words after that place cannot be found. \"wordlark-dict repair " + path +
         "\" mends it.";
}

std::string learning_failure_message(const char* temp_db) {
  // A balloon holds 255 characters: the path is said once, the fault first.
  const std::string path = temp_db ? temp_db : "";
  const std::string head = "Typed words are not being learnt.\n" + path;
  MappedDict dict(nullptr, nullptr);
  if (!open_temp(&dict, temp_db)) return head + " cannot be opened.";
  const std::string problem = dict_first_problem(dict.get());
  // The file opens and shows no damage, which leaves the write itself as the likely cause.
  if (problem.empty()) return head + " cannot be written (read-only, or the disk is full?).";
  return head + " is damaged (" + problem + ").\n\"wordlark-dict repair\" with that file mends it.";
}

namespace {

// The byte of a text that a dictionary cannot hold, named for the user.
const char* refused_byte(const std::string& text) {
  if (text.find('\xCC') != std::string::npos)
    return "the character \xCC (byte 0xCC), which ends a dictionary's records";
  if (text.find('\x01') != std::string::npos)
    return "the control character 0x01, which begins a dictionary's records";
  return nullptr;
}

}  // namespace

std::string keyword_refusal(const std::string& keyword) {
  // Only the first 62 characters count, the same cut store_paragraph makes: a 0xCC in 63rd place
  // is dropped there and must not be refused here.
  const char* byte = refused_byte(keyword.substr(0, kKeywordChars));
  return byte ? std::string("The keyword holds ") + byte + ". Please choose another keyword."
              : std::string();
}

std::string paragraph_refusal(const std::string& text) {
  const char* byte = refused_byte(text);
  return byte ? std::string("The clipboard text holds ") + byte +
                    ". A dictionary cannot store it: nothing was stored."
              : std::string();
}

std::string stored_paragraph_message(InsertOutcome result, const std::string& keyword,
                                     const char* temp_db) {
  if (result == InsertOutcome::inserted) return std::string();
  const std::string key = keyword.substr(0, kKeywordChars);
  if (result == InsertOutcome::present)
    return "A text is already stored under the keyword \"" + key + "\": nothing was stored.";
  // The outcome does not carry a reason, so the keyword is examined again: first for a refused
  // byte, then for being empty. The dictionary is named only when neither applies.
  std::string why = keyword_refusal(key);
  if (why.empty()) why = key.empty() ? "No keyword was given: nothing was stored." : "";
  if (!why.empty()) return why;
  return std::string("The text could not be stored in the dictionary ") + (temp_db ? temp_db : "") +
         " (it cannot be opened or written, or it is damaged: \"wordlark-dict check\" tells).";
}

std::string paragraph_preview(const std::string& text) {
  std::string preview = text.substr(0, kPreviewChars);
  if (preview.size() == kPreviewChars) preview += "...";
  return preview;
}

InsertResult store_paragraph(const char* temp_db, std::string keyword, const std::string& text,
                             uint32_t* edits) {
  // Cut before the byte check, so that what is checked is exactly what is stored.
  if (keyword.size() > kKeywordChars) keyword.resize(kKeywordChars);
  if (keyword.empty() || text.empty()) return {};
  // Such bytes would break the file's record boundaries.
  if (!dict_text_storable(keyword.data(), static_cast<uint32_t>(keyword.size())) ||
      !dict_text_storable(text.data(), static_cast<uint32_t>(text.size())))
    return {};
  MappedDict dict(nullptr, edits);
  if (!open_temp(&dict, temp_db)) return {};
  return dict_insert(dict.get(), keyword.c_str(), text.c_str());
}

}  // namespace wordlark
