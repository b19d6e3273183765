// What the option pages do to the settings record, apart from the dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/config_text.h"
#include "common/config.h"

namespace wordlark {

// Clears the table, then sets each character of the text; CR, LF and Tab
// are skipped, a blank is a word character. The text is cut at 255.
void set_word_elements_from_syntax(Config* c, const char* text);

// A signed decimal number as the page reads it; a text that is no number is 0.
int32_t parse_signed_number(const char* text);
// The Style page keeps 0 to 1073741823 (2^30 - 1).
bool style_value_in_range(int32_t v);

// Joins the names with commas into db_list. A name that would not fit in
// whole is left out, so the field never holds a cut path; returns how many
// were left out.
int join_db_list(const std::vector<std::string>& names, Config* c);

}  // namespace wordlark
