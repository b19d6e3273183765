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

size_t digits_of(size_t n) {
  size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// A length text as "%d" prints it, then its 0x00.
void append_length(std::string& image, size_t n) {
  char digits[24];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  while (len) image.push_back(digits[--len]);
  image.push_back('\0');
}

std::string image_start() {
  std::string s(kDefaultHeaderText);
  s.append(reinterpret_cast<const char*>(kRegionMarker), sizeof(kRegionMarker));
  return s;
}

}  // namespace

bool is_default_word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
         c == '_';
}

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
  size_t total = image.size() + 1;
  for (const std::string& w : words) total += 2 * (w.size() + digits_of(w.size())) + 5;
  image.reserve(total);
  for (const std::string& w : words) {
    image.push_back(static_cast<char>(kRecordMarker));
    append_length(image, w.size());
    image += w;
    image.push_back('\0');
    append_length(image, w.size());
    image += w;
    image.push_back('\0');
  }
  image.push_back(static_cast<char>(kEndMark));
  return image;
}

}  // namespace wordlark
