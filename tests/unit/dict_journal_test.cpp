// Edits that move a dictionary's bytes are all or nothing: a journal of the
// bytes an edit changes, put back by the next opener after a kill.
#include "dictdb/dict_journal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "dictdb/dict_count.h"
#include "dictdb/dict_edit.h"
#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sched.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace wordlark {
namespace {

using test::dict_of;
using test::KeySink;
using test::read_bytes;
using test::TempDir;
using test::words_dict;
using test::write_bytes;

// Every key of a well-formed, sorted dictionary; empty and false otherwise.
bool valid_keys(const std::string& path, std::vector<std::string>* keys) {
  DictFile d;
  dict_init(&d, nullptr);
  if (!dict_open_read(&d, path.c_str())) return false;
  DictShape shape;
  const bool ok = dict_examine(&d, &shape).searchable;
  KeySink sink;
  for (char c = 'a'; c <= 'z'; ++c) {
    const char prefix[2] = {c, 0};
    dict_enumerate(&d, prefix, &sink, prefix_match_case);
    keys->insert(keys->end(), sink.keys.begin(), sink.keys.end());
    sink.keys.clear();
  }
  dict_unmap(&d);
  dict_release(&d);
  return ok;
}

// Writes a journal into the dictionary at path as an edit does before it
// moves bytes: the old bytes from `from` on are saved past the content.
uint64_t begin_journal(const std::string& path, uint32_t from) {
  const std::string before = read_bytes(path);
  const FileHandle f = file_open_existing(path.c_str(), true);
  EXPECT_NE(kNoFile, f);
  const uint32_t old = static_cast<uint32_t>(before.size());
  const uint64_t work = old + journal_encoded_size(reinterpret_cast<const uint8_t*>(before.data()) + from,
                                                   old - from) + kJournalTrailerBytes;
  EXPECT_TRUE(file_set_length(f, work));
  JournalEntry e;
  e.from = from;
  e.old_end = e.old_length = e.body_at = old;
  EXPECT_TRUE(journal_write(f, work, reinterpret_cast<const uint8_t*>(before.data()), e));
  file_close(f);
  return work;
}

// Overwrites bytes of a file in place, as an edit in progress does.
void overwrite(const std::string& path, uint64_t at, const std::string& bytes) {
  const FileHandle f = file_open_existing(path.c_str(), true);
  ASSERT_NE(kNoFile, f);
  ASSERT_TRUE(file_write_at(f, at, bytes.data(), static_cast<uint32_t>(bytes.size())));
  file_close(f);
}

// An edit killed after its journal was written and while it moved bytes:
// the next open puts the file back as it was, to the byte and the length.
// The saved bytes hold 0xCB and 0xCC, which the journal must not.
TEST(DictJournal, AKilledEditIsUndoneByTheNextOpener) {
  TempDir dir;
  const std::string path = dir.file("tmp.db");
  const std::string before = dict_of({{"apple", "apple"}, {"kiwi", "k\xCB" "i"}, {"pear", "pear"}});
  write_bytes(path, before);
  const uint32_t from = static_cast<uint32_t>(before.find("kiwi") - 3);
  begin_journal(path, from);
  EXPECT_EQ(std::string::npos, read_bytes(path).find('\xCC', before.size()))
      << "the journal must hold no end mark";
  // The move half done: a record written over the old ones, an end mark
  // pushed into the room.
  overwrite(path, from, std::string("\x01" "5\0melon\0" "1\0m\0\xCC", 14));
  EXPECT_TRUE(journal_pending(path.c_str()));
  std::vector<std::string> keys;
  ASSERT_TRUE(valid_keys(path, &keys));
  EXPECT_EQ((std::vector<std::string>{"apple", "kiwi", "pear"}), keys);
  EXPECT_EQ(before, read_bytes(path));
  EXPECT_FALSE(journal_pending(path.c_str()));
}

// A journal whose trailer is idle, or whose saved bytes do not check (cut
// short while it was written), belongs to an edit that never began or that
// ended: the file's content stays as it is.
TEST(DictJournal, VoidOrUncheckedJournalsLeaveTheContentAlone) {
  TempDir dir;
  const std::string path = dir.file("tmp.db");
  const std::string bytes = words_dict({"apple", "pear"});
  struct Case {
    const char* name;
    uint64_t (*spoil)(const std::string& path, uint64_t work, uint32_t body_at);
  } cases[] = {
      {"idle trailer",
       [](const std::string& p, uint64_t work, uint32_t) {
         const FileHandle f = file_open_existing(p.c_str(), true);
         journal_end(f, work, 2);
         file_close(f);
         return work;
       }},
      {"saved bytes changed",
       [](const std::string& p, uint64_t work, uint32_t body_at) {
         overwrite(p, body_at + 2, "Q");
         return work;
       }},
      {"trailer cut short",
       [](const std::string& p, uint64_t work, uint32_t) {
         const FileHandle f = file_open_existing(p.c_str(), true);
         file_set_length(f, work - 1);
         file_close(f);
         return work - 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(path, bytes);
    const uint64_t work = c.spoil(path, begin_journal(path, 3), static_cast<uint32_t>(bytes.size()));
    overwrite(path, 3, std::string("\x01" "1\0z\0" "1\0z\0", 9));
    const std::string torn = read_bytes(path);
    ASSERT_EQ(work, torn.size());
    EXPECT_FALSE(journal_pending(path.c_str()));
    DictFile d;
    dict_init(&d, nullptr);
    ASSERT_TRUE(dict_open_read(&d, path.c_str()));
    dict_unmap(&d);
    EXPECT_EQ(torn, read_bytes(path));
  }
}

// A journal left by the earlier version ("WLJ2", FNV-1a over the numbers
// and every saved byte, as it was written then) is still put back after a
// kill; its check is taken as that version's, not as the one written now.
TEST(DictJournal, AJournalOfTheEarlierFormatIsStillPutBack) {
  TempDir dir;
  const std::string path = dir.file("tmp.db");
  const std::string before = dict_of({{"apple", "apple"}, {"kiwi", "k\xCB" "i"}, {"pear", "pear"}});
  const uint32_t from = static_cast<uint32_t>(before.find("kiwi") - 3);
  for (const bool own_check : {true, false}) {
    SCOPED_TRACE(own_check ? "its own check" : "the check written now");
    write_bytes(path, before);
    const uint64_t work = begin_journal(path, from);
    std::string file = read_bytes(path);
    const size_t t = file.size() - kJournalTrailerBytes;
    ASSERT_EQ("WLJ3", file.substr(t, 4));
    file.replace(t, 4, "WLJ2");
    if (own_check) {
      uint32_t h = 2166136261u;
      auto mix = [&h](uint8_t b) { h = (h ^ b) * 16777619u; };
      for (int i = 0; i < 6; ++i) {
        const uint32_t v = static_cast<uint32_t>(std::stoul(file.substr(t + 4 + 8 * i, 8), nullptr, 16));
        for (int k = 0; k < 4; ++k) mix(static_cast<uint8_t>(v >> (8 * k)));
      }
      for (size_t i = from; i < before.size(); ++i) mix(static_cast<uint8_t>(before[i]));
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08x", h);
      file.replace(t + 4 + 8 * 6, 8, hex);
    }
    write_bytes(path, file);
    overwrite(path, from, std::string("\x01" "5\0melon\0" "1\0m\0\xCC", 14));
    const std::string torn = read_bytes(path);
    ASSERT_EQ(work, torn.size());
    EXPECT_EQ(own_check, journal_pending(path.c_str()));
    DictFile d;
    dict_init(&d, nullptr);
    ASSERT_TRUE(dict_open_read(&d, path.c_str()));
    dict_unmap(&d);
    dict_release(&d);
    EXPECT_EQ(own_check ? before : torn, read_bytes(path));
  }
}

// While an edit holds the file's lock, its journal is its own: nobody puts
// it back, and no second edit begins; both leave the file as it is.
TEST(DictJournal, ARunningEditsJournalIsNotApplied) {
  TempDir dir;
  const std::string path = dir.file("tmp.db");
  write_bytes(path, words_dict({"apple", "pear"}));
  DictFile other;
  dict_init(&other, nullptr);
  ASSERT_TRUE(dict_open_read(&other, path.c_str()));
  begin_journal(path, 3);
  overwrite(path, 3, "moved");
  const std::string during = read_bytes(path);
  const FileHandle editor = file_open_existing(path.c_str(), true);
  ASSERT_TRUE(file_lock(editor, true, 0));
  EXPECT_EQ(RecoverOutcome::failed, dict_recover(path.c_str(), nullptr));
  EXPECT_EQ(InsertOutcome::failed, dict_insert(&other, "kiwi", "kiwi").outcome)
      << "a second edit waits for the first";
  EXPECT_EQ(during, read_bytes(path));
  file_unlock(editor);
  file_close(editor);
  dict_unmap(&other);  // on Windows a view keeps the file from being cut back
  EXPECT_EQ(RecoverOutcome::restored, dict_recover(path.c_str(), nullptr))
      << "its process gone, the journal is put back";
  EXPECT_EQ(words_dict({"apple", "pear"}), read_bytes(path));
}

// Other programs keep the learnt dictionary mapped while one of them
// learns, and on Windows no file that is mapped can be made shorter. The
// file's length follows the most content it has held, not the number of
// edits; a reader that keeps its view all along finds every word learnt
// once it refreshes, whether an edit made the file longer or not.
TEST(DictJournal, LengthStaysBoundedWhileAnotherViewIsHeld) {
  TempDir dir;
  const std::string path = dir.file("learnt.db");
  std::vector<std::string> base;
  for (int i = 0; i < 300; ++i) base.push_back("base" + std::to_string(100000 + i * 13));
  write_bytes(path, words_dict(base));
  DictFile reader, writer;
  dict_init(&reader, nullptr);
  dict_init(&writer, nullptr);
  ASSERT_TRUE(dict_open_read(&reader, path.c_str()));
  ASSERT_TRUE(dict_open_read(&writer, path.c_str()));
  std::mt19937 rng(5);
  std::vector<std::string> learnt;
  uint32_t most_content = writer.size;
  std::set<uint64_t> lengths;
  int refreshed_at_same_length = 0;
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(i);
    const bool forget = i % 7 == 6 && !learnt.empty();
    std::string word;
    if (forget) {
      // Forgetting a word: the content shrinks, the file may not.
      const size_t k = rng() % learnt.size();
      word = learnt[k];
      learnt.erase(learnt.begin() + static_cast<std::ptrdiff_t>(k));
      struct Find final : RecordSink {
        const uint8_t* at = nullptr;
        void clear() override {}
        int add(const DictRecord& r) override {
          at = r.at;
          return 0;
        }
      } find;
      dict_enumerate(&writer, word.c_str(), &find, prefix_match_case);
      ASSERT_EQ(1, dict_delete(&writer, find.at));
    } else {
      word = "w" + std::to_string(rng() % 1000000) + "x" + std::to_string(i);
      ASSERT_TRUE(dict_insert(&writer, word.c_str(), word.c_str()).inserted());
      learnt.push_back(word);
    }
    if (writer.size > most_content) most_content = writer.size;
    // The editor's own view, kept or made again, is the file as a new
    // opener sees it, and current.
    {
      DictFile fresh;
      dict_init(&fresh, nullptr);
      ASSERT_TRUE(dict_open_read(&fresh, path.c_str()));
      ASSERT_EQ(fresh.size, writer.size);
      ASSERT_EQ(fresh.mark, writer.mark);
      ASSERT_EQ(fresh.capacity, writer.capacity);
      ASSERT_EQ(0, std::memcmp(fresh.base, writer.base, writer.size));
      dict_unmap(&fresh);
      ASSERT_FALSE(dict_is_stale(&writer));
    }
    uint64_t length = 0;
    ASSERT_EQ(FileStatus::ok, file_probe(path.c_str(), &length));
    ASSERT_LE(length, 3ull * most_content + 2 * kJournalTrailerBytes);
    lengths.insert(length);

    const uint32_t reader_length = reader.capacity;
    ASSERT_TRUE(dict_is_stale(&reader)) << "an edit that kept the length must show too";
    ASSERT_EQ(1, dict_refresh(&reader));
    refreshed_at_same_length += reader.capacity == reader_length;
    KeySink sink;
    dict_enumerate(&reader, word.c_str(), &sink, prefix_match_case);
    ASSERT_EQ(forget ? 0u : 1u, sink.keys.size()) << word;
  }
  RecordProperty("file_lengths", static_cast<int>(lengths.size()));
  EXPECT_LT(lengths.size(), 20u) << "the file grows now and then, not with every edit";
  EXPECT_GT(refreshed_at_same_length, 1000);
  std::vector<std::string> keys;
  ASSERT_TRUE(valid_keys(path, &keys));
  std::vector<std::string> want = base;
  want.insert(want.end(), learnt.begin(), learnt.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, keys);
  dict_unmap(&reader);
  dict_unmap(&writer);
}

#ifndef _WIN32
// Runs `work` in a child process, which reports through the file handle it
// is given; kills the child after 2 to 22 ms and waits for it. Returns the
// child's status (-1 when it could not be started) and the pipe's reading
// end in *reports, for the caller to read and close.
template <class Work>
int kill_while_working(std::mt19937& rng, Work work, int* reports) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (child == 0) {
    close(fds[0]);
    work(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  usleep(2000 + rng() % 20000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  *reports = fds[0];
  return status;
}

// Killed, or through all its work before the kill.
bool killed_or_done(int status) {
  return status != -1 && (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
}

// A process learning words is killed at random points, again and again.
// After every kill the dictionary opens well-formed and sorted, and holds
// every word whose insertion had returned, and no word never inserted.
TEST(DictJournal, KilledLearningNeverCorruptsOrLosesAWord) {
  TempDir dir;
  const std::string path = dir.file("tmp.db");
  std::vector<std::string> base_words, new_words;
  for (int i = 0; i < 4000; ++i) base_words.push_back("base" + std::to_string(i * 7919 % 100000));
  std::sort(base_words.begin(), base_words.end());
  base_words.erase(std::unique(base_words.begin(), base_words.end()), base_words.end());
  for (int i = 0; i < 8000; ++i) new_words.push_back("learnt" + std::to_string(i));
  std::shuffle(new_words.begin(), new_words.end(), std::mt19937(7));
  write_bytes(path, words_dict(base_words));

  std::mt19937 rng(11);
  std::set<std::string> returned;
  size_t next = 0;
  int trials = 0, killed_in_edit = 0;
  for (; trials < 80 && next < new_words.size(); ++trials) {
    int reports = -1;
    const int status = kill_while_working(rng, [&](int out) {
      DictFile d;
      dict_init(&d, nullptr);
      if (!dict_open_read(&d, path.c_str())) _exit(3);
      for (size_t i = next; i < new_words.size(); ++i) {
        // Present: the word a killed run had put in whole is there already.
        const char* w = new_words[i].c_str();
        if (dict_insert(&d, w, w).outcome == InsertOutcome::failed) _exit(4);
        const uint32_t done = static_cast<uint32_t>(i);
        if (write(out, &done, sizeof done) != sizeof done) _exit(5);
      }
    }, &reports);
    ASSERT_TRUE(killed_or_done(status)) << "the learner failed: " << status;
    uint32_t done;
    while (read(reports, &done, sizeof done) == sizeof done) {
      returned.insert(new_words[done]);
      next = done + 1;
    }
    close(reports);
    if (journal_pending(path.c_str())) ++killed_in_edit;
    std::vector<std::string> keys;
    ASSERT_TRUE(valid_keys(path, &keys)) << "trial " << trials;
    std::set<std::string> have(keys.begin(), keys.end());
    for (const std::string& w : returned) ASSERT_TRUE(have.count(w)) << w << " lost, trial " << trials;
    for (const std::string& w : base_words) ASSERT_TRUE(have.count(w)) << w << " lost, trial " << trials;
    // The word being inserted at the kill may or may not be there; no other.
    ASSERT_LE(have.size(), base_words.size() + returned.size() + 1) << "trial " << trials;
    if (have.size() == base_words.size() + returned.size() + 1) {
      ASSERT_LT(next, new_words.size());
      ASSERT_TRUE(have.count(new_words[next])) << "trial " << trials;
      returned.insert(new_words[next++]);
    }
  }
  RecordProperty("kill_trials", trials);
  RecordProperty("killed_inside_an_edit", killed_in_edit);
  EXPECT_GT(killed_in_edit, 0) << "no kill landed inside an edit; the trial proves nothing";
}

// Every record of a well-formed, sorted dictionary with its value; false
// otherwise.
bool valid_records(const std::string& path, std::map<std::string, std::string>* out) {
  std::vector<std::string> keys;
  if (!valid_keys(path, &keys)) return false;
  DictFile d;
  dict_init(&d, nullptr);
  if (!dict_open_read(&d, path.c_str())) return false;
  test::CollectSink sink;
  for (char c = 'a'; c <= 'z'; ++c) {
    const char prefix[2] = {c, 0};
    dict_enumerate(&d, prefix, &sink, prefix_match_case);
    for (const auto& [k, v] : sink.got) (*out)[k] = v;
    sink.got.clear();
  }
  dict_unmap(&d);
  dict_release(&d);
  return true;
}

// The same for counting pairs, and for keeping the most counted now and
// then: after every kill each count is the number of count-ups that had
// returned since the key last went in (or one more, for the one under
// way), and a pruning is there in full or not at all.
TEST(DictJournal, KilledCountingNeverCorruptsOrLosesACount) {
  TempDir dir;
  const std::string path = dir.file("pairs.db");
  // Counted higher than any pair gets here: never pruned.
  std::vector<std::pair<std::string, std::string>> base;
  for (int i = 0; i < 2000; ++i) base.emplace_back("base " + std::to_string(100000 + i), "99999");
  write_bytes(path, dict_of(base));
  std::vector<std::string> steps;
  std::mt19937 pick(5);
  for (int i = 0; i < 6000; ++i)
    steps.push_back("pair " + std::to_string(pick() % 7 == 0 ? pick() % 5 : pick() % 400));
  // Every 500th step keeps the most counted.
  auto prunes = [](size_t i) { return i % 500 == 499; };
  constexpr uint32_t kKeep = 2000 + 100;

  std::mt19937 rng(13);
  // The counts the returns said, of the keys counted since the last pruning.
  std::map<std::string, uint32_t> returned;
  size_t next = 0;
  int trials = 0, killed_in_edit = 0;
  for (; trials < 60 && next < steps.size(); ++trials) {
    int reports = -1;
    const int status = kill_while_working(rng, [&](int out) {
      DictFile d;
      dict_init(&d, nullptr);
      if (!dict_open_read(&d, path.c_str())) _exit(3);
      DictShape shape;
      for (size_t i = next; i < steps.size(); ++i) {
        const int64_t count = prunes(i) ? dict_keep_most_counted(&d, &shape, kKeep)
                                        : dict_count_up(&d, &shape, steps[i].c_str());
        if (count < 0) _exit(4);
        const uint32_t done[2] = {static_cast<uint32_t>(i), static_cast<uint32_t>(count)};
        if (write(out, done, sizeof done) != sizeof done) _exit(5);
      }
    }, &reports);
    ASSERT_TRUE(killed_or_done(status)) << "the counter failed: " << status;
    uint32_t done[2];
    while (read(reports, done, sizeof done) == sizeof done) {
      if (prunes(done[0]))
        returned.clear();
      else
        returned[steps[done[0]]] = done[1];
      next = done[0] + 1;
    }
    close(reports);
    if (journal_pending(path.c_str())) ++killed_in_edit;
    std::map<std::string, std::string> have;
    ASSERT_TRUE(valid_records(path, &have)) << "trial " << trials;
    for (const auto& [k, v] : base) ASSERT_EQ(v, have[k]) << k << ", trial " << trials;
    const bool pruning = next < steps.size() && prunes(next);
    const std::string under_way = next < steps.size() && !pruning ? steps[next] : "";
    bool went_through = false;
    for (const auto& [k, c] : returned) {
      const auto it = have.find(k);
      // A pruning under way may have taken the key out, in full.
      if (it == have.end()) {
        ASSERT_TRUE(pruning) << k << " lost, trial " << trials;
        continue;
      }
      const uint32_t now = count_of(it->second.data(), static_cast<uint32_t>(it->second.size()));
      if (k == under_way && now == c + 1) went_through = true;
      else ASSERT_EQ(c, now) << k << ", trial " << trials;
    }
    if (!under_way.empty() && !returned.count(under_way) && have.count(under_way)) {
      // Counted for the first time since the last pruning, or kept by it.
      went_through = true;
    }
    if (went_through) {
      const std::string& v = have[under_way];
      returned[under_way] = count_of(v.data(), static_cast<uint32_t>(v.size()));
      ++next;
    }
    if (pruning) {
      // Whether it went through shows in the size: then nothing more is known.
      if (have.size() <= kKeep) {
        returned.clear();
        ++next;
      }
    }
  }
  RecordProperty("kill_trials", trials);
  RecordProperty("killed_inside_an_edit", killed_in_edit);
  EXPECT_GT(killed_in_edit, 0) << "no kill landed inside an edit; the trial proves nothing";
}

// Several processes learn words into one dictionary in turns, as keyboard
// input gives them turns, while others read it all the time, as typing in
// other programs does. Every record a reader is handed is one that was
// put in (key and value as written, no torn bytes), and the file ends with
// exactly the union of what was learnt. The first learner and the last
// reader share no edit count, as the dictionary tool does not: the file's
// own mark must tell them.
TEST(DictJournal, ProcessesLearningInTurnsWhileOthersRead) {
  TempDir dir;
  const std::string path = dir.file("tmp.db");
  std::vector<std::string> base;
  for (int i = 0; i < 2000; ++i) base.push_back("m" + std::to_string(100000 + i * 37));
  std::sort(base.begin(), base.end());
  write_bytes(path, words_dict(base));
  constexpr int kLearners = 3, kReaders = 2, kWordsEach = 150;
  auto word = [](int learner, int i) {
    return std::string(1, static_cast<char>('a' + learner * 7 + i % 3)) + std::to_string(i) + "x" +
           std::to_string(learner);
  };
  struct Shared {
    std::atomic<int> turn;
    std::atomic<int> learners_gone;  // set once every learner has ended, well or not
    uint32_t edits;  // what the hook library keeps in its shared data
    std::atomic<int> sound_reads;
  };
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, mem);
  Shared* shared = new (mem) Shared{};
  std::vector<pid_t> kids;
  for (int l = 0; l < kLearners; ++l) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DictFile d;
      dict_init(&d, nullptr);
      d.edits = l == 0 ? nullptr : &shared->edits;
      if (!dict_open_read(&d, path.c_str())) _exit(3);
      for (int i = 0; i < kWordsEach; ++i) {
        for (int spins = 0; shared->turn.load() % kLearners != l; ++spins) {
          if (spins > 20000000) _exit(6);  // a learner before this one is gone
          sched_yield();
        }
        dict_refresh(&d);  // what the others learnt meanwhile
        const std::string w = word(l, i);
        const InsertResult r = dict_insert(&d, w.c_str(), w.c_str());
        shared->turn.fetch_add(1);
        if (!r.inserted()) _exit(4);
        usleep(2000);  // a gap between words, as between typed words
      }
      _exit(0);
    }
    kids.push_back(child);
  }
  // Copies what a walk hands out; judged only when the walk was sound.
  struct CopySink final : RecordSink {
    std::vector<std::pair<std::string, std::string>> got;
    void clear() override {}
    int add(const DictRecord& r) override {
      got.emplace_back(std::string(r.key, r.key_len), std::string(r.value, r.value_len));
      return 1;
    }
  };
  std::vector<pid_t> readers;
  for (int r = 0; r < kReaders; ++r) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::set<std::string> known(base.begin(), base.end());
      for (int l = 0; l < kLearners; ++l)
        for (int i = 0; i < kWordsEach; ++i) known.insert(word(l, i));
      DictFile d;
      dict_init(&d, nullptr);
      d.edits = r == kReaders - 1 ? nullptr : &shared->edits;
      if (!dict_open_read(&d, path.c_str())) _exit(3);
      int sound = 0, bad = 0;
      for (bool last = false; !last;) {
        last = shared->learners_gone.load() != 0;  // a last read once all is learnt
        dict_refresh(&d);
        CopySink sink;
        const uint32_t before = dict_edits(&d);
        const char* prefixes[] = {"a", "m", "h", "o"};
        dict_enumerate(&d, prefixes[sound % 4], &sink, prefix_match_case);
        if (!dict_edits_quiet(before, dict_edits(&d))) continue;  // read again
        ++sound;
        for (const auto& [k, v] : sink.got) bad += k != v || !known.count(k);
      }
      shared->sound_reads.fetch_add(sound);
      _exit(bad > 0 ? 10 : sound > 0 ? 0 : 11);
    }
    readers.push_back(child);
  }
  for (pid_t k : kids) {
    int status = 0;
    waitpid(k, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a learner failed: " << status;
  }
  shared->learners_gone.store(1);
  for (pid_t k : readers) {
    int status = 0;
    waitpid(k, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "a reader crashed: " << status;
    EXPECT_EQ(0, WEXITSTATUS(status))
        << "10: a sound read was handed a record never put in; 11: no read was sound";
  }
  RecordProperty("sound_reads", shared->sound_reads.load());
  munmap(mem, sizeof(Shared));
  std::vector<std::string> keys;
  ASSERT_TRUE(valid_keys(path, &keys));
  std::vector<std::string> want = base;
  for (int l = 0; l < kLearners; ++l)
    for (int i = 0; i < kWordsEach; ++i) want.push_back(word(l, i));
  std::sort(want.begin(), want.end());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(want, keys);
}

// Learning until the disk is full, in a child process (the limits below
// must not reach the test runner): on a small tmpfs when the test may
// mount one, and under a file size limit, which fails writes the same way
// everywhere. Insertions then fail with -1; nothing crashes; the file stays
// well-formed with every word whose insertion succeeded.
// Counting (the pairs of words): each key counted in, then counted up
// again; the counts that arrive are the ones whose count-up succeeded.
int fill_until_full(const std::string& path, bool tmpfs, bool counting) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  if (tmpfs) {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
      return 77;  // not allowed here
  }
  write_bytes(path, words_dict({"base"}));
  if (!tmpfs) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{48 * 1024, 48 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
  }
  DictFile d;
  dict_init(&d, nullptr);
  if (!dict_open_read(&d, path.c_str())) return 11;
  std::vector<std::string> stored{"base"};
  std::map<std::string, uint32_t> counts;
  DictShape shape;
  int failures = 0;
  for (int i = 0; i < 20000 && failures < 20; ++i) {
    // Ascending: each record goes at the end, so the journal is a few bytes
    // and the room for the record is what meets the full disk.
    char w[32];
    std::snprintf(w, sizeof w, "word%05dpadding", i);
    if (counting) {
      for (int again = 0; again < 2; ++again) {
        const int64_t r = dict_count_up(&d, &shape, w);
        if (r < 0) {
          ++failures;
          continue;
        }
        const uint32_t had = counts.count(w) ? counts[w] : 0;
        if (r != had + 1) return 18;
        counts[w] = static_cast<uint32_t>(r);
      }
      if (counts.count(w)) stored.push_back(w);
      continue;
    }
    switch (dict_insert(&d, w, w).outcome) {
      case InsertOutcome::inserted: stored.push_back(w); break;
      case InsertOutcome::failed: ++failures; break;
      case InsertOutcome::present: return 12;
    }
  }
  if (failures == 0) return 13;   // the disk never filled
  if (stored.size() < 100) return 14;
  if (!dict_is_open(&d)) return 15;  // the view must survive the failures
  dict_unmap(&d);
  dict_release(&d);
  std::vector<std::string> keys;
  if (!valid_keys(path, &keys)) return 16;
  std::sort(stored.begin(), stored.end());
  if (keys != stored) return 17;
  if (counting) {
    std::map<std::string, std::string> have;
    if (!valid_records(path, &have)) return 19;
    for (const auto& [k, c] : counts)
      if (have[k] != std::to_string(c)) return 20;
  }
  return 0;
}

TEST(DictJournal, AFullDiskFailsInsertionsCleanly) {
  TempDir dir;
  for (bool counting : {false, true})
  for (bool tmpfs : {true, false}) {
    SCOPED_TRACE(counting ? "counting pairs" : "learning words");
    const std::string path = dir.file(std::string(tmpfs ? "small/" : "") + (counting ? "pairs.db" : "tmp.db"));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(fill_until_full(path, tmpfs, counting));
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << (tmpfs ? "tmpfs" : "size limit") << ": killed by signal "
                                   << WTERMSIG(status);
    if (tmpfs && WEXITSTATUS(status) == 77) {
      std::printf("note: no tmpfs could be mounted here; the size limit stands in\n");
      continue;
    }
    EXPECT_EQ(0, WEXITSTATUS(status)) << (tmpfs ? "tmpfs" : "size limit");
  }
}
#endif

}  // namespace
}  // namespace wordlark
