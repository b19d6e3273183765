// Whether an elevated Wordlark starts: only where the programs typed into
// run as administrator too, or when asked to.
#include "app/core/elevation.h"

#include <gtest/gtest.h>

namespace wordlark {
namespace {

// The rows show which fact wins. A token that is not elevated starts, and so does an elevated one
// that was asked for; otherwise an elevated shell lets it start and a lower one refuses it. With
// the shell unknown the split decides: not_split starts, full and unknown refuse.
TEST(Elevation, StartsOnlyAmongProgramsOfItsOwnLevel) {
  using S = ShellLevel;
  using T = TokenSplit;
  constexpr auto go = StartChoice::start, no = StartChoice::refuse;
  struct Case {
    const char* name;
    ElevationFacts facts;  // known, elevated, split, shell, asked
    StartChoice want;
  } cases[] = {
      {"an everyday token", {true, false, T::limited, S::not_elevated, false}, go},
      {"a standard user", {true, false, T::not_split, S::not_elevated, false}, go},
      {"run as administrator, UAC on", {true, true, T::full, S::not_elevated, false}, no},
      {"run as administrator, no shell to compare", {true, true, T::full, S::unknown, false}, no},
      {"elevated, nothing else known", {true, true, T::unknown, S::unknown, false}, no},
      {"UAC off: the shell is elevated too", {true, true, T::not_split, S::elevated, false}, go},
      {"the built-in Administrator, no shell", {true, true, T::not_split, S::unknown, false}, go},
      {"a desktop started elevated", {true, true, T::full, S::elevated, false}, go},
      {"a shell below an unsplit token still refuses",
       {true, true, T::not_split, S::not_elevated, false}, no},
      {"asked for with /elevated", {true, true, T::full, S::not_elevated, true}, go},
      {"no token to read (no UAC)", {false, false, T::unknown, S::unknown, false}, go},
  };
  // EXPECT rather than ASSERT, so that one wrong row does not hide those after it.
  for (const Case& c : cases) EXPECT_EQ(c.want, choose_start(c.facts)) << c.name;
}

// The word counts only as an argument of its own, led by / or -, in either case. It has to stand
// at the start or after a space or tab, so x/elevated and a folder called elevated are no request,
// and neither is an empty or null line.
TEST(Elevation, TheWordElevatedOnTheCommandLine) {
  struct Case {
    const char* line;
    bool want;
  } cases[] = {
      {"/elevated", true},
      {"-ELEVATED", true},
      {"  /Elevated  ", true},
      {"\"C:\\Program Files\\Wordlark\\wordlark.exe\" /elevated", true},
      {"/other\t/elevated", true},
      {"", false},
      {nullptr, false},
      {"elevated", false},
      {"/elevatedx", false},
      {"/elevate", false},
      {"C:\\elevated\\wordlark.exe", false},
      {"x/elevated", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, asks_elevated(c.line)) << (c.line ? c.line : "(none)");
}

}  // namespace
}  // namespace wordlark
