// A simulated desktop with the hook library loaded over a large dictionary,
// for driving keystrokes through keyboard_hook in benchmarks.
#pragma once

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/sim_world.h"
#include "tools/wordlark_dict/dict_build.h"

namespace wordlark::bench {

inline bool read_word_lines(const std::string& path, std::vector<std::string>* out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out->push_back(line);
  }
  return true;
}

inline bool write_whole_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

inline bool starts_with(const std::string& w, const std::string& prefix) {
  return w.compare(0, prefix.size(), prefix) == 0;
}

// A full recent list drawn from the dictionary's lowercase words: `quota`
// words for each given prefix (longer prefixes first so their words are not
// taken by the shorter ones), the rest spread over the whole list, then
// shuffled with a fixed seed so recency positions are mixed.
inline std::vector<std::string> pick_recent_words(
    const std::vector<std::string>& keys, const std::vector<std::pair<std::string, int>>& quotas,
    int total) {
  std::vector<std::string> lower;
  for (const std::string& k : keys)
    if (!k.empty() && k[0] >= 'a' && k[0] <= 'z') lower.push_back(k);
  std::set<std::string> taken;
  std::vector<std::string> out;
  auto take_spread = [&](auto&& fits, int n) {
    std::vector<const std::string*> pool;
    for (const std::string& w : lower)
      if (fits(w) && !taken.count(w)) pool.push_back(&w);
    if (pool.empty() || n <= 0) return;
    const size_t stride = std::max<size_t>(1, pool.size() / static_cast<size_t>(n));
    for (size_t i = 0; i < pool.size() && n > 0; i += stride, --n) {
      taken.insert(*pool[i]);
      out.push_back(*pool[i]);
    }
  };
  for (const auto& [prefix, n] : quotas) {
    take_spread([&](const std::string& w) { return starts_with(w, prefix); }, n);
  }
  const int rest = total - static_cast<int>(out.size());
  take_spread(
      [&](const std::string& w) {
        for (const auto& q : quotas)
          if (starts_with(w, q.first.substr(0, 1))) return false;
        return true;
      },
      rest);
  std::mt19937 rng(12345);
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

// The list grown `scale` times: each word, then scale - 1 words made of it
// and a suffix of three or four lowercase letters from a fixed seed, so
// that every beginning has about `scale` times its candidates.
inline std::vector<std::string> scaled_words(const std::vector<std::string>& words, int scale) {
  if (scale <= 1) return words;
  std::vector<std::string> out;
  out.reserve(words.size() * static_cast<size_t>(scale));
  std::mt19937 rng(2850000);
  std::uniform_int_distribution<int> letter('a', 'z'), length(3, 4);
  for (const std::string& w : words) {
    out.push_back(w);
    for (int i = 1; i < scale; ++i) {
      std::string grown = w;
      for (int n = length(rng); n > 0; --n) grown.push_back(static_cast<char>(letter(rng)));
      out.push_back(std::move(grown));
    }
  }
  return out;
}

class KeystrokeFixture {
 public:
  // Builds the dictionary from the word list (grown `scale` times) and
  // loads the library over it. Throws std::runtime_error when something
  // cannot be set up.
  KeystrokeFixture(const std::string& word_list_path,
                   const std::vector<std::pair<std::string, int>>& recent_quotas, int scale = 1) {
    std::vector<std::string> words;
    if (!read_word_lines(word_list_path, &words))
      throw std::runtime_error("cannot read the word list " + word_list_path);
    words = scaled_words(words, scale);
    const std::string image = dict_build_image(std::move(words));

    sim::WorldOptions o;
    o.tmp_words = {};  // the temporary dictionary exists and is empty
    // A stand-in dictionary so that the world lists db0; its file is
    // replaced below and the library loaded again over it.
    o.db_list = {sim::Records{{"placeholder", "placeholder"}}};
    o.min_word_len = 3;
    o.recent_words = std::vector<std::string>{};
    world_ = std::make_unique<sim::SimWorld>(o);
    if (!world_->start()) throw std::runtime_error("the library did not load");

    if (!write_whole_file(world_->db_path(0), image))
      throw std::runtime_error("cannot write " + world_->db_path(0));
    keys_ = sim::SimWorld::dict_keys(world_->db_path(0));
    if (keys_.empty()) throw std::runtime_error("the built dictionary has no records");
    recent_ = pick_recent_words(keys_, recent_quotas, kRecentCapacity);
    // The placeholder process saves its (empty) recent list on the way out;
    // write the real one once it is gone.
    world_->finish();
    if (!write_whole_file(world_->recent_file_path(), sim::recent_file_bytes(recent_)))
      throw std::runtime_error("cannot write " + world_->recent_file_path());
    if (!world_->load_process()) throw std::runtime_error("the library did not load again");
    if (process().learning.dicts.list.size() != 1)
      throw std::runtime_error("the dictionary did not open");
    if (!process().learning.recent || process().learning.recent->words.size() != recent_.size())
      throw std::runtime_error("the recent list did not load in full");
  }

  sim::SimWorld& world() { return *world_; }
  sim::SimDesktop& desktop() { return world_->desktop; }
  HookProcess& process() { return world_->process(); }
  const std::vector<std::string>& keys() const { return keys_; }  // file order
  const std::vector<std::string>& recent_words() const { return recent_; }

  const std::string& composition() { return process().composition.text; }
  uint32_t candidate_count() { return process().candidates.count(); }
  std::vector<std::string> candidate_keys() {
    std::vector<std::string> out;
    for (const Candidate& c : process().candidates.items) out.emplace_back(c.key(), c.key_len);
    return out;
  }

  // One keystroke, press and release; the hook's result for the press.
  intptr_t tap(uint8_t vk) {
    const intptr_t r = desktop().press(vk);
    desktop().release(vk);
    return r;
  }
  // Lowercase letters only (no Shift involved).
  void type_letters(const std::string& text) {
    for (char c : text) tap(static_cast<uint8_t>(c - 'a' + 'A'));
  }
  // Backspace until nothing is being typed.
  void clear_composition() {
    for (int guard = 0; !composition().empty() && guard < 1000; ++guard) tap(vk::kBack);
    if (!composition().empty()) throw std::runtime_error("Backspace did not empty the word");
  }
  // The simulated desktop and application record everything; drop it.
  void clear_logs() {
    desktop().clear_logs();
    world_->app.clear_log();
    desktop().editor_text.clear();
  }
  bool logs_large() const { return world_->desktop.trace.size() > 4096; }

 private:
  std::unique_ptr<sim::SimWorld> world_;
  std::vector<std::string> keys_;
  std::vector<std::string> recent_;
};

}  // namespace wordlark::bench
