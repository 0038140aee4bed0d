#pragma once
// Internal to the AES layer (and its tests and benchmarks): the table of bulk
// operations each back end provides, and the processor checks that guard them.

#include <cstddef>
#include <cstdint>

#include "cipher/aes.h"

namespace quillet::aes::detail {

using BlockFn = void (*)(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t);
using ChainFn = void (*)(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
using CbcManyFn = void (*)(const KeySchedule&, CbcStream*, std::size_t);

struct BackendOps {
  const char* name;
  BlockFn encrypt_ecb;
  BlockFn decrypt_ecb;
  ChainFn encrypt_cbc;
  ChainFn decrypt_cbc;
  ChainFn encrypt_cfb;
  ChainFn decrypt_cfb;
  ChainFn crypt_ofb;
  ChainFn crypt_ctr;
  CbcManyFn encrypt_cbc_many;
};

// Table lookups; runs everywhere.
extern const BackendOps kPortableOps;
// AES-NI on 128-bit registers; needs AES, PCLMUL and SSE4.1 (CpuHasAesNi).
extern const BackendOps kAesNiOps;
// AES-NI whose parallel modes (ECB, CBC and CFB decryption, CTR) turn two blocks
// per instruction with VAES on 256-bit registers; needs CpuHasAesNi and CpuHasVaes.
extern const BackendOps kAesNiWideOps;

bool CpuHasAesNi();
bool CpuHasVaes();  // VAES and AVX2, with the registers enabled by the system

// The operations of kAesNiOps, which the wide variant reuses for its serial modes
// and for the blocks left over after its 16-block steps.
namespace ni {
void EncryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
void DecryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
void EncryptCbc(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
void DecryptCbc(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
void EncryptCfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
void DecryptCfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
void CryptOfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks);
void CryptCtr(const KeySchedule& ks, std::uint8_t* counter, const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks);
void EncryptCbcMany(const KeySchedule& ks, CbcStream* streams, std::size_t count);
}  // namespace ni

}  // namespace quillet::aes::detail
