#pragma once
// Record texts written in a test as UTF-8 literals.

#include <string>

#include "database/records.h"
#include "secure/wipe.h"
#include "text/code_page.h"

namespace quillet::testing {

// A record text in the code page, as the lists hold it.
inline SecureString Ansi(const char* utf8) {
  const std::string bytes = *text::Utf8ToAnsi(utf8);
  return SecureString(bytes.begin(), bytes.end());
}

// An account's five texts.
inline AccountTexts Texts(const char* name, const char* account = "", const char* password = "", const char* url = "",
                          const char* remark = "") {
  AccountTexts t;
  t.name = Ansi(name);
  t.account = Ansi(account);
  t.password = Ansi(password);
  t.url = Ansi(url);
  t.remark = Ansi(remark);
  return t;
}

}  // namespace quillet::testing
