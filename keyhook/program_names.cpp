/*
 * Keeps the last name found with the window and pid it belongs to, so that name_of can answer a
 * repeated question with a copy.
 */
#include "keyhook/program_names.h"

#include <cstring>

namespace wordlark {

void ProgramNames::keep(uint32_t window, uint32_t pid, const char* found) {
  const size_t n = std::strlen(found);
  std::memcpy(name_, found, n + 1);  // shorter than kNameMax: name_of checked
  window_ = window;
  pid_ = pid;
}

bool ProgramNames::copy_out(char* name, int size) const {
  const size_t n = std::strlen(name_);
  // The terminator needs a byte too: a name of 10 bytes is refused at size 10.
  if (n >= static_cast<size_t>(size)) return false;
  std::memcpy(name, name_, n + 1);
  return true;
}

}  // namespace wordlark
