#pragma once
// Files written in full (databases, settings, exported files, tool output) go to a
// temporary file in the target's folder, are flushed to disk, and only then are
// renamed over the target: a failure at any point leaves the previous file as it was.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace quillet::fs {

// Permission bits for a new file: read and write for everybody the umask allows.
inline constexpr mode_t kDefaultFileMode = 0666;
// Permission bits for files that hold secrets: the owner only.
inline constexpr mode_t kPrivateFileMode = 0600;

// A temporary file that becomes `path` on Commit and disappears otherwise.
// A target that exists keeps its permission bits; a new one gets `newFileMode`
// less the umask. When `path` is a symbolic link, the file it points to is replaced.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Creates the temporary file; false when the folder does not exist or is not writable.
  bool Open(const std::string& path, mode_t newFileMode = kDefaultFileMode);
  // Appends all n bytes; false on a failed or short write.
  bool Write(const void* data, std::size_t n);
  // The temporary file's descriptor, for callers that write at offsets themselves.
  int Descriptor() const { return fd_; }
  // Flushes, closes and renames over the target. False leaves the target untouched.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard() noexcept;

 private:
  int fd_ = -1;
  std::string target_;
  std::string temp_;
};

// The file that writing `path` replaces: a symbolic link is followed, so that the
// link stays and the file it points to is replaced.
std::string ResolveTarget(const std::string& path);

// Writes `size` bytes as the whole new content of `path`; false leaves it untouched.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         mode_t newFileMode = kDefaultFileMode);

}  // namespace quillet::fs
