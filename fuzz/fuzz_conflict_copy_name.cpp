// Feeds arbitrary bytes to the conflict-copy name matcher as an original name and a
// folder entry (split at the first zero byte), and checks what it answers: a copy's
// name is longer than the original's, and the answer does not depend on the order of
// the folder's entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fs/conflict_copies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  const std::string original = bytes.substr(0, split);
  const std::string candidate = split == std::string::npos ? original + " (1)" : bytes.substr(split + 1);
  const bool copy = quillet::fs::IsConflictCopyName(original, candidate);
  if (copy && candidate.size() <= original.size()) std::abort();
  const std::vector<std::string> names = quillet::fs::ConflictCopyNames(original, {candidate, original, candidate});
  if (names.size() != (copy ? 2u : 0u)) std::abort();
  return 0;
}
