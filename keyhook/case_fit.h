// The user's capitals on the text a candidate delivers: what was typed
// decides the case of the text that arrives, not the form a dictionary
// happened to store.
#pragma once

#include <cstdint>
#include <string>

#include "keyhook/case_map.h"

namespace wordlark {

// The text to deliver for a candidate chosen after `typed`:
// - a word that differs from what was typed only in case: what was typed;
// - two or more letters typed, all capitals: the word in capitals;
// - a capital typed first: the text begins with a capital;
// - otherwise the candidate's own capitals (proper names) stay.
// A keyword whose value differs from its key follows the third rule only.
std::string fit_case(const std::string& typed, const char* key, uint32_t key_len,
                     const char* value, uint32_t value_len, const CaseMap& cases);

}  // namespace wordlark
