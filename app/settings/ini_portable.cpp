#include "app/settings/ini_portable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace wordlark {
namespace {

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n" or "" (the last line of a file may have none)
};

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

// A missing file reads as an empty one.
std::vector<Line> read_lines(const std::string& path) {
  std::vector<Line> lines;
  std::ifstream in(path, std::ios::binary);
  if (!in) return lines;
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

std::string value_or_default(const std::string& path, const char* section, const char* key,
                             const char* def) {
  if (section && key) {
    std::vector<Line> lines = read_lines(path);
    Place p = locate(lines, section, key);
    if (p.key_found) return std::string(unquote(p.value));
  }
  return std::string(unquote(trim_default(def)));
}

}  // namespace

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
  std::vector<Line> lines = read_lines(path_);
  Place p = locate(lines, section, key);
  if (!p.key_found) return default_value;
  // The system reads the number through a 30-character buffer.
  std::string value(unquote(p.value).substr(0, 29));
  if (value.empty()) return default_value;
  return parse_profile_int(value.c_str());
}

void PortableIni::get_string(const char* section, const char* key, const char* default_value,
                             char* buf, uint32_t size) const {
  if (!buf || size == 0) return;
  std::string value = value_or_default(path_, section, key, default_value);
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
}

void PortableIni::write_string(const char* section, const char* key, const char* value) {
  if (!section || !key) return;
  if (!value) value = "";
  std::vector<Line> lines = read_lines(path_);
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

  const std::string tmp = path_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (const Line& l : lines) {
      out.write(l.text.data(), static_cast<std::streamsize>(l.text.size()));
      out.write(l.eol.data(), static_cast<std::streamsize>(l.eol.size()));
    }
    out.close();
    if (!out) {
      std::remove(tmp.c_str());
      return;
    }
  }
  if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
    // The C library of Windows does not rename over an existing file. Should
    // the second rename fail too, the temporary file is all that holds the
    // settings, so it stays.
    if (std::remove(path_.c_str()) == 0) std::rename(tmp.c_str(), path_.c_str());
    else std::remove(tmp.c_str());
  }
}

std::unique_ptr<IniFile> open_portable_ini(const char* path) {
  return std::make_unique<PortableIni>(path ? path : "");
}

}  // namespace wordlark
