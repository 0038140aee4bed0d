#include "exchange/csv_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "exchange/folder_category.h"
#include "otp/totp.h"
#include "text/code_page.h"

namespace quillet::exchange {
namespace {

enum Column { kName, kUrl, kUser, kPassword, kNote, kFolder, kGroupPath, kFields, kOtp, kColumns };
constexpr RecordField kFieldOfColumn[] = {RecordField::kName, RecordField::kUrl, RecordField::kAccount,
                                          RecordField::kPassword, RecordField::kRemark};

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
      {"fields", kFields},
      {"login_totp", kOtp},
      {"totp", kOtp},
      {"otpsecret", kOtp},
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

// A group path below its root group: "Root/Work/Sub" is "Work/Sub"; a path of the
// root group alone is the root group's name.
std::string_view BelowRoot(std::string_view path) {
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether a group path (below its root group) lies in the recycle bin that KeePass
// programs keep as a group of the root: its tables carry no mark of it but its name,
// which follows the language the database was made in.
bool InRecycleBin(std::string_view path) {
  static constexpr std::string_view kNames[] = {"Recycle Bin", "回收站",   "回收桶",  "資源回收筒", "Papierkorb",
                                                "Corbeille",   "Papelera", "Cestino", "Prullenbak", "Kosz",
                                                "Lixeira",     "Корзина",  "ごみ箱",  "휴지통"};
  const std::string_view top = path.substr(0, path.find('/'));
  return std::find(std::begin(kNames), std::end(kNames), top) != std::end(kNames);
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
    std::string_view folder;
    if (index[kFolder] && *index[kFolder] < row.size()) folder = row[*index[kFolder]];
    bool recycled = false;
    if (index[kGroupPath] && *index[kGroupPath] < row.size() && folder.empty()) {
      const std::string_view path = row[*index[kGroupPath]];
      folder = BelowRoot(path);
      recycled = folder.size() < path.size() && InRecycleBin(folder);
    }
    // A note about this row, named by its folder and title as far as the row has them.
    const auto note = [&](NoteKind kind) -> ImportNote& {
      ImportNote& n = out.notes.emplace_back();
      n.kind = kind;
      n.group = ReportText(folder);
      if (index[kName] && *index[kName] < row.size()) n.title = ReportText(row[*index[kName]]);
      return n;
    };
    if (recycled) {
      ++out.recycled;
      note(NoteKind::kRecycleBin);
      continue;
    }
    if (row.size() < needed) {
      ++out.incomplete;
      ImportNote& n = note(NoteKind::kIncomplete);
      n.length = row.size();
      n.limit = needed;
      continue;
    }
    std::array<SecureString, kFolder> cells;
    std::optional<RecordField> invalid;
    for (int c = 0; c < kFolder && !invalid; ++c) {
      if (!index[c]) continue;
      auto ansi = text::Utf8ToAnsiSecret(row[*index[c]]);
      if (ansi) {
        cells[c] = std::move(*ansi);
      } else {
        invalid = kFieldOfColumn[c];
      }
    }
    const std::size_t folderTooLong = out.folderTooLong;
    std::optional<SecureString> category;
    if (!invalid) {
      category = CategoryForFolder(folder, rule, out);
      if (!category) invalid = RecordField::kCategoryName;
    }
    if (invalid) {
      ++out.incomplete;
      note(NoteKind::kInvalidText).field = *invalid;
      continue;
    }
    // Fields of the entry's own ("name: value" lines) go to the remark, as KeePass
    // files' other strings do in the first format: nothing of the entry is dropped. A
    // one-time code's secret becomes the code field where the database has one; else
    // it is a line named after its column, counted, as no code is made from it.
    SecureString extra;
    if (index[kFields] && !row[*index[kFields]].empty()) {
      auto fields = text::Utf8ToAnsiSecret(row[*index[kFields]]);
      if (!fields) {
        ++out.incomplete;
        note(NoteKind::kInvalidText).field = RecordField::kRemark;
        continue;
      }
      extra = std::move(*fields);
    }
    SecureString oneTimeCode;
    if (index[kOtp] && !row[*index[kOtp]].empty()) {
      auto secret = text::Utf8ToAnsiSecret(row[*index[kOtp]]);
      auto name = text::Utf8ToAnsiSecret(rows[0][*index[kOtp]]);
      if (!secret || !name) {
        ++out.incomplete;
        note(NoteKind::kInvalidText).field = RecordField::kRemark;
        continue;
      }
      // Where the database holds a one-time code field, a time-based code's setup
      // goes there; anything else (a counter-based code, a game platform's) stays a line.
      otp::TotpSetup setup;
      if (rule.limits.oneTimeCode != 0) {
        setup = otp::MakeTotpUri(*secret, cells[kName]);
        if (setup.refusal == otp::TotpRefusal::kNone && setup.uri.size() > rule.limits.oneTimeCode)
          setup = {SecureString(), otp::TotpRefusal::kBadUri};
      }
      if (rule.limits.oneTimeCode != 0 && setup.refusal == otp::TotpRefusal::kNone) {
        oneTimeCode = std::move(setup.uri);
      } else {
        if (!extra.empty()) extra += '\n';
        extra += *name;
        extra += ": ";
        extra += *secret;
        ++out.unheld[static_cast<int>(Unheld::kOtpSecrets)];
      }
    }
    if (!extra.empty()) {
      if (!cells[kNote].empty()) cells[kNote] += '\n';
      cells[kNote] += extra;
      ++out.fieldsInRemark;
    }
    if (out.folderTooLong != folderTooLong) note(NoteKind::kMoved).detail = *category;
    ImportEntry& entry = out.entries.emplace_back();
    entry.category = std::move(*category);
    entry.texts = {std::move(cells[kName]), std::move(cells[kUser]), std::move(cells[kPassword]),
                   std::move(cells[kUrl]),  std::move(cells[kNote]), {},
                   std::move(oneTimeCode)};
  }
  return ReadStatus::kOk;
}

}  // namespace quillet::exchange
