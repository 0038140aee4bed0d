#pragma once
// AES (FIPS-197) with two interchangeable back ends: AES-NI, chosen at run time
// when the processor has it, and a portable one. Both give identical results.
// This layer knows nothing of hooks, padding or key texts: it turns whole blocks.

#include <cstddef>
#include <cstdint>

namespace quillet::aes {

inline constexpr std::size_t kBlockSize = 16;
inline constexpr int kMaxRounds = 14;

// The expanded key of one AES key. Round keys are kept as 16 bytes each in the
// byte order of FIPS-197; the decryption schedule is in the form of the equivalent
// inverse cipher (dec[0] = enc[Nr], dec[i] = InvMixColumns(enc[Nr - i]), dec[Nr] = enc[0]).
// Both back ends use this same layout. The schedule is wiped when destroyed.
struct KeySchedule {
  alignas(16) std::uint8_t enc[kMaxRounds + 1][kBlockSize] = {};
  alignas(16) std::uint8_t dec[kMaxRounds + 1][kBlockSize] = {};
  int rounds = 0;  // 10, 12 or 14; 0 while no key is set

  KeySchedule() = default;
  KeySchedule(const KeySchedule&) = default;
  KeySchedule& operator=(const KeySchedule&) = default;
  ~KeySchedule() { Wipe(); }
  void Wipe() noexcept;
};

// Expands a key of 16, 24 or 32 bytes into `out`. Any other length, or a null
// key, returns false and leaves `out` unchanged.
bool ExpandKey(const std::uint8_t* key, std::size_t length, KeySchedule& out);

enum class Backend { kPortable, kAesNi };

bool BackendAvailable(Backend backend);
// The back end the bulk operations below use: AES-NI when available, else portable.
Backend ActiveBackend();
// Chooses the back end (tests and benchmarks). Returns false, changing nothing,
// when the processor cannot run it.
bool SetActiveBackend(Backend backend);

// Bulk operations over `blocks` whole 16-byte blocks with the active back end.
// `in` and `out` may be the same buffer; they never overlap partially.
// `chain` / `counter` (16 bytes) is read at the start and left holding the value
// a following call would continue from.
void EncryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
void DecryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
void EncryptCbc(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
void DecryptCbc(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
// Full-block cipher feedback.
void EncryptCfb(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
void DecryptCfb(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
// Output feedback; the same operation encrypts and decrypts.
void CryptOfb(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks);
// Counter mode; the same operation encrypts and decrypts. The counter is a 128-bit
// number stored least significant byte first; it is incremented after every block
// and all 16 bytes 0xFF wrap to zero.
void CryptCtr(const KeySchedule& ks, std::uint8_t counter[16], const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks);

// One CBC encryption stream of EncryptCbcMany.
struct CbcStream {
  const std::uint8_t* in = nullptr;
  std::uint8_t* out = nullptr;
  std::size_t blocks = 0;
  std::uint8_t chain[kBlockSize] = {};
};

// Several independent CBC encryptions under one key, interleaved so that the
// processor's AES pipeline stays full although each stream is serial. Streams
// may have different lengths. Each stream's result equals EncryptCbc on it alone.
void EncryptCbcMany(const KeySchedule& ks, CbcStream* streams, std::size_t count);

}  // namespace quillet::aes
