#include "app/settings/ini_portable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/file_map.h"

namespace wordlark {
namespace ini_lines {

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n" or "" (the last line of a file may have none)
};

}  // namespace ini_lines

namespace {

using ini_lines::Line;

bool is_space(char c) {
  // 0x1a: the end-of-file mark of old editors, white space to the system too.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\x1a';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The whole file through the file seam; a missing or unreadable file reads
// as an empty one.
std::string read_all(const std::string& path) {
  std::string all;
  const FileHandle f = file_open_existing(path.c_str(), false);
  uint64_t length = 0;
  if (f != kNoFile && file_length(f, &length) && length > 0 && length < 0x7FFFFFFF) {
    all.resize(static_cast<size_t>(length));
    if (!file_read_at(f, 0, &all[0], static_cast<uint32_t>(length))) all.clear();
  }
  file_close(f);
  return all;
}

std::vector<Line> split_lines(const std::string& all) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    Line line;
    if (nl == std::string::npos) {
      line.text = all.substr(pos);
      pos = all.size();
    } else {
      size_t end = nl;
      if (end > pos && all[end - 1] == '\r') --end;
      line.text = all.substr(pos, end - pos);
      line.eol = all.substr(end, nl + 1 - end);
      pos = nl + 1;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// "[name]", white space allowed around it but, as with the system, taken as
// part of the name inside the brackets.
bool section_header(std::string_view line, std::string_view* name) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return false;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = line.substr(1, close - 1);
  return true;
}

// "key=value"; *eq is the position of the '=' in the line.
bool key_line(std::string_view line, std::string_view* key, std::string_view* value,
              size_t* eq) {
  size_t at = line.find('=');
  if (at == std::string_view::npos) return false;
  *key = trim(line.substr(0, at));
  *value = trim(line.substr(at + 1));
  *eq = at;
  return true;
}

struct Place {
  bool section_found = false;
  size_t insert_at = 0;  // where a new key of the section goes
  bool key_found = false;
  size_t key_index = 0;
  size_t eq = 0;
  std::string_view value;
};

// Only the first section of a name counts, as with the system's functions.
Place locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Place p;
  size_t i = 0;
  std::string_view name;
  for (; i < lines.size(); ++i)
    if (section_header(lines[i].text, &name) && same_name(name, section)) break;
  if (i == lines.size()) return p;
  p.section_found = true;
  p.insert_at = i + 1;
  for (size_t j = i + 1; j < lines.size(); ++j) {
    const std::string& text = lines[j].text;
    if (section_header(text, &name)) break;
    // A new key goes after the section's last non-blank line, so that blank
    // lines separating it from the next section stay where they are.
    if (!trim(text).empty()) p.insert_at = j + 1;
    std::string_view k, v;
    size_t eq;
    if (!p.key_found && key_line(text, &k, &v, &eq) && same_name(k, key)) {
      p.key_found = true;
      p.key_index = j;
      p.eq = eq;
      p.value = v;
    }
  }
  return p;
}

// A value in matching quotes loses them, as it does through the system.
std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The system drops trailing spaces of the default (keeping its first character).
std::string_view trim_default(const char* def) {
  std::string_view d = def ? def : "";
  while (d.size() > 1 && d.back() == ' ') d.remove_suffix(1);
  return d;
}

std::string value_or_default(const std::vector<Line>& lines, const char* section,
                             const char* key, const char* def) {
  if (section && key) {
    Place p = locate(lines, section, key);
    if (p.key_found) return std::string(unquote(p.value));
  }
  return std::string(unquote(trim_default(def)));
}

}  // namespace

struct PortableIni::Parsed {
  std::string text;
  std::vector<Line> lines;
};

const PortableIni::Parsed& PortableIni::read() const {
  std::string all = read_all(path_);
  if (!parsed_ || parsed_->text != all) {
    auto parsed = std::make_shared<Parsed>();
    parsed->lines = split_lines(all);
    parsed->text = std::move(all);
    parsed_ = std::move(parsed);
  }
  return *parsed_;
}

