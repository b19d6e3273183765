// The recent-words list: up to 255 words, oldest first, most recently used
// last; kept per process and stored in the file named by freq_tree_file as
// "f=" word 0x00 word 0x00 ... 0xCC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wordlark {

constexpr int32_t kRecentCapacity = 255;

struct RecentList {
  std::vector<std::string> words;  // owned copies, distinct
  int32_t capacity = kRecentCapacity;
};

// Every operation accepts an absent list (null).
RecentList* recent_create();
void recent_destroy(RecentList* list);
// Position of the word (exact bytes), -1 when absent.
int32_t recent_index_of(const RecentList* list, const char* word, uint32_t len);
int32_t recent_index_of(const RecentList* list, const char* word);
// 1 when the word is now last; 0 when the list is absent or the copy failed.
int recent_add(RecentList* list, const char* word, uint32_t len);
int recent_add(RecentList* list, const char* word);
// The list read from the file, or null (missing, empty, unreadable, no "f=").
RecentList* recent_load(const char* path);
// 1 when the file was written; 0 when nothing was written.
int recent_save(const RecentList* list, const char* path);

}  // namespace wordlark
