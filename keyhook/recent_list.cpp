#include "keyhook/recent_list.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "keyhook/recent_file.h"

namespace wordlark {
namespace {

constexpr uint8_t kEndMark = 0xCC;
constexpr char kLead[2] = {'f', '='};

// Position of "f=" in the bytes before the first zero byte, or `size`.
uint32_t find_lead(const uint8_t* p, uint32_t size) {
  for (uint32_t i = 0; i + 1 < size && p[i] != 0; ++i)
    if (p[i] == static_cast<uint8_t>(kLead[0]) && p[i + 1] == static_cast<uint8_t>(kLead[1]))
      return i;
  return size;
}

// Adds the words that follow "f=" at `at`; stops at the end mark, the end
// of the bytes, or a word that cannot be added.
void read_words(RecentList* list, const uint8_t* p, uint32_t size, uint32_t at) {
  while (at < size && p[at] != kEndMark) {
    const void* zero = std::memchr(p + at, 0, size - at);
    const uint32_t end = zero ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - p) : size;
    if (!recent_add(list, reinterpret_cast<const char*>(p + at), end - at)) return;
    if (end >= size) return;
    at = end + 1;
  }
}

}  // namespace

RecentList* recent_create() {
  try {
    return new RecentList;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void recent_destroy(RecentList* list) { delete list; }

int32_t recent_index_of(const RecentList* list, const char* word, uint32_t len) {
  if (!list || (!word && len != 0)) return -1;
  const auto& words = list->words;
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i].size() == len && (len == 0 || std::memcmp(words[i].data(), word, len) == 0))
      return static_cast<int32_t>(i);
  return -1;
}

int32_t recent_index_of(const RecentList* list, const char* word) {
  if (!word) return -1;
  return recent_index_of(list, word, static_cast<uint32_t>(std::strlen(word)));
}

int recent_add(RecentList* list, const char* word, uint32_t len) {
  if (!list || (!word && len != 0)) return 0;
  auto& words = list->words;
  const int32_t at = recent_index_of(list, word, len);
  if (at >= 0) {
    std::rotate(words.begin() + at, words.begin() + at + 1, words.end());
    return 1;
  }
  // The oldest goes first so that a full list never grows; it stays gone
  // even when the copy below fails.
  if (!words.empty() && static_cast<int64_t>(words.size()) >= list->capacity)
    words.erase(words.begin());
  try {
    words.emplace_back(word ? word : "", len);
  } catch (const std::exception&) {
    return 0;
  }
  return 1;
}

int recent_add(RecentList* list, const char* word) {
  if (!word) return 0;
  return recent_add(list, word, static_cast<uint32_t>(std::strlen(word)));
}

RecentList* recent_load(const char* path) {
  if (!path || !*path) return nullptr;
  std::string bytes;
  try {
    if (!recent_file_read(path, &bytes) || bytes.empty() || bytes.size() > UINT32_MAX) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  const uint32_t lead = find_lead(p, size);
  if (lead == size) return nullptr;
  RecentList* list = recent_create();
  if (!list) return nullptr;
  read_words(list, p, size, lead + 2);
  return list;
}

int recent_save(const RecentList* list, const char* path) {
  if (!list || !path || !*path) return 0;
  try {
    std::string bytes(kLead, sizeof kLead);
    for (const std::string& w : list->words) {
      // A word that begins with the end mark would end the list when read
      // back, losing every later (more recent) word; one holding a zero byte
      // would come back as two. Such words stay out of the file.
      if (!w.empty() && (static_cast<uint8_t>(w[0]) == kEndMark || w.find('\0') != std::string::npos))
        continue;
      bytes += w;
      bytes += '\0';
    }
    bytes += static_cast<char>(kEndMark);
    // In place: a crash or a full disk during the save leaves the old list,
    // never an empty or cut one, and the folder need not be writable.
    return recent_file_write(path, bytes) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;  // nothing may escape into the hooked program
  }
}

}  // namespace wordlark
