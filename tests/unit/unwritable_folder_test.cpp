// Edits of files that the user may write, in a folder that the user may not
// write (a program folder, a shared folder): they succeed, they create
// nothing beside the file, and a killed one is undone by whoever opens the
// file next, whether that one may write the file or not.
//
// The edits run in child processes as an unprivileged user: `nobody` when
// the tests run as root (the folder then belongs to root, mode 755), and
// otherwise the test's own user with the folder made read-only.
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "dictdb/dict_count.h"
#include "dictdb/dict_edit.h"
#include "dictdb/dict_journal.h"
#include "dictdb/dict_query.h"
#include "dictdb/dict_words.h"
#include "keyhook/recent_list.h"
#include "temp_dir.h"
#include "tools/wordlark_dict/dict_tool.h"

#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wordlark {
namespace {

using test::content_of;
using test::dict_of;
using test::KeySink;
using test::read_bytes;
using test::TempDir;
using test::words_dict;
using test::write_bytes;

constexpr uid_t kNobody = 65534;

// The folder as an unprivileged user finds it: not writable.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, bytes] : files) {
      write_bytes(dir_.file(name), bytes);
      chmod(dir_.file(name).c_str(), 0666);
    }
    chmod(dir_.path().c_str(), geteuid() == 0 ? 0755 : 0555);
  }
  ~UnwritableFolder() { chmod(dir_.path().c_str(), 0755); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }

 private:
  TempDir dir_;
};

// Runs fn in a child process as the unprivileged user; its exit code, or
// 128 + the signal that ended it.
template <typename Fn>
int as_unprivileged(Fn fn) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(90);
    _exit(fn());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every key of the dictionary as an opener finds it; absent when it does
// not open.
bool keys_of(const std::string& path, std::vector<std::string>* keys) {
  DictFile d;
  dict_init(&d, nullptr);
  if (!dict_open_read(&d, path.c_str())) return false;
  KeySink sink;
  dict_enumerate(&d, "", &sink, nullptr);  // an empty prefix takes nothing
  for (int c = 1; c < 256; ++c) {
    const char prefix[2] = {static_cast<char>(c), 0};
    dict_enumerate(&d, prefix, &sink, prefix_match_case);
  }
  *keys = sink.keys;
  std::sort(keys->begin(), keys->end());
  dict_unmap(&d);
  dict_release(&d);
  return true;
}

const uint8_t* record_of(DictFile* d, const char* key) {
  struct First final : RecordSink {
    const uint8_t* at = nullptr;
    void clear() override {}
    int add(const DictRecord& r) override {
      at = r.at;
      return 0;
    }
  } first;
  dict_enumerate(d, key, &first, prefix_match_case);
  return first.at;
}

int int_is_word(int c) { return (c >= 'a' && c <= 'z') ? 1 : 0; }

