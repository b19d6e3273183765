#include "keyhook/visible_breaks.h"

namespace wordlark {

void show_line_breaks(std::string* text) {
  std::string& t = *text;
  size_t out = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      t[out++] = kLineBreakMark;
    } else {
      t[out++] = c < 0x20 ? ' ' : static_cast<char>(c);
    }
  }
  t.resize(out);
}

}  // namespace wordlark
