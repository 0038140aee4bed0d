/*
 * Keeps an INI text as a list of its lines, each classified once as a section header, a key line
 * or anything else. Lines that are never set keep their spacing and comments through Serialize.
 * Find and Set match section and key names with ASCII case folded, and the first match wins. Set
 * rewrites only what follows the '='.
 */
#include "settings/ini_document.h"

#include <cstdint>

namespace quillet {
namespace {

constexpr std::size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// A '[' line without ']', a line without '=', a ';' comment and a blank line all stay plain text
// that lookups skip.
IniDocument::Line IniDocument::Classify(std::string text) {
  Line line;
  line.text = std::move(text);
  const std::string_view t = line.text;
  std::size_t begin = 0;
  while (begin < t.size() && IsBlank(t[begin])) ++begin;
  if (begin < t.size() && t[begin] == '[') {
    const std::size_t close = t.find(']', begin + 1);
    if (close != npos) {
      line.kind = Line::kSection;
      line.section = std::string(Trim(t.substr(begin + 1, close - begin - 1)));
    }
    return line;
  }
  if (begin >= t.size() || t[begin] == ';') return line;
  const std::size_t eq = t.find('=', begin);
  if (eq == npos) return line;
  std::size_t keyEnd = eq;
  while (keyEnd > begin && IsBlank(t[keyEnd - 1])) --keyEnd;
  line.kind = Line::kKey;
  line.keyBegin = begin;
  line.keyEnd = keyEnd;
  line.valueBegin = eq + 1;
  return line;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // A CRLF file loses its CRs here, and Serialize writes LF only.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    doc.lines_.push_back(Classify(std::string(raw)));
    // A last line without a newline is kept, and a trailing newline adds no empty line: "a\n"
    // gives one line.
    if (nl == npos) break;
    text.remove_prefix(nl + 1);
  }
  return doc;
}

std::size_t IniDocument::FindSection(std::string_view section) const {
  section = Trim(section);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // Keys under a later header with the same name are never found or set.
    if (lines_[i].kind == Line::kSection && SameName(lines_[i].section, section)) return i;
  }
  return npos;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == npos) return std::nullopt;
  key = Trim(key);
  for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::kSection; ++i) {
    const Line& line = lines_[i];
    if (line.kind != Line::kKey) continue;
    const std::string_view t = line.text;
    if (SameName(t.substr(line.keyBegin, line.keyEnd - line.keyBegin), key)) return Trim(t.substr(line.valueBegin));
  }
  return std::nullopt;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  std::size_t header = FindSection(section);
  // A missing section is appended at the end, together with its one key.
  if (header == npos) {
    std::string header_line(1, '[');
    header_line.append(section).append(1, ']');
    lines_.push_back(Classify(std::move(header_line)));
    lines_.push_back(Classify(std::string(key) + "=" + std::string(value)));
    return;
  }
  std::size_t insertAt = header + 1;
  for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::kSection; ++i) {
    Line& line = lines_[i];
    // insertAt follows the last non-blank line, so a new key goes before the blank lines that end
    // the section.
    if (!Trim(line.text).empty()) insertAt = i + 1;
    if (line.kind != Line::kKey) continue;
    if (SameName(std::string_view(line.text).substr(line.keyBegin, line.keyEnd - line.keyBegin), key)) {
      // Keeps the key's spelling and spacing up to and including '='; only the value is replaced.
      line = Classify(line.text.substr(0, line.valueBegin) + std::string(value));
      return;
    }
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                Classify(std::string(key) + "=" + std::string(value)));
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += '\n';
  }
  return out;
}

int IniDocument::ParseInt(std::string_view value) {
  value = Trim(value);
  bool negative = false;
  if (!value.empty() && value.front() == '-') {
    negative = true;
    value.remove_prefix(1);
  }
  std::uint32_t magnitude = 0;  // wraps like a 32-bit register on overflow
  for (char c : value) {
    if (c < '0' || c > '9') break;
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(c - '0');
  }
  // Digits stop at the first non-digit, so "12ab" gives 12 and "+3" gives 0. The negation is done
  // unsigned: "-5" becomes 0u - 5, which reads back as -5.
  return static_cast<int>(negative ? 0u - magnitude : magnitude);
}

}  // namespace quillet
