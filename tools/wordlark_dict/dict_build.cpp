#include "tools/wordlark_dict/dict_build.h"

#include <algorithm>

#include "dictdb/dict_file.h"

namespace wordlark {
namespace {

bool is_word(const std::string& w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
    return is_default_word_char(static_cast<unsigned char>(c));
  });
}

std::string image_start() {
  std::string s(kDefaultHeaderText);
  s.append(reinterpret_cast<const char*>(kRegionMarker), sizeof(kRegionMarker));
  return s;
}

}  // namespace

std::string dict_empty_image() {
  std::string s = image_start();
  s.push_back(static_cast<char>(kEndMark));
  return s;
}

std::string dict_build_image(std::vector<std::string> words) {
  words.erase(std::remove_if(words.begin(), words.end(),
                             [](const std::string& w) { return !is_word(w); }),
              words.end());
  // std::string orders by unsigned byte value, the order of the file.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());

  std::string image = image_start();
  size_t at = image.size();
  size_t total = at + 1;
  for (const std::string& w : words) {
    const auto n = static_cast<uint32_t>(w.size());
    total += dict_record_size(n, n);
  }
  image.resize(total);
  auto* out = reinterpret_cast<uint8_t*>(image.data());
  for (const std::string& w : words) {
    const auto n = static_cast<uint32_t>(w.size());
    at = static_cast<size_t>(dict_encode_record(out + at, w.data(), n, w.data(), n) - out);
  }
  image[at] = static_cast<char>(kEndMark);
  return image;
}

}  // namespace wordlark
