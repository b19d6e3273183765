/*
 * Turns a word list into the bytes of a dictionary: the list is filtered, sorted and freed of
 * duplicates, and only then sized and added to the image in order.
 */
#include "tools/wordlark_dict/dict_build.h"

#include <algorithm>

#include "dictdb/dict_image.h"

namespace wordlark {
namespace {

bool is_word(const std::string& w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
    return is_default_word_char(static_cast<unsigned char>(c));
  });
}

}  // namespace

std::string dict_empty_image() { return DictImage().finish(); }

std::string dict_build_image(std::vector<std::string> words) {
  words.erase(std::remove_if(words.begin(), words.end(),
                             [](const std::string& w) { return !is_word(w); }),
              words.end());
  // std::string orders by unsigned byte value, the order of the file.
  std::sort(words.begin(), words.end());
  // unique drops only equal neighbours, so it must follow the sort.
  words.erase(std::unique(words.begin(), words.end()), words.end());

  DictImage image;
  size_t records = 1;  // and the end mark
  for (const std::string& w : words) {
    const auto n = static_cast<uint32_t>(w.size());
    // Key and value are both the word, hence n twice.
    records += dict_record_size(n, n);
  }
  image.reserve(records);
  for (const std::string& w : words) image.add(w, w);
  return std::move(image).finish();
}

}  // namespace wordlark
