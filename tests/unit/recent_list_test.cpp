/*
 * Tests the recent-word list in memory and on disk: adding, looking up, evicting at 255 words, and
 * the round trip through recent_save and recent_load. The words stand oldest first, so an
 * expectation on their order is also one on their age. The file tests compare or write raw bytes,
 * which pins the format apart from the code that reads and writes it: the lead f=, each word with
 * a zero byte after it, then the byte CC. Where fork exists, a child process runs the saves that
 * must fail or be killed, and the parent checks the file it leaves.
 */
#include "keyhook/recent_list.h"

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_map.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace wordlark {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using Words = std::vector<std::string>;

// Lists from recent_load are released through recent_destroy; as a deleter it also runs when an
// ASSERT leaves the test early.
struct ListDeleter {
  void operator()(RecentList* l) const { recent_destroy(l); }
};
using ListPtr = std::unique_ptr<RecentList, ListDeleter>;

// Passing the size lets empty words and words with a zero byte go in whole. The check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value.
RecentList list_of(const Words& words) {
  RecentList l;
  for (const auto& w : words) EXPECT_EQ(1, recent_add(&l, w.data(), static_cast<uint32_t>(w.size())));
  return l;
}

std::string numbered(int i) {
  std::string w = "w";
  w += std::to_string(i);
  return w;
}

TEST(RecentAdd, MovesAPresentWordToTheEndKeepingTheOthersInOrder) {
  RecentList l = list_of({"a", "b", "c", "d", "e"});
  EXPECT_EQ(1, recent_add(&l, "a"));
  EXPECT_EQ((Words{"b", "c", "d", "e", "a"}), l.words);
  // Takes a word from the middle this time: b c d e a becomes b c e a d.
  EXPECT_EQ(1, recent_add(&l, "d"));
  EXPECT_EQ((Words{"b", "c", "e", "a", "d"}), l.words);
  // Already last: nothing moves, nothing is added.
  EXPECT_EQ(1, recent_add(&l, "d"));
  EXPECT_EQ((Words{"b", "c", "e", "a", "d"}), l.words);
}

TEST(RecentAdd, ComparesExactBytesAndHonoursTheLength) {
  RecentList l = list_of({"one", "On", std::string("a\0b", 3)});
  EXPECT_EQ(0, recent_index_of(&l, "one"));
  EXPECT_EQ(-1, recent_index_of(&l, "on"));   // case matters
  EXPECT_EQ(-1, recent_index_of(&l, "onex"));
  // With the length given only the bytes o, n, e count, so this finds the word that the call above
  // missed.
  EXPECT_EQ(0, recent_index_of(&l, "onex", 3));
  EXPECT_EQ(2, recent_index_of(&l, "a\0b", 3));
  // The stored word has a zero as its second byte, so a comparison that stopped there would
  // wrongly match.
  EXPECT_EQ(-1, recent_index_of(&l, "a"));
  // Adding a prefix of a word is a new word, not a move.
  EXPECT_EQ(1, recent_add(&l, "onex", 2));
  EXPECT_EQ((Words{"one", "On", std::string("a\0b", 3), "on"}), l.words);
}

TEST(RecentAdd, TheWordAfterAFullListEvictsTheOldest) {
  RecentList l;
  for (int i = 0; i < kRecentCapacity; ++i) recent_add(&l, numbered(i).c_str());
  ASSERT_EQ(255u, l.words.size());
  // Re-using a word of a full list evicts nothing.
  EXPECT_EQ(1, recent_add(&l, "w0"));
  ASSERT_EQ(255u, l.words.size());
  // Moving w0 to the end made w1 the oldest, so w1 is the word that the next addition must push
  // out.
  EXPECT_EQ("w1", l.words.front());
  EXPECT_EQ("w0", l.words.back());

  EXPECT_EQ(1, recent_add(&l, "new"));
  ASSERT_EQ(255u, l.words.size());
  EXPECT_EQ(-1, recent_index_of(&l, "w1"));
  EXPECT_EQ("w2", l.words.front());
  // The last index is 254 and holds the new word, which leaves w0 one place before it.
  EXPECT_EQ(253, recent_index_of(&l, "w0"));
  EXPECT_EQ("new", l.words.back());
}

TEST(RecentList, AbsentListIsAccepted) {
  EXPECT_EQ(0, recent_add(nullptr, "a"));
  EXPECT_EQ(0, recent_add(nullptr, "a", 1));
  EXPECT_EQ(-1, recent_index_of(nullptr, "a"));
  EXPECT_EQ(0, recent_save(nullptr, "x"));
  recent_destroy(nullptr);
  RecentList empty;
  // The empty word is an ordinary entry, found only once it has been added.
  EXPECT_EQ(-1, recent_index_of(&empty, ""));
}

TEST(RecentFile, SavesTheExactBytesAndLoadsThemBack) {
  struct Case {
    Words words;
    std::string bytes;
  };
  // The lengths are given because the bytes contain zeros: 2 for the lead, 4 for each word with
  // its zero and 1 for the end mark make 11. An empty word is just its zero, hence the two zeros
  // after x.
  const Case cases[] = {
      {{}, "\x66\x3D\xCC"},
      {{"one", "two"}, std::string("f=one\0two\0\xCC", 11)},
      {{"x", ""}, std::string("f=x\0\0\xCC", 6)},
  };
  TempDir dir;
  const std::string path = dir.file("recent");
  for (const Case& c : cases) {
    RecentList l = list_of(c.words);
    ASSERT_EQ(1, recent_save(&l, path.c_str()));
    EXPECT_EQ(c.bytes, read_bytes(path));
    ListPtr back(recent_load(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(c.words, back->words);
  }
}

TEST(RecentFile, SaveReplacesALongerFile) {
  TempDir dir;
  const std::string path = dir.file("recent");
  // The new file has 6 bytes; a save that only wrote over the start would leave 94 of the old ones
  // behind it.
  write_bytes(path, std::string(100, 'z'));
  RecentList l = list_of({"ab"});
  ASSERT_EQ(1, recent_save(&l, path.c_str()));
  EXPECT_EQ(std::string("f=ab\0\xCC", 6), read_bytes(path));
}

// A save that cannot be done says so and leaves the old file exactly as
// it was, its length included; one that succeeds leaves the list alone in
// its folder.
TEST(RecentFile, AFailedSaveLeavesTheOldFileAndNoLeftover) {
  TempDir dir;
  const std::string path = dir.file("recent");
  RecentList old_list = list_of({"old"});
  RecentList new_list = list_of({"new"});
  ASSERT_EQ(1, recent_save(&old_list, path.c_str()));
  const std::string old_bytes("f=old\0\xCC", 7);
  {
    // Another process's save holds the file throughout.
    const FileHandle other = file_open_shared(path.c_str(), true);
    ASSERT_TRUE(file_lock(other, true, 0));
    EXPECT_EQ(0, recent_save(&new_list, path.c_str()));
    EXPECT_EQ(old_bytes, read_bytes(path));
    // The lock has to be gone before the last save of this test, which must succeed.
    file_close(other);
  }
#ifndef _WIN32
  {
    // No room for the new list: the file may not grow at all.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
      // the write fail with an error that recent_save can report.
      signal(SIGXFSZ, SIG_IGN);
      // Both lists take 7 bytes on disk, so the finished file would fit the limit; the expected 0
      // rests on the save needing more room than that on its way.
      const rlimit limit{old_bytes.size(), old_bytes.size()};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
      // _exit skips the exit handlers and buffers the child copied from the test program. Code 10
      // means the limit could not be set, 11 that the save went through.
      _exit(recent_save(&new_list, path.c_str()) == 0 ? 0 : 11);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(old_bytes, read_bytes(path));
  }
#endif
  ASSERT_EQ(1, recent_save(&new_list, path.c_str()));
  EXPECT_EQ(std::string("f=new\0\xCC", 7), read_bytes(path));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(1u, files);
}

#ifndef _WIN32
// A process killed at a random point while it saves, again and again:
// the file always holds one whole list, the one before or the one after.
TEST(RecentFile, AKilledSaveNeverLeavesAPartOfAList) {
  TempDir dir;
  const std::string path = dir.file("recent");
  Words a, b;
  // The two lists share no word and their files differ by 4 bytes a word, 1020 in all, so a
  // mixture cannot pass for either.
  for (int i = 0; i < 255; ++i) {
    a.push_back("alpha" + std::to_string(i));
    b.push_back("b" + std::to_string(i));
  }
  RecentList first = list_of(a);
  // Gives the file a whole list from the start, for a child that is killed before its first save
  // is done.
  ASSERT_EQ(1, recent_save(&first, path.c_str()));
  std::mt19937 rng(5);
  int trials = 0;
  for (; trials < 60; ++trials) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecentList la = list_of(a), lb = list_of(b);
      for (int i = 0;; ++i) recent_save(i % 2 ? &la : &lb, path.c_str());
    }
    // Waits 200 to 3199 microseconds, so that the kill can fall before, within or between saves.
    usleep(200 + rng() % 3000);
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped nothing writes to the file any more, and the load sees what the
    // kill left.
    waitpid(child, &status, 0);
    ListPtr back(recent_load(path.c_str()));
    ASSERT_TRUE(back) << "trial " << trials;
    ASSERT_TRUE(back->words == a || back->words == b) << "trial " << trials << ": "
                                                      << back->words.size() << " words";
  }
}
#endif

TEST(RecentFile, LoadReadsTheBytesAsFound) {
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    Words words;
  };
  // With the lead this makes a file of exactly 4096 bytes and no zero after the word, so the load
  // must stop at the file's size.
  const std::string page_word(4094, 'q');
  // CC ends the list only where a word would begin, and the search for the lead stops at the first
  // zero byte. One literal is split after \xCC because a hex escape would take the following a as
  // another digit.
  const Case cases[] = {
      {"other bytes before the lead", std::string("xyf=one\0two\0\xCC", 13), true, {"one", "two"}},
      {"lead only", "f=", true, {}},
      {"words after the end mark ignored", std::string("f=\xCC" "a\0", 5), true, {}},
      {"word starting with CC ends the list", std::string("f=one\0\xCCtwo\0", 11), true, {"one"}},
      {"CC inside a word is a byte of it", std::string("f=a\xCC\0b\0\xCC", 8), true,
       {"a\xCC", "b"}},
      {"no end mark", std::string("f=one\0two\0", 10), true, {"one", "two"}},
      {"last word without its zero", std::string("f=one\0two", 9), true, {"one", "two"}},
      {"last word fills the file", "f=" + page_word, true, {page_word}},
      {"duplicate keeps the later place", std::string("f=a\0b\0a\0\xCC", 9), true, {"b", "a"}},
      {"two zeros give an empty word", std::string("f=a\0\0b\0\xCC", 8), true, {"a", "", "b"}},
      {"lead only after a zero byte", std::string("x\0f=a\0\xCC", 7), false, {}},
      {"zero splits the lead", std::string("f\0=a\0\xCC", 6), false, {}},
      {"no lead", "abc", false, {}},
      {"f as the last byte", "xf", false, {}},
      {"empty file", "", false, {}},
  };
  TempDir dir;
  const std::string path = dir.file("recent");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(path, c.bytes);
    ListPtr l(recent_load(path.c_str()));
    // A lead without words loads as an empty list, while a file without a lead gives null; the two
    // must not be confused.
    ASSERT_EQ(c.loads, l != nullptr);
    if (l) {
      EXPECT_EQ(c.words, l->words);
    }
  }
}

