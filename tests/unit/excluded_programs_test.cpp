/*
 * Checks how a program is looked up in a list of excluded ones. Only the name after the last slash
 * or backslash is compared, without regard to case, and it has to equal a whole entry. Entries are
 * split at semicolons and commas and lose the spaces around them, but keep those inside.
 */
#include "keyhook/excluded_programs.h"

#include <cstring>

#include <gtest/gtest.h>

namespace wordlark {
namespace {

TEST(ExcludedPrograms, NamesMatchWithoutCaseOrFolder) {
  // The list has empty entries, between the two commas and after the last semicolon. A path ending
  // in a backslash has an empty name, which must not match them.
  const char list[] = " KeePass.exe ;vault.exe,,Pass Safe.exe;";
  struct Case {
    const char* program;
    bool excluded;
  } cases[] = {
      {"KeePass.exe", true},
      {"keepass.EXE", true},
      {"C:\\Program Files\\KeePass Password Safe 2\\KeePass.exe", true},
      {"/opt/bin/vault.exe", true},
      {"Pass Safe.exe", true},
      {"KeePass.exe.bak", false},
      {"Pass.exe", false},
      {"eePass.exe", false},
      {"notepad.exe", false},
      {"C:\\tools\\", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(c.excluded, program_excluded(list, sizeof list, c.program));
  }
  EXPECT_FALSE(program_excluded("", 1, "notepad.exe"));
  EXPECT_FALSE(program_excluded(nullptr, 0, "notepad.exe"));
  EXPECT_TRUE(program_excluded(kDefaultExcludedPrograms, sizeof kDefaultExcludedPrograms,
                               "C:\\Users\\me\\AppData\\Local\\1Password\\app\\8\\1Password.exe"));
}

// A list that fills its field without a terminator (another process
// writing it) is read no further than the field.
TEST(ExcludedPrograms, AListWithoutItsZeroIsReadToItsSizeOnly) {
  char field[12];
  std::memcpy(field, "a.exe;b.exeX", sizeof field);
  EXPECT_TRUE(program_excluded(field, sizeof field, "a.exe"));
  EXPECT_TRUE(program_excluded(field, sizeof field, "b.exeX"));
  // Cut to 11 bytes, the last entry reads b.exe.
  EXPECT_FALSE(program_excluded(field, 11, "b.exeX"));
}

}  // namespace
}  // namespace wordlark
