/*
 * Chooses an import format from a path, reads the file into a ParsedFile, and turns import notes
 * and reports into text. DetectImportFormat trusts known extensions and otherwise looks at the
 * file's first bytes. ReadImportFile reads the whole file once into a SecureString and hands it to
 * the CSV, tab-separated or XML reader; XML goes to the KeePass reader when asked for, or when the
 * document looks like a KeePass one. The describe functions only format counts and notes gathered
 * elsewhere, escaping control bytes so that each note stays on one line.
 */
#include "exchange/import_file.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "database/records.h"
#include "exchange/csv_reader.h"
#include "exchange/keepass_xml_reader.h"
#include "exchange/read_file.h"
#include "exchange/tab_reader.h"
#include "exchange/xml_reader.h"
#include "exchange/xml_text_nodes.h"
#include "fs/read_file.h"
#include "text/code_page.h"

namespace quillet::exchange {

namespace {

// The extension of the path's last name in lower case; empty without one.
std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "dir.d/file" has no extension; "file."
  // gives an empty one.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

ImportFormat FormatFromExtension(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == "xml") return ImportFormat::kXml;
  if (ext == "csv") return ImportFormat::kCsv;
  // Every other extension, including none, means tab-separated text.
  return ImportFormat::kTabSeparated;
}

SecureString CategoryNamedAfter(const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path becomes
  // the base.
  std::string base = path.substr(path.find_last_of('/') + 1);
  // A dot at position 0 starts a hidden file's name, not an extension: ".vault" stays whole, while
  // "bank.old.csv" becomes "bank.old".
  if (const std::size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  // A name that does not convert leaves an empty text, which ends as "Imported".
  std::string ansi = text::Utf8ToAnsi(base).value_or(std::string());
  std::size_t end = 0;
  // Cuts at a character boundary, so a multibyte character is never split at the length limit.
  while (end < ansi.size()) {
    const std::size_t next = end + text::CharLength(ansi, end);
    if (next > kMaxCategoryNameLength) break;
    end = next;
  }
  ansi.resize(end);
  return SecureString(ansi.empty() ? "Imported" : ansi.c_str());
}

ImportFormat DetectImportFormat(const std::string& path) {
  const std::string ext = LowerExtension(path);
  // txt and tsv reach tab-separated through FormatFromExtension's fallback.
  if (ext == "xml" || ext == "csv" || ext == "txt" || ext == "tsv") return FormatFromExtension(path);
  // Only a plain file is looked into (a pipe would block); the read reports the rest.
  char head[4] = {};
  ssize_t got = 0;
  if (const int fd = fs::OpenPlainFile(path); fd >= 0) {
    // A failed read returns -1, which is clamped to 0 bytes.
    got = std::max<ssize_t>(0, ::read(fd, head, sizeof head));
    ::close(fd);
  }
  // A UTF-8 byte-order mark is skipped before the test. EF BB BF followed by "<" is XML, while a
  // file holding only the mark, or an empty or unreadable file, counts as tab-separated.
  const ssize_t first = got >= 3 && std::string_view(head, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  return got > first && head[first] == '<' ? ImportFormat::kXml : ImportFormat::kTabSeparated;
}

ReadStatus ReadImportFile(const std::string& path, ImportFormat format, const FolderRule& folders, ParsedFile& out) {
  // Cleared first so that nothing from an earlier read mixes into this read's entries and
  // counters.
  out = {};
  SecureString bytes;
  if (!ReadWholeFile(path, bytes)) return ReadStatus::kCannotOpen;
  switch (format) {
    case ImportFormat::kXml:
    case ImportFormat::kKeePassXml: {
      WipedXmlDocument doc;  // its texts live in `bytes`, which outlives it
      const ReadStatus loaded = LoadXmlDocumentInPlace(bytes, doc);
      if (loaded != ReadStatus::kOk) return loaded;
      // A document that turns out to be a KeePass one goes to the KeePass reader even when plain
      // XML was asked for.
      if (format == ImportFormat::kKeePassXml || IsKeePassDocument(doc)) return ReadKeePassDocument(doc, folders, out);
      return ReadExchangeDocument(doc, out);
    }
    case ImportFormat::kCsv:
      return ParseCsv(bytes, folders, out);
    default:
      return ParseTabSeparated(bytes, out);
  }
}

const char* DescribeNotTaken(NotTakenReason reason) noexcept {
  switch (reason) {
    case NotTakenReason::kNoCategory:
      return "no category (an account before the first category, or an empty category name)";
    case NotTakenReason::kEmptyName:
      return "empty account name";
    case NotTakenReason::kTooLong:
      return "a text longer than its limit";
    case NotTakenReason::kBadText:
      return "a text holding a zero byte";
    case NotTakenReason::kSuffixTooLong:
      return "the name with \"_NEW\" would be longer than 32 bytes";
    default:
      return "incomplete or malformed entry";
  }
}

namespace {

// A name for a one-line report: UTF-8, a control character as an escape.
std::string OneLine(std::string_view ansi) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text::AnsiToUtf8Lossy(ansi)) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\t') {
      out += "\\t";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b < 0x20 || b == 0x7F) {
      // Other control bytes become a two-digit hex escape, so 0x1B gives \x1b. Bytes from 0x80 up
      // are already UTF-8 after the lossy conversion and pass through.
      out += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Quoted(std::string_view ansi) {
  std::string out(1, '"');
  out += OneLine(ansi);
  out += '"';
  return out;
}

}  // namespace

std::string DescribeImportNote(const ImportNote& note) {
  std::string out;
  // Tab-separated notes carry their line number; the others have 0 and no prefix.
  if (note.line != 0) out += "line " + std::to_string(note.line) + ": ";
  out += note.group.empty() ? std::string("(no category)") : OneLine(note.group);
  out += " / " + (note.title.empty() ? std::string("(no title)") : OneLine(note.title)) + ": ";
  const std::string field = FieldName(note.field);
  switch (note.kind) {
    case NoteKind::kTooLong:
      return out + "not taken: its " + field + " is " + std::to_string(note.length) + " bytes, over the limit of " +
             std::to_string(note.limit);
    case NoteKind::kZeroByte:
      return out + "not taken: its " + field + " holds a zero byte";
    case NoteKind::kInvalidText:
      return out + "not taken: its " + field + " is not valid UTF-8";
    case NoteKind::kEmptyName:
      return out + "not taken: it has no title, and no URL or user name to name it after";
    case NoteKind::kNoCategory:
      return out +
             "not taken: no category (an account line before the first category line, under a refused one, "
             "or an empty category name)";
    case NoteKind::kSuffixTooLong:
      return out + "not taken: its name with \"_NEW\" would be over the limit of " + std::to_string(note.limit) +
             " bytes";
    case NoteKind::kIncomplete:
      // A nonzero limit means a count of fields was compared; the line number tells a
      // tab-separated account line from a table row.
      if (note.limit != 0) {
        return out + "not taken: " + std::to_string(note.length) + " fields where " +
               (note.line != 0 ? "an account line" : "a row") + " has " + std::to_string(note.limit);
      }
      return out + "not taken: incomplete entry";
    case NoteKind::kExtraFields:
      return out + "not taken: " + std::to_string(note.length) + " fields where " +
             (note.limit == 1 ? "a category line has 1" : "an account line has " + std::to_string(note.limit)) +
             " (a TAB inside a text; the fields would have shifted)";
    case NoteKind::kIdentical:
      return out + "not taken: an identical account is there already";
    case NoteKind::kRecycleBin:
      return out + "left out: in the recycle bin";
    case NoteKind::kHistory:
      return out + "taken without its " + std::to_string(note.length) + " older versions (history)";
    case NoteKind::kRenamed:
      return out + "taken as " + Quoted(note.detail) + ": an account of its name with other content is there";
    case NoteKind::kMoved:
      return out + "taken into the category " + Quoted(note.detail) +
             ", its deepest groups: the whole path is longer than a category name may be";
    case NoteKind::kNamed:
      return out + "taken under the title " + Quoted(note.detail) + ", made from its URL or user name";
    // kCount has no text of its own, so only the prefix is returned.
    case NoteKind::kCount:
      break;
  }
  return out;
}

std::string DescribeImportNotes(const ImportReport& report) {
  std::string out;
  for (const ImportNote& note : report.notes) out += DescribeImportNote(note) + "\n";
  return out;
}

std::string DescribeImportReport(const ImportReport& report) {
  std::string out = "added: " + std::to_string(report.added) + "\n";

  out += "skipped as identical: " + std::to_string(report.identical) + "\n";
  out += "added with \"_NEW\": " + std::to_string(report.suffixed) + "\n";
  out += "not taken: " + std::to_string(report.NotTakenTotal()) + "\n";
  // Only reasons with a nonzero count are listed, one line each under the total.
  for (int r = 0; r < static_cast<int>(NotTakenReason::kCount); ++r) {
    if (report.notTaken[r] != 0) {
      out += "  " + std::to_string(report.notTaken[r]) + ": " + DescribeNotTaken(static_cast<NotTakenReason>(r)) + "\n";
    }
  }
  if (report.folderTooLong != 0) {
    out += "filed under their deepest groups after \"…\", the whole path being longer than 32 bytes: " +
           std::to_string(report.folderTooLong) + "\n";
  }
  if (report.history != 0) out += "older versions left out (history): " + std::to_string(report.history) + "\n";
  if (report.recycled != 0) out += "left out from the recycle bin: " + std::to_string(report.recycled) + "\n";
  static constexpr const char* kUnheld[] = {"attachments", "tags", "expiry dates", "icons"};
  // Ties the table to the enum: the loop covers the kinds before kOtpSecrets, and adding one there
  // without a name here stops the build.
  static_assert(std::size(kUnheld) == static_cast<std::size_t>(Unheld::kOtpSecrets));
  for (int kind = 0; kind < static_cast<int>(Unheld::kOtpSecrets); ++kind) {
    if (report.unheld[kind] != 0) {
      out += std::string("entries whose ") + kUnheld[kind] +
             " an account cannot hold (left out): " + std::to_string(report.unheld[kind]) + "\n";
    }
  }
  // One-time code secrets are reported apart because they are kept in the remark rather than left
  // out.
  if (const std::size_t otp = report.unheld[static_cast<int>(Unheld::kOtpSecrets)]; otp != 0) {
    out += "entries whose one-time code secret was kept as a line of the remark (no codes are made from it): " +
           std::to_string(otp) + "\n";
  }
  if (report.fieldsInRemark != 0) {
    out += "entries whose own fields were kept as \"name: value\" lines of the remark: " +
           std::to_string(report.fieldsInRemark) + "\n";
  }
  return out;
}

}  // namespace quillet::exchange
