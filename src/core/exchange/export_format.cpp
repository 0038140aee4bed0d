/*
 * Turns the categories and accounts chosen by an ExportContent into one of four byte layouts and
 * writes them to disk. Every formatter walks the parts in order and reaches accounts through
 * ForEachAccount, so a part with a set account gives that one and a part without gives its whole
 * category. The XML writer builds a pugixml tree, saves it into a SecureString and wipes the
 * tree's texts. TabSeparatedLosses follows the field order of FormatTabSeparated. WriteExportFile
 * picks a formatter through FormatExport and hands the bytes to an atomic writer.
 */
#include "exchange/export_format.h"

#include <algorithm>
#include <ctime>
#include <string_view>

#include <pugixml.hpp>

#include "exchange/csv_writer.h"
#include "exchange/keepass_xml_writer.h"
#include "exchange/xml_text_nodes.h"
#include "fs/atomic_file.h"
#include "text/code_page.h"

namespace quillet::exchange {
namespace {

void AppendText(pugi::xml_node parent, const char* name, const SecureString& ansi) {
  const SecureString utf8 = ExportedUtf8(ansi);
  pugi::xml_node element = parent.append_child(name);
  // An empty text gets no text node, so the element is saved as an empty element such as <NAME/>.
  if (!utf8.empty()) element.append_child(pugi::node_pcdata).set_value(utf8.c_str());
}

}  // namespace

SecureString ExportedUtf8(const SecureString& ansi) {
  // The strict conversion is tried first; only when it fails does the lossy one replace the bad
  // bytes, so a bad byte never stops an export.
  if (auto utf8 = text::AnsiToUtf8Secret(ansi)) return std::move(*utf8);
  const std::string lossy = text::AnsiToUtf8Lossy(ansi);
  return SecureString(lossy.begin(), lossy.end());
}

ExportContent WholeDatabase(const PswDatabase& db) {
  ExportContent content;
  // The content holds pointers into the database's categories, so the database must outlive it.
  for (const CategoryRecord& category : db.Categories()) content.push_back({&category, nullptr});
  return content;
}

ExportContent OneCategory(const CategoryRecord& category) { return {{&category, nullptr}}; }

ExportContent OneAccount(const CategoryRecord& category, const AccountRecord& account) {
  return {{&category, &account}};
}

SecureString FormatTabSeparated(const ExportContent& content) {
  SecureString out;
  bool first = true;
  for (const ExportedCategory& part : content) {
    // The flag puts CR LF between parts but not before the first. Each account line starts with
    // its own CR LF and a TAB before every text, so category Web with one account gives Web CR LF
    // TAB n TAB a TAB p TAB u TAB r CR LF.
    if (!first) out += "\r\n";
    first = false;
    out += part.category->name;
    ForEachAccount(part, [&out](const AccountRecord& a) {
      out += "\r\n";
      for (const SecureString* text : {&a.name, &a.account, &a.password, &a.url, &a.remark}) {
        out += '\t';
        out += *text;
      }
    });
  }
  // Ends the last line; with empty content the output is a lone CR LF.
  out += "\r\n";
  return out;
}

SecureString FormatXml(const ExportContent& content) {
  namespace n = xml_names;
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value(n::kVersion);
  declaration.append_attribute("encoding").set_value(n::kEncoding);
  pugi::xml_node root = doc.append_child(n::kRoot);
  for (const ExportedCategory& part : content) {
    pugi::xml_node category = root.append_child(n::kCategory);
    AppendText(category, n::kCategoryName, part.category->name);
    pugi::xml_node data = category.append_child(n::kAccountList);
    ForEachAccount(part, [&data](const AccountRecord& a) {
      pugi::xml_node item = data.append_child(n::kAccount);
      AppendText(item, n::kName, a.name);
      AppendText(item, n::kUserName, a.account);
      AppendText(item, n::kPassword, a.password);
      AppendText(item, n::kUrl, a.url);
      AppendText(item, n::kRemark, a.remark);
    });
  }
  SecureString out;
  SecureXmlWriter writer(out);
  // format_raw keeps white space out from between elements; the writer appends straight into the
  // SecureString.
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  // The tree holds its own copies of every text; they are wiped once the bytes are out.
  WipeDocumentTexts(doc);
  return out;
}

ExportSummary Summarize(const ExportContent& content) {
  ExportSummary summary;
  for (const ExportedCategory& part : content) {
    ++summary.categories;
    ForEachAccount(part, [&summary](const AccountRecord&) { ++summary.accounts; });
  }
  return summary;
}

namespace {

bool LostInTabSeparated(std::string_view text) {
  // CR LF is tested as a pair because a lone CR or LF comes back whole; TAB, at 0x09, falls under
  // the control-byte test.
  if (text.find("\r\n") != std::string_view::npos) return true;
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\r' && b != '\n';  // TAB included
  });
}

}  // namespace

std::vector<TabSeparatedLoss> TabSeparatedLosses(const ExportContent& content) {
  std::vector<TabSeparatedLoss> losses;
  for (const ExportedCategory& part : content) {
    if (LostInTabSeparated(part.category->name)) losses.push_back({part.category, nullptr, RecordField::kCategoryName});
    ForEachAccount(part, [&](const AccountRecord& a) {
      // Same order as the texts of a tab-separated account line, so the losses come out in file
      // order.
      const std::pair<RecordField, const SecureString*> fields[] = {{RecordField::kName, &a.name},
                                                                    {RecordField::kAccount, &a.account},
                                                                    {RecordField::kPassword, &a.password},
                                                                    {RecordField::kUrl, &a.url},
                                                                    {RecordField::kRemark, &a.remark}};
      for (const auto& [field, text] : fields) {
        if (LostInTabSeparated(*text)) losses.push_back({part.category, &a, field});
      }
    });
  }
  return losses;
}

SecureString FormatExport(const ExportContent& content, ExportFormat format) {
  switch (format) {
    case ExportFormat::kXml:
      return FormatXml(content);
    case ExportFormat::kKeePassXml:
      return FormatKeePassXml(content, std::time(nullptr));
    case ExportFormat::kCsv:
      return FormatCsv(content);
    // Covers kTabSeparated and any value outside the enum.
    default:
      return FormatTabSeparated(content);
  }
}

bool WriteExportFile(const std::string& path, const ExportContent& content, ExportFormat format) {
  const SecureString bytes = FormatExport(content, format);
  fs::AtomicFileWriter writer;
  if (!writer.Open(path, fs::kPrivateFileMode)) return false;
  // Every secret is in this file in the clear: owner only, whatever the file it replaces allowed.
  writer.SetFinalMode(fs::kPrivateFileMode);
  // The && means Commit runs only after a complete write.
  return writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

}  // namespace quillet::exchange
