#pragma once
// Database files ("*.psw"): the encryption of a plain image (database/psw_image.h)
// under the key derived from the database's key text. The file has no header, no
// magic number and no version: a wrong key shows only through the image's structure
// checks, as bad data.

#include <list>
#include <string>
#include <string_view>

#include "database/psw_nodes.h"
#include "database/record_arena.h"
#include "fs/file_identity.h"

namespace quillet {

class CPswSerializer {
 public:
  // Result codes.
  enum : int { kOk = 0, kCipherFailed = 1, kFileFailed = 2, kNoMemory = 3, kBadData = 4 };
  // Of the second format's reader alone: the password is wrong, or the file was
  // changed or damaged (database/vault_file.h).
  static constexpr int kNotAuthentic = 5;

  virtual ~CPswSerializer() = default;

  // Writes a chain (null for an empty database) as the whole new content of `path`:
  // 0 success, 1 encryption failure, 2 file failure (the file was not created or not
  // fully written; a previous file stays as it was, unless an in-place write failed
  // part way: see fs::LastWriteReport), 3 out of memory before anything was written.
  // A new file is readable by its owner only. The plain image is wiped. In a folder
  // that takes no new file the database is written in place, after its previous
  // content is copied to InPlaceCopyPath(path).
  static int Save(std::string_view keyText, const std::string& path, const PswCategoryNode* first);

  // Reads `path` into a chain: 0 success, 1 decryption failure (a size that is not a
  // multiple of 16), 2 file failure, 3 out of memory, 4 bad data (an empty file, a
  // wrong key, a damaged file). `first` is emptied first; with 0 or 4 it holds the
  // categories read so far (possibly none). The plain image is wiped.
  static int Load(std::string_view keyText, const std::string& path, NodeChain& first);

  // The same for the lists themselves: the file's bytes are those of the lists' node
  // chain, without the fixed-size nodes in between (an open database reads and
  // writes its lists this way). `identity`, when given, receives the identity of the
  // file written.
  static int Save(std::string_view keyText, const std::string& path, const CategoryList& categories,
                  fs::FileIdentity* identity = nullptr);
  // The loaded records' texts come from where the lists' nodes come from.
  static int Load(std::string_view keyText, const std::string& path, CategoryList& categories);
  // The same with the records in `arena` (the lists' nodes and texts): the file is
  // read into room of the arena's, and the room its reading leaves behind holds the
  // records next. `status`, when given, receives the file's status once it is read.
  static int Load(std::string_view keyText, const std::string& path, CategoryList& categories, RecordArena& arena,
                  struct stat* status = nullptr);

  // Where an in-place save keeps the previous file: one copy per database path, in
  // the settings folder, replaced at each in-place save.
  static std::string InPlaceCopyPath(const std::string& path);

  // Releases a chain made by hand or taken out of a NodeChain.
  static void FreeNodes(PswCategoryNode* first) noexcept { FreeNodeChain(first); }
};

}  // namespace quillet
