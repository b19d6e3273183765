// libFuzzer target: the input is the recent-words file, whatever its bytes.
//
// recent_load reads through a file mapping, where AddressSanitizer sees no
// overrun short of the page's end (the rest of the page reads as zeros). So
// what it loads is compared with the words the file holds by its format; a
// read past the end would show as an extra or a longer word.
//
// Then the list goes round: saved and loaded again it must give the same
// words in the same order, less any the file cannot hold (one that begins
// with 0xCC or holds a zero byte), also after the engine's kind of change
// (new words typed, a word used again). The new words are the input's bytes
// after its last zero and its last eight bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "keyhook/recent_list.h"

#define FUZZ_TARGET "recent_fuzz"
#include "fuzz_support.h"

namespace {

using namespace wordlark;
using Words = std::vector<std::string>;

struct ListDeleter {
  void operator()(RecentList* l) const { recent_destroy(l); }
};
using ListPtr = std::unique_ptr<RecentList, ListDeleter>;

// recent_add's effect: present words move to the end, a full list loses
// its oldest.
void model_add(Words* words, const std::string& w) {
  for (auto it = words->begin(); it != words->end(); ++it)
    if (*it == w) {
      words->erase(it);
      words->push_back(w);
      return;
    }
  if (static_cast<int32_t>(words->size()) >= kRecentCapacity) words->erase(words->begin());
  words->push_back(w);
}

// "f=" before the first zero byte, then words ending at a zero byte (the
// last one may end at the end of the file) up to a word that begins with
// the end mark. False: the file holds no list.
bool model_load(const std::string& b, Words* out) {
  const size_t lead = b.substr(0, b.find('\0')).find("f=");
  if (lead == std::string::npos) return false;
  out->clear();
  for (size_t at = lead + 2; at < b.size() && b[at] != '\xCC';) {
    size_t end = b.find('\0', at);
    if (end == std::string::npos) end = b.size();
    model_add(out, b.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// A word the file can hold: no zero byte, and not starting with the end mark.
bool savable(const std::string& w) {
  return w.find('\0') == std::string::npos && (w.empty() || w[0] != '\xCC');
}

// Saving and loading keeps every word the format can hold, in order.
void check_round_trip(const RecentList& list, const std::string& path) {
  FUZZ_CHECK(recent_save(&list, path.c_str()) == 1);
  ListPtr back(recent_load(path.c_str()));
  FUZZ_CHECK(back);
  Words want;
  for (const std::string& w : list.words)
    if (savable(w)) want.push_back(w);
  FUZZ_CHECK(back->words == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const fuzz::ScratchDir dir(FUZZ_TARGET);
  const std::string path = dir.file("recent");
  FUZZ_CHECK(fuzz::write_file(path, input));

  Words want;
  const bool holds_list = model_load(input, &want);
  ListPtr list(recent_load(path.c_str()));
  FUZZ_CHECK((list != nullptr) == holds_list);
  if (!list) return 0;
  FUZZ_CHECK(list->words == want);
  FUZZ_CHECK(fuzz::read_file(path) == input);  // loading never writes

  check_round_trip(*list, path);

  // Words typed, then a word of the list used again: it goes after the new ones.
  const bool had_words = !want.empty();
  const std::string first = had_words ? want.front() : std::string();
  const size_t zero = input.rfind('\0');
  const std::string typed[] = {input.substr(zero == std::string::npos ? 0 : zero + 1, 16),
                               input.substr(input.size() - std::min<size_t>(input.size(), 8))};
  for (const std::string& w : typed) {
    FUZZ_CHECK(recent_add(list.get(), w.data(), static_cast<uint32_t>(w.size())) == 1);
    model_add(&want, w);
  }
  if (had_words) {
    FUZZ_CHECK(recent_add(list.get(), first.data(), static_cast<uint32_t>(first.size())) == 1);
    model_add(&want, first);
  }
  FUZZ_CHECK(list->words == want);
  check_round_trip(*list, path);
  return 0;
}
