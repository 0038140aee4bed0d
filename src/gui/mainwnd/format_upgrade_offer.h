#pragma once
// The offer to move a first-format database to the second format, made when such a
// file has been opened: once per file while the program runs, never again for a file
// the person said "never" for (kept enciphered in the settings, like the recent
// files). Upgrading keeps the old file beside the new one and says where.

#include <set>
#include <string>

#include "mainwnd/database_document.h"
#include "mainwnd/window_context.h"

namespace quillet {

class FormatUpgradeOffer {
 public:
  FormatUpgradeOffer(const WindowContext& context, DatabaseDocument& document)
      : context_(context), document_(document) {}

  // After a database opened: the offer, when it is due for this file.
  void AfterOpen();
  // Upgrades the open first-format database, keeping the old file beside it; the
  // message says where, or what went wrong (the file as it was then).
  void Upgrade();

 private:
  bool NeverFor(const std::string& path) const;
  void SetNeverFor(const std::string& path);

  WindowContext context_;
  DatabaseDocument& document_;
  std::set<std::string> offered_;  // files offered while the program runs
};

}  // namespace quillet
