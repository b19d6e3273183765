// The settings record's fields as the texts that show and store them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/config.h"

namespace wordlark {

// The word characters in ascending byte order, each once. Entry 0 cannot be
// shown as a character and 256 is no byte.
std::string word_elements_text(const Config& c);

// Appends an entry to a comma-separated list that must stay below `room`
// characters (the field's size with its zero). An entry that would not fit
// whole is left out, so the list never holds a cut path: false then, and
// later entries still get their chance.
bool append_list_entry(std::string* list, std::string_view entry, size_t room);

}  // namespace wordlark
