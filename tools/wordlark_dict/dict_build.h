// Making new dictionary files (not an operation of the system itself:
// the temporary dictionary must exist before the hook library loads).
#pragma once

#include <string>
#include <vector>

#include "common/ascii.h"

namespace wordlark {

// The bytes of an empty dictionary: header text, region marker, end mark.
std::string dict_empty_image();

// The bytes of a dictionary holding each word that is made only of default
// word characters, sorted by byte value, once, with key and value the word.
// Built in one pass over the sorted words.
std::string dict_build_image(std::vector<std::string> words);

}  // namespace wordlark
