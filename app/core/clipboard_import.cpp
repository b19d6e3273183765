#include "app/core/clipboard_import.h"

#include <vector>

#include "dictdb/dict_file.h"
#include "dictdb/dict_query.h"
#include "dictdb/dict_words.h"

namespace wordlark {
namespace {

CharIsWordFn g_is_word = nullptr;

// One import's DictFile: opened read-only, used, unmapped and released.
struct ImportDict {
  DictFile d;
  bool open = false;
  ImportDict(const char* path, uint32_t* edits) {
    dict_init(&d, nullptr);
    d.edits = edits;
    open = path && *path && dict_open_read(&d, path);
  }
  ~ImportDict() {
    dict_unmap(&d);
    dict_release(&d);
  }
};

}  // namespace

void set_clip_word_table(CharIsWordFn is_word) { g_is_word = is_word; }

int is_clip_word_char(int c) { return c >= 0 && c < 128 && g_is_word && g_is_word(c) ? 1 : 0; }

uint32_t import_words(const char* tmp_db, const std::string& text, uint32_t* edits) {
  if (text.empty()) return 0;
  ImportDict dict(tmp_db, edits);
  if (!dict.open) return 0;
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  return dict_insert_words(&dict.d, copy.data(), static_cast<uint32_t>(copy.size()),
                           is_clip_word_char);
}

std::string paragraph_preview(const std::string& text) {
  std::string preview = text.substr(0, kPreviewChars);
  if (preview.size() == kPreviewChars) preview += "...";
  return preview;
}

int64_t store_paragraph(const char* tmp_db, std::string keyword, const std::string& text,
                        uint32_t* edits) {
  if (keyword.size() > kKeywordChars) keyword.resize(kKeywordChars);
  if (keyword.empty() || text.empty()) return -1;
  // Such bytes would break the file's record boundaries.
  if (!dict_text_storable(keyword.data(), static_cast<uint32_t>(keyword.size())) ||
      !dict_text_storable(text.data(), static_cast<uint32_t>(text.size())))
    return -1;
  ImportDict dict(tmp_db, edits);
  if (!dict.open) return -1;
  return dict_insert(&dict.d, keyword.c_str(), text.c_str());
}

}  // namespace wordlark
