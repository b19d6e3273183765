// The user's pairs dictionary: which word followed which, and how often
// (key "previous next", value the count), shared by every process through
// the same edits as the learning dictionary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/config.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_order.h"

namespace wordlark {

// Past this many pairs the least counted go, down to nine tenths of it.
constexpr uint32_t kMostPairs = 200000;

struct PairsDict {
  DictFile file{};
  DictShape shape;
  bool open = false;
  // The records counted at the last count, and the content's size then:
  // the file cannot have more than counted + growth / smallest record.
  uint32_t counted = 0;
  uint32_t size_at_count = 0;
  uint32_t most = kMostPairs;
};

struct Follower {
  std::string word;  // as it was typed the most often
  uint32_t count;    // over every case it was typed in
};

// Opens config.pairs_db when it names one; false (nothing open) otherwise.
bool pairs_open(PairsDict* d, const Config& config, uint32_t* edits);
void pairs_close(PairsDict* d);

// Counts `next` after `previous`, then keeps the file within its bound.
// False when the file could not be changed.
bool pairs_count(PairsDict* d, const std::string& previous, const std::string& next);

// The words that followed `previous` and begin with `prefix` (either
// compared without ASCII case; an empty prefix takes every one), the most
// counted first, at most `most` of them. Empty while another process edits
// the file through every try.
std::vector<Follower> pairs_followers(PairsDict* d, const std::string& previous,
                                      const std::string& prefix, size_t most);

// ASCII capitals as small letters, as the lookups compare.
std::string fold_ascii(const char* text, uint32_t len);

}  // namespace wordlark