TEST(RecentFile, LoadOfMoreThanCapacityKeepsTheLast) {
  std::string bytes = "f=";
  for (int i = 0; i < 300; ++i) bytes += numbered(i) + '\0';
  bytes += '\xCC';
  TempDir dir;
  const std::string path = dir.file("recent");
  write_bytes(path, bytes);
  ListPtr l(recent_load(path.c_str()));
  ASSERT_TRUE(l);
  ASSERT_EQ(255u, l->words.size());
  // Of w0 to w299 the first 300 - 255 = 45 are dropped, so w45 is the oldest left.
  EXPECT_EQ("w45", l->words.front());
  EXPECT_EQ("w299", l->words.back());
}

TEST(RecentFile, AbsentPathsGiveNothing) {
  TempDir dir;
  EXPECT_EQ(nullptr, recent_load(dir.file("missing").c_str()));
  EXPECT_EQ(nullptr, recent_load(""));
  EXPECT_EQ(nullptr, recent_load(nullptr));
  EXPECT_EQ(nullptr, recent_load(dir.path().string().c_str()));  // a directory

  RecentList l = list_of({"a"});
  EXPECT_EQ(0, recent_save(&l, ""));
  EXPECT_EQ(0, recent_save(&l, nullptr));
  EXPECT_EQ(0, recent_save(&l, dir.file("no-such-dir/recent").c_str()));
}

}  // namespace
}  // namespace wordlark
