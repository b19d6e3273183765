#include "app/settings/ini_portable.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/settings/ini_text.h"
#include "platform/file_map.h"

namespace wordlark {
namespace ini_lines {

enum class LineKind : uint8_t { blank, other, section, key };

// One line of the file and what it is, found once when the line is made.
struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n" or "" (the last line of a file may have none)
  LineKind kind = LineKind::blank;
  uint32_t name_at = 0, name_size = 0;  // the section's or the key's name in text
  uint32_t eq = 0;                      // a key line's '='

  std::string_view name() const { return std::string_view(text).substr(name_at, name_size); }
  std::string_view value() const {
    return trim_blanks(std::string_view(text).substr(eq + 1));
  }
};

}  // namespace ini_lines

namespace {

using ini_lines::Line;
using ini_lines::LineKind;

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

uint32_t offset_in(const std::string& text, std::string_view part) {
  return static_cast<uint32_t>(part.data() - text.data());
}

// "[name]", white space allowed around it but, as with the system, taken as
// part of the name inside the brackets; otherwise "key=value" when the line
// has a '='.
void classify(Line* line) {
  const std::string_view text = line->text;
  const std::string_view trimmed = trim_blanks(text);
  line->kind = LineKind::blank;
  if (trimmed.empty()) return;
  line->kind = LineKind::other;
  const size_t close = trimmed.find(']');
  if (trimmed.front() == '[' && close != std::string_view::npos) {
    line->kind = LineKind::section;
    line->name_at = offset_in(line->text, trimmed.substr(1));
    line->name_size = static_cast<uint32_t>(close - 1);
    return;
  }
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = trim_blanks(text.substr(0, eq));
  line->kind = LineKind::key;
  line->name_at = key.empty() ? 0 : offset_in(line->text, key);
  line->name_size = static_cast<uint32_t>(key.size());
  line->eq = static_cast<uint32_t>(eq);
}

Line make_line(std::string text, std::string eol) {
  Line line;
  line.text = std::move(text);
  line.eol = std::move(eol);
  classify(&line);
  return line;
}

std::vector<Line> split_lines(const std::string& all) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back(make_line(all.substr(pos), ""));
      break;
    }
    size_t end = nl;
    if (end > pos && all[end - 1] == '\r') --end;
    lines.push_back(make_line(all.substr(pos, end - pos), all.substr(end, nl + 1 - end)));
    pos = nl + 1;
  }
  return lines;
}

struct Place {
  bool section_found = false;
  size_t insert_at = 0;  // where a new key of the section goes
  const Line* key = nullptr;
  size_t key_index = 0;
};

// Only the first section of a name counts, as with the system's functions.
Place locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Place p;
  size_t i = 0;
  for (; i < lines.size(); ++i)
    if (lines[i].kind == LineKind::section && same_name(lines[i].name(), section)) break;
  if (i == lines.size()) return p;
  p.section_found = true;
  p.insert_at = i + 1;
  for (size_t j = i + 1; j < lines.size(); ++j) {
    const Line& line = lines[j];
    if (line.kind == LineKind::section) break;
    // A new key goes after the section's last non-blank line, so that blank
    // lines separating it from the next section stay where they are.
    if (line.kind != LineKind::blank) p.insert_at = j + 1;
    if (!p.key && line.kind == LineKind::key && same_name(line.name(), key)) {
      p.key = &line;
      p.key_index = j;
    }
  }
  return p;
}

// The system drops trailing spaces of the default (keeping its first character).
std::string_view trim_default(const char* def) {
  std::string_view d = def ? def : "";
  while (d.size() > 1 && d.back() == ' ') d.remove_suffix(1);
  return d;
}

std::string_view value_or_default(const std::vector<Line>& lines, const char* section,
                                  const char* key, const char* def) {
  if (section && key) {
    Place p = locate(lines, section, key);
    if (p.key) return unquote(p.key->value());
  }
  return unquote(trim_default(def));
}

// One write into the lines, as the system makes it.
void put_value(std::vector<Line>* lines, const char* section, const char* key,
               const char* value) {
  Place p = locate(*lines, section, key);
  if (p.key) {
    // Keeps the line as it was up to where the old value began.
    Line& line = (*lines)[p.key_index];
    size_t start = line.eq + 1;
    while (start < line.text.size() && is_profile_blank(line.text[start])) ++start;
    line.text.resize(start);
    line.text += value;
    classify(&line);  // the value may have made it another kind of line
    return;
  }
  const size_t at = p.section_found ? p.insert_at : lines->size();
  // New lines end as the lines before them do; the file's last line may
  // have had no end at all.
  std::string eol = "\r\n";
  for (size_t i = at; i > 0; --i)
    if (!(*lines)[i - 1].eol.empty()) {
      eol = (*lines)[i - 1].eol;
      break;
    }
  if (at > 0 && (*lines)[at - 1].eol.empty()) (*lines)[at - 1].eol = eol;
  std::vector<Line> added;
  if (!p.section_found) added.push_back(make_line("[" + std::string(section) + "]", eol));
  added.push_back(make_line(std::string(key) + "=" + value, eol));
  lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(at),
                std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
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
  if (!p.key) return default_value;
  // The system reads the number through a 30-character buffer.
  std::string value(unquote(p.key->value()).substr(0, 29));
  if (value.empty()) return default_value;
  return parse_profile_int(value.c_str());
}

void PortableIni::get_string(const char* section, const char* key, const char* default_value,
                             char* buf, uint32_t size) const {
  if (!buf || size == 0) return;
  const std::string_view value = value_or_default(read().lines, section, key, default_value);
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
}

void PortableIni::write_string(const char* section, const char* key, const char* value) {
  write_strings({{section, key, value ? value : ""}});
}

void PortableIni::write_strings(const std::vector<IniWrite>& writes) {
  std::vector<Line> lines = read().lines;
  bool changed = false;
  for (const IniWrite& w : writes) {
    if (!w.section || !w.key) continue;
    put_value(&lines, w.section, w.key, w.value.c_str());
    changed = true;
  }
  if (!changed) return;

  size_t length = 0;
  for (const Line& l : lines) length += l.text.size() + l.eol.size();
  std::string all;
  all.reserve(length);
  for (const Line& l : lines) all.append(l.text).append(l.eol);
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
