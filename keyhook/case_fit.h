// The user's capitals on the text a candidate delivers: what was typed
// decides the case of the text that arrives, not the form a dictionary
// happened to store.
#pragma once

#include <cstdint>
#include <string>

namespace wordlark {

// Capitals of the Windows-1252 code page: A-Z and the accented capitals
// 0xC0-0xDE except the multiplication sign.
bool is_capital(uint8_t c);
bool is_small_letter(uint8_t c);
uint8_t to_capital(uint8_t c);

// The text to deliver for a candidate chosen after `typed`:
// - a word that differs from what was typed only in case: what was typed;
// - two or more letters typed, all capitals: the word in capitals;
// - a capital typed first: the text begins with a capital;
// - otherwise the candidate's own capitals (proper names) stay.
// A keyword whose value differs from its key follows the third rule only.
std::string fit_case(const std::string& typed, const char* key, uint32_t key_len,
                     const char* value, uint32_t value_len);

}  // namespace wordlark
