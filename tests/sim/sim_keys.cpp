/*
 * Feeds a string of key notation to a SimDesktop, going through it once from left to right.
 * run_keys passes stretches of plain text to type, a high byte without a key to type_packet, and
 * braced tokens to click, the foreground counter or chord, whose parts named_key turns into
 * virtual keys. An unknown name throws in mid-run, after the keys before it have been sent.
 */
#include "sim/sim_keys.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "keyhook/desktop.h"

namespace wordlark::sim {

uint8_t named_key(const std::string& name) {
  static const std::map<std::string, uint8_t> keys = {
      {"Ctrl", vk::kControl}, {"Shift", vk::kShift}, {"RShift", vk::kRShift},
      {"Alt", vk::kMenu},     {"Enter", vk::kReturn}, {"Tab", vk::kTab},
      {"Back", vk::kBack},    {"Esc", vk::kEscape},   {"PgUp", vk::kPrior},
      {"PgDn", vk::kNext},    {"Up", vk::kUp},        {"Down", vk::kDown},
      {"Left", vk::kLeft},    {"Right", vk::kRight},  {"Home", vk::kHome},
      {"End", vk::kEnd},      {"Del", vk::kDelete},   {"F10", vk::kF10},
      {"Ins", vk::kInsert},
  };
  auto it = keys.find(name);
  if (it != keys.end()) return it->second;
  // F10 is in the table because this rule reads one digit: F3 gives kF1 + 2, and F0 falls through
  // to the throw.
  if (name.size() == 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9')
    return static_cast<uint8_t>(vk::kF1 + (name[1] - '1'));
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint8_t>(c);
  }
  throw std::invalid_argument("no key named " + name);
}

void run_keys(SimDesktop& d, const std::string& keys) {
  size_t i = 0;
  while (i < keys.size()) {
    if (keys[i] != '{') {
      uint8_t vk = 0;
      bool shift = false;
      if (static_cast<unsigned char>(keys[i]) >= 0x80 &&
          !SimDesktop::key_for_char(keys[i], &vk, &shift)) {
        d.type_packet(static_cast<uint8_t>(keys[i++]));
        continue;
      }
      // The first character has passed both tests, so the stretch holds at least one and i moves
      // on.
      size_t end = i;
      while (end < keys.size() && keys[end] != '{' &&
             (static_cast<unsigned char>(keys[end]) < 0x80 ||
              SimDesktop::key_for_char(keys[end], &vk, &shift)))
        ++end;
      d.type(keys.substr(i, end - i));
      i = end;
      continue;
    }
    const size_t close = keys.find('}', i);
    std::string token = keys.substr(i + 1, close - i - 1);
    if (token.compare(0, 6, "Click ") == 0) {
      // A click that puts the caret at this offset.
      d.click(std::stoul(token.substr(6)));
      i = close + 1;
      continue;
    }
    // The screen's typing speed; the simulation has no time.
    if (token.compare(0, 6, "Delay ") == 0) {
      i = close + 1;
      continue;
    }
    if (token == "Away") {
      ++d.foreground_id;
      i = close + 1;
      continue;
    }
    std::vector<uint8_t> chord;
    size_t plus;
    // Ctrl+Shift+a is cut into Ctrl, Shift and a, in that order. A plus at the very end is not cut
    // off, so named_key gets it with the name and throws.
    while ((plus = token.find('+')) != std::string::npos && plus + 1 < token.size()) {
      chord.push_back(named_key(token.substr(0, plus)));
      token = token.substr(plus + 1);
    }
    chord.push_back(named_key(token));
    d.chord(chord);
    i = close + 1;
  }
}

}  // namespace wordlark::sim
