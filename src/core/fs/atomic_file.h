#pragma once
// Files written in full (databases, settings, exported files, tool output) are built
// as a new file in the target's folder and given the target's name only when they
// are complete: a failure at any point, or the process being killed, leaves the
// previous file as it was and no partial file behind.
//
// A target that exists but may not be written (no write permission for this user;
// for root, no write bit at all) is refused before anything is made, as an editor
// refuses a write-protected file. A folder that takes no new file refuses the write
// too, with one exception: a database may be written in place there (the only way to
// keep one in such a folder), after its full new size is reserved and its previous
// content copied aside (WriteFileAtomically with an InPlaceCopy).
//
// A symbolic link is followed the way the kernel follows one for an ordinary open
// under protected_symlinks: a link in a sticky folder that everybody may write (such
// as /tmp) is refused unless it belongs to this user or to the folder's owner.
//
// Every write leaves a WriteReport (LastWriteReport) that says what became of the
// target, for a message that tells the truth about the file afterwards. Failures
// leave errno at the cause (EACCES, ENOSPC, EFBIG, ...).

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace quillet::fs {

// What a write left of its target.
enum class WriteOutcome {
  kWritten,         // the target holds the new content, replaced whole
  kWrittenInPlace,  // the target holds the new content, written in place
  kUnchanged,       // failed before the target changed: it is as it was (or still absent)
  kFolderRefused,   // the folder takes no new file: nothing was written, the target is as it was
  kMayBeDamaged,    // an in-place write failed part way: the target may be damaged
};

struct WriteReport {
  WriteOutcome outcome = WriteOutcome::kUnchanged;
  bool existed = false;  // whether the target existed before the write
  int cause = 0;         // errno of the failure
  std::string folder;    // the target's folder
  std::string target;    // the file written: the path with its links followed
  std::string copy;      // in place: where the previous content was copied
};

// The report of the last write this thread made through this file's functions.
const WriteReport& LastWriteReport();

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
// umask. When `path` is a symbolic link, the file it points to is replaced. It never
// writes in place: where the folder takes no new file, Open fails (kFolderRefused).
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Creates the new file; false when the target may not be written, is a folder or
  // a link that must not be followed, or the folder does not exist or takes no new
  // file.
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
  // Drops the new file; the target stays as it was. errno is kept.
  void Discard() noexcept;
  // The permission bits the target gets at Commit, in place of those it keeps (a
  // file that holds every secret in the clear is its owner's alone).
  void SetFinalMode(mode_t mode) { finalMode_ = mode; }

 private:
  bool CreateBeside();
  bool Fail(WriteOutcome outcome);
  bool LinkAs(const std::string& name) const;

  int fd_ = -1;
  bool unnamed_ = false;  // made without a name; otherwise `temp_` names it
  bool existed_ = false;  // the target existed at Open
  mode_t finalMode_ = 0;  // the permission bits the target gets at Commit
  Durability durability_ = Durability::kSynced;
  std::string target_;
  std::string temp_;
};

// The file that writing `path` replaces: symbolic links at its end are followed
// (relative to their own folder), so that a link stays and the file it points to is
// replaced. False, with errno EACCES, for a link that must not be followed (see
// above), ELOOP for too many links.
bool ResolveTarget(const std::string& path, std::string& resolved);

// Whether this process may write the existing file `path` (stat'ed as `st`): its
// permissions grant writing; for root, which may write anything, the file has at
// least one write bit. False with errno EACCES (or the access check's cause).
bool MayReplace(const std::string& path, const struct stat& st);

// For a database: where a folder that takes no new file leaves it written in place,
// the previous content is first copied to `path` (the user's own folder, 0600).
struct InPlaceCopy {
  std::string path;
};

// Writes `size` bytes as the whole new content of `path`, synced; false leaves it
// untouched, except after an in-place write that failed part way (kMayBeDamaged,
// with the previous content in the copy). Without `inPlace`, a folder that takes no
// new file refuses the write.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         mode_t newFileMode = kDefaultFileMode, const InPlaceCopy* inPlace = nullptr);

namespace testing {
// Makes in-place writes fail after `bytes` bytes have reached the file (a negative
// count: never), to show what a failure part way leaves.
void FailInPlaceWritesAfter(long long bytes);
}  // namespace testing

}  // namespace quillet::fs
