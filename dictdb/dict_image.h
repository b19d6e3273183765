// The bytes of a whole dictionary file, made in one place: header text,
// region marker, records, end mark (the layout of dict_file.h, each record
// written by dict_encode_record). Whatever makes a new file, or a new
// region for one, makes it here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictdb/dict_file.h"

namespace wordlark {

class DictImage {
 public:
  // A whole file: the header text (no 0x00 in it, none at all when empty)
  // and the region marker, then what is added.
  explicit DictImage(std::string_view header = kDefaultHeaderText);
  // Only what follows a region marker: the records and the end mark.
  static DictImage region_only() { return DictImage(Region{}); }

  // Room for this many more bytes, so that a large image grows once.
  void reserve(size_t more) { bytes_.reserve(bytes_.size() + more); }
  // The record key/value, in the order added: the caller keeps keys
  // ascending where the image must be sorted.
  void add(std::string_view key, std::string_view value);
  // Bytes as they are: a record copied from a view, or bytes that are no
  // record at all (tests of damaged files).
  void add_bytes(std::string_view bytes) { bytes_.append(bytes); }
  // The image, with its end mark.
  std::string finish() &&;

 private:
  struct Region {};
  explicit DictImage(Region) {}
  std::string bytes_;
};

// The file holding these records in this order, after this header text.
std::string dict_image(const std::vector<std::pair<std::string, std::string>>& records,
                       std::string_view header = kDefaultHeaderText);

}  // namespace wordlark
