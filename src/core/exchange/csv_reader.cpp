#include "exchange/csv_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "exchange/folder_category.h"
#include "text/code_page.h"

namespace quillet::exchange {
namespace {

enum Column { kName, kUrl, kUser, kPassword, kNote, kFolder, kGroupPath, kColumns };

std::optional<Column> ColumnOf(std::string_view header) {
  std::string h;
  for (const char c : header) {
    if (c != ' ' && c != '\t') h += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static constexpr std::pair<std::string_view, Column> kNames[] = {
      {"name", kName},
      {"title", kName},
      {"url", kUrl},
      {"website", kUrl},
      {"login_uri", kUrl},
      {"username", kUser},
      {"login", kUser},
      {"user", kUser},
      {"login_username", kUser},
      {"password", kPassword},
      {"login_password", kPassword},
      {"note", kNote},
      {"notes", kNote},
      {"extra", kNote},
      {"comments", kNote},
      {"folder", kFolder},
      {"grouping", kFolder},
      {"vault", kFolder},
      {"category", kFolder},
      {"group", kGroupPath},
  };
  for (const auto& [name, column] : kNames) {
    if (h == name) return column;
  }
  return std::nullopt;
}

// Splits the table into rows of fields. False when a quoted field is never closed.
bool SplitRows(std::string_view bytes, std::vector<std::vector<SecureString>>& rows) {
  std::vector<SecureString> row;
  SecureString field;
  bool quoted = false;      // inside a quoted field
  bool rowHasData = false;  // the row has at least one character or separator
  std::size_t i = 0;
  auto endRow = [&] {
    if (rowHasData) {
      row.push_back(std::move(field));
      rows.push_back(std::move(row));
    }
    row.clear();
    field.clear();
    rowHasData = false;
  };
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
          field += '"';
          i += 2;
          continue;
        }
        quoted = false;
      } else {
        field += c;
      }
      ++i;
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = true;
      rowHasData = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      rowHasData = true;
    } else if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      if (c == '\r') ++i;
      endRow();
    } else {
      field += c;
      rowHasData = true;
    }
    ++i;
  }
  if (quoted) return false;
  endRow();
  return true;
}

// The host of a URL: what lies between "//" (or the start) and the next "/", "?" or "#".
std::string_view HostOf(std::string_view url) {
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return url.substr(0, url.find_first_of("/?#"));
}

// A group path below its root group: "Root/Work/Sub" is "Work/Sub"; a path of the
// root group alone is the root group's name.
std::string_view BelowRoot(std::string_view path) {
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReadStatus ParseCsv(std::string_view bytes, const FolderRule& rule, ParsedFile& out) {
  out = {};
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.find('\0') != std::string_view::npos) return ReadStatus::kNotExchangeFile;
  std::vector<std::vector<SecureString>> rows;
  if (!SplitRows(bytes, rows) || rows.empty()) return ReadStatus::kNotExchangeFile;

  std::array<std::optional<std::size_t>, kColumns> index;
  for (std::size_t i = 0; i < rows[0].size(); ++i) {
    const auto column = ColumnOf(rows[0][i]);
    if (column && !index[*column]) index[*column] = i;
  }
  if (std::none_of(index.begin(), index.begin() + kFolder, [](const auto& i) { return i.has_value(); })) {
    return ReadStatus::kNotExchangeFile;
  }
  std::size_t needed = 0;
  for (const auto& i : index) {
    if (i) needed = std::max(needed, *i + 1);
  }

  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<SecureString>& row = rows[r];
    if (row.size() < needed) {
      ++out.incomplete;
      continue;
    }
    std::array<SecureString, kFolder> cells;
    bool valid = true;
    for (int c = 0; c < kFolder && valid; ++c) {
      if (!index[c]) continue;
      auto ansi = text::Utf8ToAnsiSecret(row[*index[c]]);
      valid = ansi.has_value();
      if (valid) cells[c] = std::move(*ansi);
    }
    std::string_view folder;
    if (index[kFolder]) folder = row[*index[kFolder]];
    if (index[kGroupPath] && folder.empty()) folder = BelowRoot(row[*index[kGroupPath]]);
    std::optional<SecureString> category;
    if (valid) category = CategoryForFolder(folder, rule, out);
    if (!category) {
      ++out.incomplete;
      continue;
    }
    if (cells[kName].empty())
      cells[kName].assign(cells[kUrl].empty() ? std::string_view(cells[kUser]) : HostOf(cells[kUrl]));
    ImportEntry& entry = out.entries.emplace_back();
    entry.category = std::move(*category);
    entry.texts = {std::move(cells[kName]), std::move(cells[kUser]), std::move(cells[kPassword]),
                   std::move(cells[kUrl]), std::move(cells[kNote])};
  }
  return ReadStatus::kOk;
}

}  // namespace quillet::exchange
