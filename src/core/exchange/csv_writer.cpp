/*
 * Turns an export's accounts into a comma-separated table. It writes a fixed header, then one row
 * per account: its category followed by five texts, each converted to UTF-8 and quoted only when
 * it has to be.
 */
#include "exchange/csv_writer.h"

namespace quillet::exchange {
namespace {

void AppendField(SecureString& out, const SecureString& ansi) {
  const SecureString utf8 = ExportedUtf8(ansi);
  // A text with none of these characters goes in as it is; otherwise `say "hi"` becomes `"say
  // ""hi"""`.
  if (utf8.find_first_of(",\"\r\n") == SecureString::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

SecureString FormatCsv(const ExportContent& content) {
  SecureString out("folder,name,url,username,password,note\r\n");
  for (const ExportedCategory& part : content) {
    ForEachAccount(part, [&](const AccountRecord& a) {
      AppendField(out, part.category->name);
      for (const SecureString* text : {&a.name, &a.url, &a.account, &a.password, &a.remark}) {
        out += ',';
        AppendField(out, *text);
      }
      out += "\r\n";
    });
  }
  return out;
}

}  // namespace quillet::exchange
