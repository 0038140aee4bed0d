#pragma once
// Files written in full (databases, settings, exported files, tool output) are built
// as a new file in the target's folder and given the target's name only when they
// are complete: a failure at any point, or the process being killed, leaves the
// previous file as it was and no partial file behind.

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
// process dies. A target that exists keeps its permission bits; a new one gets
// `newFileMode` less the umask. When `path` is a symbolic link, the file it points
// to is replaced.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Creates the new file; false when the folder does not exist or cannot take a new
  // file, or the target is a folder.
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
  // Drops the new file; the target stays as it was.
  void Discard() noexcept;

 private:
  bool LinkAs(const std::string& name) const;

  int fd_ = -1;
  bool unnamed_ = false;  // made without a name; otherwise `temp_` names it
  Durability durability_ = Durability::kSynced;
  std::string target_;
  std::string temp_;
};

// The file that writing `path` replaces: a symbolic link is followed, so that the
// link stays and the file it points to is replaced.
std::string ResolveTarget(const std::string& path);

// Writes `size` bytes as the whole new content of `path`, synced; false leaves it untouched.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         mode_t newFileMode = kDefaultFileMode);

}  // namespace quillet::fs
