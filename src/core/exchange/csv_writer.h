#pragma once
// Writing a comma-separated table (RFC 4180) that other password keepers and
// browsers import: UTF-8, the header folder,name,url,username,password,note, one
// row per account with its category as folder, rows ending with CR LF. A field
// holding a comma, a quote, a CR or an LF is quoted (a quote doubled inside), so
// remarks keep their line breaks.

#include "exchange/export_format.h"

namespace quillet::exchange {

SecureString FormatCsv(const ExportContent& content);

}  // namespace quillet::exchange