TEST(UnwritableFolder, EveryEditSucceedsAndLeavesNothingBeside) {
  struct Case {
    const char* name;
    int (*edit)(const std::string& path);
    std::string want;
  } cases[] = {
      {"insert",
       [](const std::string& path) {
         DictFile d;
         dict_init(&d, nullptr);
         if (!dict_open_read(&d, path.c_str())) return 2;
         const InsertResult want{InsertOutcome::inserted, 17};
         return dict_insert(&d, "hello", "hello") == want ? 0 : 3;
       },
       words_dict({"apple", "hello", "pear"})},
      {"delete",
       [](const std::string& path) {
         DictFile d;
         dict_init(&d, nullptr);
         if (!dict_open_read(&d, path.c_str())) return 2;
         return dict_delete(&d, record_of(&d, "apple")) == 1 ? 0 : 3;
       },
       words_dict({"pear"})},
      {"words of a text",
       [](const std::string& path) {
         DictFile d;
         dict_init(&d, nullptr);
         if (!dict_open_read(&d, path.c_str())) return 2;
         char text[] = "zebra, apple and kiwi";
         return dict_insert_words(&d, text, sizeof text, int_is_word) == 3 ? 0 : 3;
       },
       words_dict({"and", "apple", "kiwi", "pear", "zebra"})},
      {"a pair counted",
       [](const std::string& path) {
         DictFile d;
         dict_init(&d, nullptr);
         if (!dict_open_read(&d, path.c_str())) return 2;
         DictShape shape;
         return dict_count_up(&d, &shape, "hello") == 1 && dict_count_up(&d, &shape, "hello") == 2 ? 0 : 3;
       },
       dict_of({{"apple", "apple"}, {"hello", "2"}, {"pear", "pear"}})},
      {"the most counted kept",
       [](const std::string& path) {
         DictFile d;
         dict_init(&d, nullptr);
         if (!dict_open_read(&d, path.c_str())) return 2;
         DictShape shape;
         return dict_keep_most_counted(&d, &shape, 1) == 1 ? 0 : 3;
       },
       words_dict({"apple"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnwritableFolder folder({{"tmp.db", words_dict({"apple", "pear"})}});
    const std::string path = folder.file("tmp.db");
    EXPECT_EQ(0, as_unprivileged([&] { return c.edit(path); }));
    EXPECT_EQ(c.want, content_of(read_bytes(path)));
    EXPECT_EQ((std::vector<std::string>{"tmp.db"}), folder.names());
  }
}

TEST(UnwritableFolder, TheRecentWordsAreSavedInPlace) {
  UnwritableFolder folder({{"recent", std::string("f=old\0\xCC", 7)}});
  const std::string path = folder.file("recent");
  EXPECT_EQ(0, as_unprivileged([&] {
              RecentList l;
              l.words = {"one", "two"};
              return recent_save(&l, path.c_str()) == 1 ? 0 : 3;
            }));
  EXPECT_EQ(std::string("f=one\0two\0\xCC", 11), read_bytes(path));
  EXPECT_EQ((std::vector<std::string>{"recent"}), folder.names());
}

// An edit refused for want of room leaves the file as it was, to the byte
// and the length, again and again.
TEST(UnwritableFolder, ARefusedEditLeavesTheFileExactlyAsItWas) {
  const std::string bytes = words_dict({"apple", "pear"});
  UnwritableFolder folder({{"tmp.db", bytes}});
  const std::string path = folder.file("tmp.db");
  EXPECT_EQ(0, as_unprivileged([&] {
              signal(SIGXFSZ, SIG_IGN);
              const rlimit limit{bytes.size() + 8, bytes.size() + 8};
              if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
              DictFile d;
              dict_init(&d, nullptr);
              if (!dict_open_read(&d, path.c_str())) return 2;
              for (int i = 0; i < 3; ++i)
                if (dict_insert(&d, "hello", "hello").outcome != InsertOutcome::failed) return 3;
              char text[] = "zebra kiwi";
              if (dict_insert_words(&d, text, sizeof text, int_is_word) != 0) return 4;
              return dict_is_open(&d) ? 0 : 5;
            }));
  EXPECT_EQ(bytes, read_bytes(path));
}

// Where a kill lands inside an edit: the write kills its own process.
enum class KillAt { before_moving, half_way, after_moving };

struct KillingInsert {
  KillAt at;
  uint32_t place;
  static int64_t run(void* context, uint8_t* base, uint32_t old_end) {
    const auto* k = static_cast<const KillingInsert*>(context);
    const char key[] = "melon";
    if (k->at == KillAt::half_way) {
      // The record written over the next ones, and an end mark in the room.
      dict_write_record(base, key, 5, key, 5, k->place, old_end + 17, k->place);
      base[old_end] = 0xCC;
    } else if (k->at == KillAt::after_moving) {
      dict_write_record(base, key, 5, key, 5, k->place, old_end + 17, old_end);
    }
    raise(SIGKILL);
    return 0;
  }
};

// A learner killed inside an edit, as the unprivileged user in the folder
// it cannot write. Whoever opens next finds the dictionary as it was: one
// that may write the file puts it back for good (length included, the edit
// count even again); one that may not sees it put back in its own view
// and leaves the file to the next writer.
TEST(UnwritableFolder, AKilledEditIsUndoneForEveryNextOpener) {
  const std::string before = words_dict({"apple", "kiwi", "pear"});
  const std::vector<std::string> keys_before{"apple", "kiwi", "pear"};
  auto* edits = static_cast<uint32_t*>(
      mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void*>(edits));
  for (KillAt at : {KillAt::before_moving, KillAt::half_way, KillAt::after_moving}) {
    SCOPED_TRACE(static_cast<int>(at));
    UnwritableFolder folder({{"tmp.db", before}});
    const std::string path = folder.file("tmp.db");
    *edits = 0;
    const int killed = as_unprivileged([&] {
      DictFile d;
      dict_init(&d, nullptr);
      d.edits = edits;
      if (!dict_open_read(&d, path.c_str())) return 2;
      KillingInsert k{at, static_cast<uint32_t>(before.find("kiwi") - 3)};
      int64_t r = 0;
      dict_edit(&d, DictEditPlan{k.place, d.size + 17}, &KillingInsert::run, &k, &r);
      return 3;
    });
    ASSERT_EQ(128 + SIGKILL, killed);
    EXPECT_EQ(1u, *edits) << "killed between the two steps of the count";
    EXPECT_TRUE(journal_pending(path.c_str()));
    EXPECT_EQ((std::vector<std::string>{"tmp.db"}), folder.names());

    // One that may not write the file.
    chmod(path.c_str(), 0444);
    EXPECT_EQ(0, as_unprivileged([&] {
                std::vector<std::string> keys;
                if (!keys_of(path, &keys)) return 2;
                return keys == keys_before ? 0 : 3;
              }));
    EXPECT_TRUE(journal_pending(path.c_str())) << "the reader could not put it back";

    // One that may.
    chmod(path.c_str(), 0666);
    EXPECT_EQ(0, as_unprivileged([&] {
                DictFile d;
                dict_init(&d, nullptr);
                d.edits = edits;
                if (!dict_open_read(&d, path.c_str())) return 2;
                dict_unmap(&d);
                return 0;
              }));
    EXPECT_EQ(before, read_bytes(path));
    EXPECT_EQ(0u, *edits & 1);
    EXPECT_FALSE(journal_pending(path.c_str()));
    // And the next edit goes through.
    EXPECT_EQ(0, as_unprivileged([&] {
                DictFile d;
                dict_init(&d, nullptr);
                if (!dict_open_read(&d, path.c_str())) return 2;
                const InsertResult want{InsertOutcome::inserted, 17};
                return dict_insert(&d, "melon", "melon") == want ? 0 : 3;
              }));
    EXPECT_EQ(words_dict({"apple", "kiwi", "melon", "pear"}), content_of(read_bytes(path)));
  }
  munmap(edits, sizeof(uint32_t));
}

// A damaged dictionary in a folder its user cannot write is mended all the
// same: the copy of the original goes to the user's data folder instead.
TEST(UnwritableFolder, RepairCopiesTheOriginalToTheDataFolder) {
  const std::string damaged = dict_of({{"b", "b"}, {"a", ""}, {"c", "c"}});
  UnwritableFolder folder({{"tmp.db", damaged}});
  TempDir data;
  chmod(data.path().c_str(), 0777);
  const std::string path = folder.file("tmp.db");
  EXPECT_EQ(0, as_unprivileged([&] {
              setenv("XDG_DATA_HOME", data.path().c_str(), 1);
              std::string program = "wordlark-dict", command = "repair", file = path;
              char* argv[] = {&program[0], &command[0], &file[0], nullptr};
              std::istringstream in;
              std::ostringstream out, err;
              return dict_tool_main(3, argv, in, out, err);
            }));
  EXPECT_EQ(damaged, read_bytes(data.file("wordlark/tmp.db.damaged")));
  EXPECT_EQ(words_dict({"b", "c"}), content_of(read_bytes(path)));
  EXPECT_EQ((std::vector<std::string>{"tmp.db"}), folder.names());
}

}  // namespace
}  // namespace wordlark
