/*
 * Reads a whole file into wipeable memory; the output is cleared first, and anything already read
 * is wiped again when the stat or the read fails.
 */
#include "exchange/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/read_file.h"

namespace quillet::exchange {

bool ReadWholeFile(const std::string& path, SecureString& bytes) {
  WipeString(bytes);
  const int fd = fs::OpenPlainFile(path);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok) {
    // Reserving the file's size first spares reallocations while the rest is read.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    ok = fs::ReadRest(fd, bytes) == 0;
  }
  ::close(fd);
  if (!ok) WipeString(bytes);
  return ok;
}

}  // namespace quillet::exchange
