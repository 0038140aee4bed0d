#pragma once
// Files written in full (databases, settings, exported files, tool output) are built
// as a new file in the target's folder and given the target's name only when they
// are complete: a failure at any point, or the process being killed, leaves the
// previous file as it was and no partial file behind.
//
// A target that exists but may not be written (no write permission for this user;
// for root, no write bit at all) is refused before anything is made, as an editor
// refuses a write-protected file. Where the folder takes no new file but the target
// itself is writable, the target is written in place instead: that path is not atomic.
//
// Failures leave errno at the cause (EACCES, ENOSPC, EFBIG, ...) for the message.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace quillet::fs {

// Permission bits for a new file: read and write for everybody the umask allows.
inline constexpr mode_t kDefaultFileMode = 0666;
// Permission bits for files that hold secrets: the owner only.
inline constexpr mode_t kPrivateFileMode = 0600;

// Whether Commit forces the content to disk before the rename. Databases and
// settings are synced. Tool output, which runs to gigabytes and is made from a
// source that is never touched, is left to the system's own write-back (ext4 writes
// a file's data before a rename that replaces another file).
enum class Durability { kSynced, kWriteBack };

// A new file that becomes `path` on Commit and disappears otherwise. It is made
// without a name where the system allows it, so that it vanishes by itself if the
// process dies; otherwise under a temporary name beside the target, readable by the
// owner only until Commit, and locked while in use so that the next write to the
// same target can tell one left behind by a killed process and remove it. A target
// that exists keeps its permission bits; a new one gets `newFileMode` less the
// umask. When `path` is a symbolic link, the file it points to is replaced.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Creates the new file; false when the target may not be written, the folder does
  // not exist, or it takes no new file and the target does not exist, or the target
  // is a folder. When the folder takes no new file but the target is writable, the
  // target itself is opened and emptied: written in place, not atomically.
  bool Open(const std::string& path, mode_t newFileMode = kDefaultFileMode,
            Durability durability = Durability::kSynced);
  // Appends all n bytes; false on a failed or short write.
  bool Write(const void* data, std::size_t n);
  // The new file's descriptor, open for reading and writing, for callers that write
  // at offsets themselves.
  int Descriptor() const { return fd_; }
  // Gives the file the target's name, replacing the target. False leaves the target
  // as it was and removes the new file.
  bool Commit();
  // Drops the new file; the target stays as it was (unless written in place). errno
  // is kept.
  void Discard() noexcept;
  // The permission bits the target gets at Commit, in place of those it keeps (a
  // file that holds every secret in the clear is its owner's alone).
  void SetFinalMode(mode_t mode) { finalMode_ = mode; }
  // Whether the target is being written in place (see Open).
  bool InPlace() const { return inPlace_; }

 private:
  bool CreateBeside();
  bool OpenInPlace();
  bool LinkAs(const std::string& name) const;

  int fd_ = -1;
  bool unnamed_ = false;  // made without a name; otherwise `temp_` names it
  bool inPlace_ = false;  // the target itself is open
  mode_t finalMode_ = 0;  // the permission bits the target gets at Commit
  Durability durability_ = Durability::kSynced;
  std::string target_;
  std::string temp_;
};

// The file that writing `path` replaces: a symbolic link is followed, so that the
// link stays and the file it points to is replaced.
std::string ResolveTarget(const std::string& path);

// Whether this process may write the existing file `path` (stat'ed as `st`): its
// permissions grant writing; for root, which may write anything, the file has at
// least one write bit. False with errno EACCES (or the access check's cause).
bool MayReplace(const std::string& path, const struct stat& st);

// Writes `size` bytes as the whole new content of `path`, synced; false leaves it untouched.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         mode_t newFileMode = kDefaultFileMode);

}  // namespace quillet::fs
