#include "exchange/tab_reader.h"

#include "exchange/read_file.h"

namespace quillet::exchange {
namespace {

constexpr std::size_t kAccountFields = 6;

// Whether the bytes hold a control byte that text never holds.
bool LooksBinary(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\r' && b != '\n') return true;
  }
  return false;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

std::vector<SecureString> SplitTabLines(std::string_view bytes) {
  std::vector<SecureString> lines;
  if (bytes.empty() || bytes == "\r\n") return lines;
  // A missing final CR LF is read as if it were there.
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t pair = bytes.find("\r\n", start);
    const std::size_t lineEnd = pair == std::string_view::npos ? bytes.size() : pair;
    std::string_view line = bytes.substr(start, lineEnd - start);
    if (const std::size_t zero = line.find('\0'); zero != std::string_view::npos) line = line.substr(0, zero);
    lines.emplace_back(line);
    if (pair == std::string_view::npos) break;
    start = pair + 2;
  }
  return lines;
}

bool ReadTabLines(const std::string& path, std::vector<SecureString>& lines) {
  lines.clear();
  SecureString bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  lines = SplitTabLines(bytes);
  return true;
}

std::size_t SplitFields(std::string_view line, char separator, std::vector<SecureString>& fields) {
  fields.clear();
  if (line.empty()) return 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = line.find(separator, start);
    if (at == std::string_view::npos) {
      fields.emplace_back(line.substr(start));
      break;
    }
    fields.emplace_back(line.substr(start, at - start));
    start = at + 1;
  }
  return fields.size();
}

ReadStatus ParseTabSeparated(std::string_view bytes, ParsedFile& out) {
  out = {};
  if (LooksBinary(bytes)) return ReadStatus::kNotExchangeFile;
  SecureString category;
  std::vector<SecureString> fields;
  bool sawText = false;
  bool sawAccountLine = false;  // taken or not
  std::size_t lineNumber = 0;
  // A line with more fields than the format has held a TAB inside a text: reading
  // it would shift the texts after that TAB into the wrong fields. Such a line is
  // not taken, and a category line of that kind takes its accounts with it.
  const auto refuse = [&](NoteKind kind, std::size_t fieldCount, std::size_t formatFields) {
    ++out.incomplete;
    ImportNote& note = out.notes.emplace_back();
    note.kind = kind;
    note.line = lineNumber;
    note.length = fieldCount;
    note.limit = formatFields;
    if (fields.size() > 1 && fields[0].empty()) note.title = fields[1];
    note.group = fields[0].empty() ? category : fields[0];
  };
  for (const SecureString& line : SplitTabLines(bytes)) {
    ++lineNumber;
    if (SplitFields(line, '\t', fields) == 0) continue;
    if (!IsBlank(line)) sawText = true;
    if (!fields[0].empty()) {
      category = fields[0];
      if (fields.size() > 1) {
        refuse(NoteKind::kExtraFields, fields.size(), 1);
        category.clear();
      }
    } else if (fields.size() == kAccountFields) {
      ImportEntry& entry = out.entries.emplace_back();
      entry.category = category;
      entry.texts = {fields[1], fields[2], fields[3], fields[4], fields[5], {}, {}};
      entry.line = lineNumber;
    } else if (fields.size() > kAccountFields) {
      sawAccountLine = true;
      refuse(NoteKind::kExtraFields, fields.size(), kAccountFields);
    } else if (!IsBlank(line)) {
      refuse(NoteKind::kIncomplete, fields.size(), kAccountFields);
    }
  }
  // Text with no account line at all (a page, a letter, another kind of table)
  // is refused as a whole rather than read as a list of category names.
  if (sawText && out.entries.empty() && !sawAccountLine) {
    out = {};
    return ReadStatus::kNotExchangeFile;
  }
  return ReadStatus::kOk;
}

}  // namespace quillet::exchange
