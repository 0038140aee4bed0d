#pragma once
// The offer to merge a conflict copy of the open database, one that a file-sync tool
// left in its folder (fs/conflict_copies.h): made once per copy, remembered across
// runs (by the copy's path and modification time, so that a new copy under an old
// name is offered again), when a second-format database opens and when its folder
// changes while it is open. "文件 → 合并…" merges a copy at any time.

#include "mainwnd/window_context.h"

namespace quillet {

class DatabaseDocument;
class MergeCommand;

class ConflictCopyOffer {
 public:
  ConflictCopyOffer(const WindowContext& context, DatabaseDocument& document, MergeCommand& merge)
      : context_(context), document_(document), merge_(merge) {}

  // Offers each conflict copy of the open database not offered before.
  void Offer();

 private:
  WindowContext context_;
  DatabaseDocument& document_;
  MergeCommand& merge_;
};

}  // namespace quillet
