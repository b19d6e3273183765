/*
 * Decides whether the foreground program is on the shared list: its name is asked for only when
 * the list has text, cut to what follows the last slash, and compared with the entries until one
 * matches.
 */
#include "keyhook/excluded_programs.h"

#include <cstring>

#include "common/ascii.h"

namespace wordlark {

namespace {

constexpr char fold(char c) { return ascii_lower(c); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool program_excluded(const char* list, size_t list_size, const char* program) {
  if (!list || !program) return false;
  const char* name = program;
  for (const char* p = program; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  const size_t name_len = std::strlen(name);
  // A path ending in a slash has no name, which would otherwise equal the empty entry after a
  // trailing separator, as in "a.exe;".
  if (name_len == 0) return false;
  size_t i = 0;
  while (i < list_size && list[i]) {
    while (i < list_size && list[i] && (is_blank(list[i]) || list[i] == ';' || list[i] == ',')) ++i;
    const size_t start = i;
    while (i < list_size && list[i] && list[i] != ';' && list[i] != ',') ++i;
    // Leading blanks are already skipped; blanks inside a name stay.
    size_t end = i;
    while (end > start && is_blank(list[end - 1])) --end;
    if (end - start != name_len) continue;
    size_t k = 0;
    while (k < name_len && fold(list[start + k]) == fold(name[k])) ++k;
    if (k == name_len) return true;
  }
  return false;
}

bool foreground_excluded(FocusWindows& windows, const HookData& shared, uint32_t foreground) {
  if (!shared.excluded_programs[0]) return false;
  char program[260];
  // A program whose name cannot be had counts as not excluded.
  if (!windows.foreground_program(foreground, program, sizeof program)) return false;
  program[sizeof program - 1] = '\0';
  return program_excluded(shared.excluded_programs, sizeof shared.excluded_programs, program);
}

}  // namespace wordlark
