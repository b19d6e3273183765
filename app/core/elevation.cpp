/*
 * Decides from facts the caller has gathered whether the program may start at its privilege level,
 * and finds the elevated switch in a command line. Neither function queries the system, so each
 * result depends on the arguments alone.
 */
#include "app/core/elevation.h"

#include <cctype>
#include <cstring>

namespace wordlark {

const char kElevatedRefusal[] =
    "Wordlark was started as administrator.\n\n"
    "Windows keeps programs that do not run as administrator from talking to "
    "one that does, so Wordlark would complete nothing in them.\n\n"
    "Start Wordlark again the usual way, not with \"Run as administrator\". "
    "Programs that run as administrator get no completion.\n\n"
    "(To complete only in programs that run as administrator, start it "
    "elevated with /elevated.)";

StartChoice choose_start(const ElevationFacts& f) {
  if (!f.known || !f.elevated || f.asked) return StartChoice::start;
  switch (f.shell) {
    case ShellLevel::elevated: return StartChoice::start;
    case ShellLevel::not_elevated: return StartChoice::refuse;
    // Goes on to the token test below, where a split that could not be read refuses just as a full
    // or limited one does.
    case ShellLevel::unknown: break;
  }
  // Without a shell to compare with, a split token tells that UAC is on:
  // the user's other programs run without it.
  return f.split == TokenSplit::not_split ? StartChoice::start : StartChoice::refuse;
}

bool asks_elevated(const char* line) {
  if (!line) return false;
  static const char kWord[] = "elevated";
  const size_t n = sizeof kWord - 1;
  for (const char* p = line; *p;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    const size_t len = static_cast<size_t>(p - start);
    // The word must be 9 long, one mark and 8 letters, so "/elevatedx" is passed over. Trailing
    // blanks give length 0 and fail before start[0] is looked at.
    if (len != n + 1 || (start[0] != '/' && start[0] != '-')) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i)
      same = std::tolower(static_cast<unsigned char>(start[1 + i])) == kWord[i];
    if (same) return true;
  }
  return false;
}

}  // namespace wordlark
