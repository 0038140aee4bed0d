#include "exchange/import_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>

#include "exchange/csv_reader.h"
#include "exchange/read_file.h"
#include "exchange/tab_reader.h"
#include "exchange/xml_reader.h"

namespace quillet::exchange {

namespace {

// The extension of the path's last name in lower case; empty without one.
std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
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
  return ImportFormat::kTabSeparated;
}

ImportFormat DetectImportFormat(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == "xml" || ext == "csv" || ext == "txt" || ext == "tsv") return FormatFromExtension(path);
  char head[4] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  const std::streamsize got = in.gcount();
  const std::streamsize first = got >= 3 && std::string_view(head, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  return got > first && head[first] == '<' ? ImportFormat::kXml : ImportFormat::kTabSeparated;
}

ReadStatus ReadImportFile(const std::string& path, ImportFormat format, const SecureString& csvCategory,
                          ParsedFile& out) {
  out = {};
  SecureString bytes;
  if (!ReadWholeFile(path, bytes)) return ReadStatus::kCannotOpen;
  switch (format) {
    case ImportFormat::kXml:
      return ParseXml(bytes, out);
    case ImportFormat::kCsv:
      return ParseCsv(bytes, csvCategory, out);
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
      return "incomplete entry";
  }
}

std::string DescribeImportReport(const ImportReport& report) {
  std::string out = "added: " + std::to_string(report.added) + "\n";
  out += "skipped as identical: " + std::to_string(report.identical) + "\n";
  out += "added with \"_NEW\": " + std::to_string(report.suffixed) + "\n";
  out += "not taken: " + std::to_string(report.NotTakenTotal()) + "\n";
  for (int r = 0; r < static_cast<int>(NotTakenReason::kCount); ++r) {
    if (report.notTaken[r] != 0) {
      out += "  " + std::to_string(report.notTaken[r]) + ": " + DescribeNotTaken(static_cast<NotTakenReason>(r)) + "\n";
    }
  }
  return out;
}

}  // namespace quillet::exchange
