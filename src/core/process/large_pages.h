#pragma once
// An open database of a hundred thousand accounts is half a million small blocks on
// the heap. On 4 KiB pages the kernel takes one fault for every page the first time
// it is touched, and on a virtual machine those faults cost more than reading and
// decrypting the whole file. glibc can put its heap on transparent huge pages, but
// only when told so in the environment before the program starts.

namespace quillet::process {

// Run first in main(): when the system offers transparent huge pages on request and
// the heap does not use them yet, starts this program again in place (same process,
// same arguments) with glibc's heap on huge pages; the second start puts the caller's
// environment back as it was, so nothing this program starts inherits the setting.
// Returns true in the restarted program, false when there was nothing to do or the
// restart was not possible.
bool UseLargePagesForHeap(char** argv) noexcept;

}  // namespace quillet::process
