// The word being typed, one per process: bytes as the keyboard translation
// gives them.
#pragma once

#include <cstdint>
#include <string>

namespace wordlark {

struct Composition {
  std::string text;

  bool empty() const { return text.empty(); }
  uint32_t length() const { return static_cast<uint32_t>(text.size()); }
  const char* c_str() const { return text.c_str(); }
  void append(char c) { text.push_back(c); }
  void append(const char* s, uint32_t len) { text.append(s, len); }
  void remove_last() {
    if (!text.empty()) text.pop_back();
  }
  void clear() { text.clear(); }
};

}  // namespace wordlark
