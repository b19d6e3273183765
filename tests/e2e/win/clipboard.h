// The clipboard as a user or a busy program would use it.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

bool clip_set_from_file(const char* path);  // the file's bytes as CF_TEXT
bool clip_text(std::string* out);           // CF_TEXT now
bool clip_format_names(std::string* out);   // registered format names, one a line
// Keeps the clipboard open for ms milliseconds, printing "held" once it has it.
bool clip_hold(DWORD ms);

}  // namespace e2e
