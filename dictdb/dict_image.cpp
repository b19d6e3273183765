/*
 * Builds a dictionary's bytes in memory, from header to end mark; records stay in the order added,
 * so the caller must add keys in ascending byte order.
 */
#include "dictdb/dict_image.h"

namespace wordlark {

// A 0x00 in the header would end the search for the region marker too early.
DictImage::DictImage(std::string_view header) : bytes_(header) {
  bytes_.append(reinterpret_cast<const char*>(kRegionMarker), sizeof kRegionMarker);
}

void DictImage::add(std::string_view key, std::string_view value) {
  const auto kl = static_cast<uint32_t>(key.size());
  const auto vl = static_cast<uint32_t>(value.size());
  const size_t at = bytes_.size();
  // Grows first, as resizing may move the bytes data() points to.
  bytes_.resize(at + dict_record_size(kl, vl));
  dict_encode_record(reinterpret_cast<uint8_t*>(bytes_.data()) + at, key.data(), kl, value.data(),
                     vl);
}

// Moves the bytes out, so the image is spent afterwards.
std::string DictImage::finish() && {
  bytes_.push_back(static_cast<char>(kEndMark));
  return std::move(bytes_);
}

std::string dict_image(const std::vector<std::pair<std::string, std::string>>& records,
                       std::string_view header) {
  DictImage image(header);
  for (const auto& [key, value] : records) image.add(key, value);
  return std::move(image).finish();
}

}  // namespace wordlark
