// Chooses the back end once and forwards every bulk operation through its table:
// one relaxed atomic load and an indirect call per operation.

#include <cpuid.h>

#include <atomic>

#include "cipher/aes_backend.h"

namespace quillet::aes {

namespace detail {

// Sends every public AES bulk operation through one table of back-end functions, chosen once per
// process. g_active starts null; the first call that needs a table runs ChooseDefault, which
// probes the processor and installs the wide AES-NI table, the narrow one or the portable one with
// a compare-exchange, so a choice already made by SetActiveBackend is kept. Later calls cost a
// relaxed load and an indirect call. SetActiveBackend overwrites the pointer at any time.
// ActiveBackend reports both AES-NI tables as kAesNi.
bool CpuHasAesNi() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

bool CpuHasVaes() {
  __builtin_cpu_init();
  // The compiler's check of AVX2 includes the system's support for the registers.
  // Not every compiler knows "vaes" as a feature name: ask the processor directly
  // (leaf 7, sub-leaf 0, ECX bit 9).
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid_count returns 0 when leaf 7 is beyond the processor's highest leaf; VAES then
  // reads as absent.
  const bool hasVaes = __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 9)) != 0;
  return __builtin_cpu_supports("avx2") && hasVaes;
}

}  // namespace detail

namespace {

using detail::BackendOps;

// Null means no AES-NI at all, so callers can fall back or refuse. With AES-NI, VAES and AVX2 it
// gives the 256-bit table, with AES-NI alone the 128-bit one.
const BackendOps* BestAesNiOps() {
  if (!detail::CpuHasAesNi()) return nullptr;
  return detail::CpuHasVaes() ? &detail::kAesNiWideOps : &detail::kAesNiOps;
}

// Null only until the first choice; nothing here ever stores null again.
std::atomic<const BackendOps*> g_active{nullptr};

// Kept out of line so the forwarding functions inline only the fast path. When the exchange fails,
// `expected` holds the table another thread installed.
[[gnu::noinline]] const BackendOps& ChooseDefault() {
  const BackendOps* best = BestAesNiOps();
  if (best == nullptr) best = &detail::kPortableOps;
  const BackendOps* expected = nullptr;
  // A concurrent SetActiveBackend wins over the default.
  if (!g_active.compare_exchange_strong(expected, best, std::memory_order_relaxed)) return *expected;
  return *best;
}

inline const BackendOps& Active() {
  const BackendOps* ops = g_active.load(std::memory_order_relaxed);
  if (ops == nullptr) [[unlikely]]
    return ChooseDefault();
  return *ops;
}

}  // namespace

bool BackendAvailable(Backend backend) {
  switch (backend) {
    case Backend::kPortable:
      return true;
    case Backend::kAesNi:
      return detail::CpuHasAesNi();
  }
  // Reached only for a value outside the enumerators.
  return false;
}

// Calling this makes the default choice if none has been made yet.
Backend ActiveBackend() { return &Active() == &detail::kPortableOps ? Backend::kPortable : Backend::kAesNi; }

bool SetActiveBackend(Backend backend) {
  const BackendOps* ops = nullptr;
  switch (backend) {
    case Backend::kPortable:
      ops = &detail::kPortableOps;
      break;
    case Backend::kAesNi:
      // Null when the processor lacks AES-NI, which makes the call return false and leave the
      // current table in place.
      ops = BestAesNiOps();
      break;
  }
  if (ops == nullptr) return false;
  // Replaces any earlier choice, default included; a call already forwarded finishes with the
  // table it loaded.
  g_active.store(ops, std::memory_order_relaxed);
  return true;
}

// The table is read at each call, so a switch of back end between calls applies from the next call
// on.
void EncryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  Active().encrypt_ecb(ks, in, out, blocks);
}
void DecryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  Active().decrypt_ecb(ks, in, out, blocks);
}
void EncryptCbc(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  Active().encrypt_cbc(ks, chain, in, out, blocks);
}
void DecryptCbc(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  Active().decrypt_cbc(ks, chain, in, out, blocks);
}
void EncryptCfb(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  Active().encrypt_cfb(ks, chain, in, out, blocks);
}
void DecryptCfb(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  Active().decrypt_cfb(ks, chain, in, out, blocks);
}
void CryptOfb(const KeySchedule& ks, std::uint8_t chain[16], const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks) {
  Active().crypt_ofb(ks, chain, in, out, blocks);
}
void CryptCtr(const KeySchedule& ks, std::uint8_t counter[16], const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks) {
  Active().crypt_ctr(ks, counter, in, out, blocks);
}
void EncryptCbcMany(const KeySchedule& ks, CbcStream* streams, std::size_t count) {
  Active().encrypt_cbc_many(ks, streams, count);
}

}  // namespace quillet::aes
