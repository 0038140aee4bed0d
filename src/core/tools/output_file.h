#pragma once
// The file that a tool writes (a cipher file, a decrypted file): built as a file
// without a name in the target's folder and given the target's name only when it
// is complete. Whatever happens before that (a failure, the process being killed)
// leaves an existing target as it was and no partial file behind.
//
// Unlike the writer of databases and settings (fs/atomic_file.h), the content is not
// forced to disk before the rename: tool output runs to gigabytes, the source it
// was made from is never touched, and the system writes the data back as usual
// (ext4 writes a file's data before the rename that replaces another file).

#include <sys/types.h>

#include <string>

namespace quillet::tools {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // Creates the file in the folder of `target` (of the file it points to, when it is
  // a symbolic link). It will have the permission bits of an existing target, or
  // `newFileMode` less the umask. False when the folder cannot take a new file or
  // the target is a folder.
  bool Open(const std::string& target, mode_t newFileMode);
  // Open for reading and writing.
  int Descriptor() const { return fd_; }
  // Gives the file the target's name, replacing the target. False leaves the target
  // as it was and removes the new file.
  bool Commit();
  // Drops the new file.
  void Discard() noexcept;

 private:
  bool LinkAs(const std::string& name);

  int fd_ = -1;
  bool unnamed_ = false;  // created with O_TMPFILE; otherwise `temp_` names it
  std::string target_;
  std::string temp_;
};

}  // namespace quillet::tools
