// Building dictionary bytes by hand for tests.
#pragma once

#include <string>
#include <vector>

#include "dictdb/dict_file.h"
#include "dictdb/dict_image.h"

namespace wordlark::test {

// Collects the keys of the records handed to it.
struct KeySink final : RecordSink {
  std::vector<std::string> keys;
  void clear() override { keys.clear(); }
  int add(const DictRecord& r) override {
    keys.emplace_back(r.key, r.key_len);
    return 1;
  }
};

// The bytes of one record, as the library writes them.
inline std::string rec(const std::string& key, const std::string& value) {
  const auto kl = static_cast<uint32_t>(key.size());
  const auto vl = static_cast<uint32_t>(value.size());
  std::string r(dict_record_size(kl, vl), '\0');
  dict_encode_record(reinterpret_cast<uint8_t*>(r.data()), key.data(), kl, value.data(), vl);
  return r;
}

// For bytes that no image builder writes: the region marker, the end mark.
inline const std::string kMarker(reinterpret_cast<const char*>(kRegionMarker), sizeof kRegionMarker);
inline const std::string kEnd(1, static_cast<char>(kEndMark));

// A dictionary with no header text (unless given), the given records and
// the end mark.
inline std::string dict_of(const std::vector<std::pair<std::string, std::string>>& records,
                           const std::string& header = "") {
  return dict_image(records, header);
}

// A dictionary file's content: its bytes through the last 0xCC, without the
// room past it that edits keep for their journal.
inline std::string content_of(const std::string& file_bytes) {
  const size_t end = file_bytes.rfind('\xCC');
  return end == std::string::npos ? file_bytes : file_bytes.substr(0, end + 1);
}

inline std::string words_dict(const std::vector<std::string>& words) {
  std::vector<std::pair<std::string, std::string>> r;
  for (const auto& w : words) r.emplace_back(w, w);
  return dict_of(r);
}

// Collects what a walk hands over, reading every byte of each text.
class CollectSink : public RecordSink {
 public:
  std::vector<std::pair<std::string, std::string>> got;
  int refuse_after = -1;  // add() returns 0 once this many were taken
  int calls = 0;
  void clear() override { got.clear(); }
  int add(const DictRecord& r) override {
    ++calls;
    if (refuse_after >= 0 && static_cast<int>(got.size()) >= refuse_after) return 0;
    got.emplace_back(std::string(r.key, r.key_len), std::string(r.value, r.value_len));
    return 1;
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> k;
    for (const auto& p : got) k.push_back(p.first);
    return k;
  }
};

}  // namespace wordlark::test