int parse_profile_int(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
  bool minus = false;
  if (*p == '+' || *p == '-') minus = *p++ == '-';
  uint32_t base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'o' || p[1] == 'b')) {
    base = p[1] == 'x' ? 16 : p[1] == 'o' ? 8 : 2;
    p += 2;
  }
  uint32_t total = 0;  // unsigned: an over-long number wraps, as the system's does
  for (;; ++p) {
    uint32_t digit;
    if (*p >= '0' && *p <= '9') digit = static_cast<uint32_t>(*p - '0');
    else if (*p >= 'a' && *p <= 'z') digit = static_cast<uint32_t>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'Z') digit = static_cast<uint32_t>(*p - 'A' + 10);
    else break;
    if (digit >= base) break;
    total = total * base + digit;
  }
  return static_cast<int>(minus ? 0u - total : total);
}

int PortableIni::get_int(const char* section, const char* key, int default_value) const {
  if (!section || !key) return default_value;
  const Parsed& parsed = read();
  Place p = locate(parsed.lines, section, key);
  if (!p.key_found) return default_value;
  // The system reads the number through a 30-character buffer.
  std::string value(unquote(p.value).substr(0, 29));
  if (value.empty()) return default_value;
  return parse_profile_int(value.c_str());
}

void PortableIni::get_string(const char* section, const char* key, const char* default_value,
                             char* buf, uint32_t size) const {
  if (!buf || size == 0) return;
  std::string value = value_or_default(read().lines, section, key, default_value);
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
}

void PortableIni::write_string(const char* section, const char* key, const char* value) {
  if (!section || !key) return;
  if (!value) value = "";
  std::vector<Line> lines = read().lines;
  Place p = locate(lines, section, key);
  if (p.key_found) {
    // Keeps the line as it was up to where the old value began.
    std::string& text = lines[p.key_index].text;
    size_t start = p.eq + 1;
    while (start < text.size() && is_space(text[start])) ++start;
    text.resize(start);
    text += value;
  } else {
    std::vector<Line> added;
    if (!p.section_found) added.push_back({"[" + std::string(section) + "]", "\r\n"});
    added.push_back({std::string(key) + "=" + value, "\r\n"});
    size_t at = p.section_found ? p.insert_at : lines.size();
    // New lines end as the lines before them do; the file's last line may
    // have had no end at all.
    std::string eol = "\r\n";
    for (size_t i = at; i > 0; --i)
      if (!lines[i - 1].eol.empty()) {
        eol = lines[i - 1].eol;
        break;
      }
    if (at > 0 && lines[at - 1].eol.empty()) lines[at - 1].eol = eol;
    for (Line& l : added) l.eol = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  }

  std::string all;
  for (const Line& l : lines) all += l.text + l.eol;
  // The new text goes whole beside the file, then takes its place in one
  // step (the seam's replace also replaces on Windows).
  const std::string tmp = path_ + ".tmp";
  const FileHandle out = file_create(tmp.c_str(), false);
  const bool written = out != kNoFile && all.size() < 0x7FFFFFFF &&
                       file_write(out, all.data(), static_cast<uint32_t>(all.size()));
  file_close(out);
  if (!written || !file_replace(tmp.c_str(), path_.c_str())) {
    file_remove(tmp.c_str());
    return;
  }
  // What was written is what the next read finds, unless someone else
  // writes meanwhile: then its text differs and it is parsed anew.
  auto parsed = std::make_shared<Parsed>();
  parsed->text = std::move(all);
  parsed->lines = std::move(lines);
  parsed_ = std::move(parsed);
}

std::unique_ptr<IniFile> open_portable_ini(const char* path) {
  return std::make_unique<PortableIni>(path ? path : "");
}

}  // namespace wordlark
