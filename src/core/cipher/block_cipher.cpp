/*
 * Wraps the AES layer in an object that holds an expanded key, a chaining value and an initial
 * counter, and turns whole buffers in one of five modes. Process is the one path for buffer work:
 * it checks its inputs, copies the stored chaining value or counter into a local state and hands
 * the blocks to RunMode, either at once or in runs that the block hook hears about. The padded
 * operations build on it, adding a final block whose first byte counts the bytes of the last data
 * block and reading that byte back on decryption.
 */
#include "cipher/block_cipher.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "build_constants.h"
#include "cipher/progress_hooks.h"

namespace quillet {
namespace {

// With a block hook installed, blocks are turned in runs of this many and the hook
// hears each block of a run after it; without one, a buffer is turned in one go.
constexpr std::size_t kHookRunBlocks = 4096;

// OFB and CTR are the same in both directions, so encrypt is ignored for them. The same state is
// passed to every run, so consecutive runs continue one chain. A mode outside kEcb ... kCtr does
// nothing here; Process rejects those before calling.
void RunMode(const aes::KeySchedule& ks, int mode, bool encrypt, std::uint8_t state[16], const std::uint8_t* in,
             std::uint8_t* out, std::size_t blocks) {
  switch (mode) {
    case CBlockCipher::kEcb:
      encrypt ? aes::EncryptEcb(ks, in, out, blocks) : aes::DecryptEcb(ks, in, out, blocks);
      break;
    case CBlockCipher::kCbc:
      encrypt ? aes::EncryptCbc(ks, state, in, out, blocks) : aes::DecryptCbc(ks, state, in, out, blocks);
      break;
    case CBlockCipher::kCfb:
      encrypt ? aes::EncryptCfb(ks, state, in, out, blocks) : aes::DecryptCfb(ks, state, in, out, blocks);
      break;
    case CBlockCipher::kOfb:
      aes::CryptOfb(ks, state, in, out, blocks);
      break;
    case CBlockCipher::kCtr:
      aes::CryptCtr(ks, state, in, out, blocks);
      break;
  }
}

}  // namespace

// Both values start from build constants, which is why chainReady_ and counterReady_ default to
// true.
CBlockCipher::CBlockCipher() {
  std::copy(build_constants::kChainingValue.begin(), build_constants::kChainingValue.end(), chain_);
  std::copy(build_constants::kInitialCounter.begin(), build_constants::kInitialCounter.end(), counter_);
}

CBlockCipher::~CBlockCipher() { schedule_.Wipe(); }

// Only the first 32 bytes before any zero byte are used. Each later position takes a running
// filler that starts at a build constant and adds the byte just placed plus a second constant, so
// the padding depends on every earlier byte; an empty text gives a key of filler alone.
void CBlockCipher::SetKeyFromText(std::string_view keyText) {
  keyText = keyText.substr(0, keyText.find('\0'));
  std::uint8_t key[32];
  std::uint8_t filler = build_constants::kKeyFillerStart;
  for (std::size_t i = 0; i < sizeof key; ++i) {
    key[i] = i < keyText.size() ? static_cast<std::uint8_t>(keyText[i]) : filler;
    filler = static_cast<std::uint8_t>(filler + key[i] + build_constants::kKeyFillerAddend);
  }
  // The derived key is always 32 bytes, so this path always gives AES-256; the stack copy of the
  // key and the filler are wiped right after.
  ExpandKey(key, sizeof key);
  SecureWipe(key, sizeof key);
  SecureWipe(&filler, sizeof filler);
}

void CBlockCipher::ExpandKey(const std::uint8_t* key, std::size_t length) {
  // Either rejection leaves keyReady_ and keyLength_ as they were, so an earlier key stays in use.
  if (key == nullptr || (length != 16 && length != 24 && length != 32)) return;
  if (!aes::ExpandKey(key, length, schedule_)) return;
  keyLength_ = static_cast<int>(length);
  keyReady_ = true;
}

std::int32_t CBlockCipher::EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) {
  // Without a key, out is left untouched, yet the hook still hears the block.
  if (keyReady_) aes::EncryptEcb(schedule_, in, out, 1);
  const BlockHook hook = CurrentBlockHook();
  return hook != nullptr ? hook(16) : 0;
}

std::int32_t CBlockCipher::DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) {
  if (keyReady_) aes::DecryptEcb(schedule_, in, out, 1);
  const BlockHook hook = CurrentBlockHook();
  return hook != nullptr ? hook(16) : 0;
}

bool CBlockCipher::Process(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int mode, bool encrypt) {
  if (in == nullptr || out == nullptr || !keyReady_ || n == 0 || n % 16 != 0) return false;
  if (mode < kEcb || mode > kCtr) return false;
  if ((mode == kCbc || mode == kCfb || mode == kOfb) && !chainReady_) return false;
  if (mode == kCtr && !counterReady_) return false;

  std::uint8_t state[16];
  // Working on a copy leaves chain_ and counter_ unchanged, so every call starts from the same
  // stored value.
  std::memcpy(state, mode == kCtr ? counter_ : chain_, sizeof state);
  std::size_t blocks = n / 16;
  const BlockHook hook = CurrentBlockHook();
  if (hook == nullptr) {
    RunMode(schedule_, mode, encrypt, state, in, out, blocks);
  } else {
    // Example: 10000 blocks go as runs of 4096, 4096 and 1808, and after each run the hook hears
    // 16 once per block.
    while (blocks > 0) {
      const std::size_t run = std::min(blocks, kHookRunBlocks);
      RunMode(schedule_, mode, encrypt, state, in, out, run);
      for (std::size_t i = 0; i < run; ++i) hook(16);
      in += run * 16;
      out += run * 16;
      blocks -= run;
    }
  }
  SecureWipe(state, sizeof state);
  return true;
}

bool CBlockCipher::EncryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int mode) {
  return Process(in, out, n, mode, true);
}

bool CBlockCipher::DecryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int mode) {
  return Process(in, out, n, mode, false);
}

bool CBlockCipher::PadInto(std::uint8_t* in, std::size_t length, std::size_t capacity, std::uint8_t* out, int mode) {
  if (in == nullptr && length != 0) return false;
  // Example: L = 20 gives size 48 and count 4, written at offset 32; L = 32 gives size 48 and
  // count 16; L = 0 gives a single block of 16 with count 16.
  const std::size_t size = PaddedSize(length);
  const auto count = static_cast<std::uint8_t>(length % 16 != 0 ? length % 16 : 16);
  // When in has room for the padded size, the count byte goes into the caller's buffer and it is
  // encrypted from there, with no copy.
  if (in != nullptr && capacity >= size) {
    in[size - 16] = count;
    return EncryptBuffer(in, out, size, mode);
  }
  // Otherwise a zero-filled buffer is built; a null in with L = 0 reaches here and copies nothing.
  SecureBytes work;
  try {
    work.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (length != 0) std::memcpy(work.data(), in, length);
  work[size - 16] = count;
  return EncryptBuffer(work.data(), out, size, mode);
}

bool CBlockCipher::EncryptPadded(std::uint8_t* in, std::size_t length, std::size_t capacity, SecureBytes& out,
                                 std::size_t& outSize, int mode) {
  const std::size_t size = PaddedSize(length);
  try {
    out.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (const TotalSizeHook hook = CurrentTotalSizeHook()) hook(static_cast<std::int32_t>(size));
  if (!PadInto(in, length, capacity, out.data(), mode)) {
    out.clear();
    return false;
  }
  outSize = size;
  return true;
}

bool CBlockCipher::EncryptPaddedInto(std::uint8_t* in, std::size_t length, std::size_t capacity, std::uint8_t* out,
                                     std::size_t& outSize, int mode) {
  if (out == nullptr || !PadInto(in, length, capacity, out, mode)) return false;
  outSize = PaddedSize(length);
  return true;
}

bool CBlockCipher::FindPlainLength(const std::uint8_t* plain, std::size_t n, std::size_t& plainLength) const {
  // The first byte of the final block counts the bytes of the last data block
  // (1 ... 16); anything else cannot come from this cipher and would put the
  // length outside the buffer.
  const int count = static_cast<std::int8_t>(plain[n - 16]);
  // Example: n = 48 and count 4 give 48 + 4 - 32 = 20 plain bytes. The n + count < 32 test rejects
  // a lone block whose count is below 16, and the signed read makes bytes from 0x80 up negative,
  // so they fail as well.
  if (count < 1 || count > 16 || n + static_cast<std::size_t>(count) < 32) return false;
  plainLength = n + static_cast<std::size_t>(count) - 32;
  return true;
}

CBlockCipher::PaddedResult CBlockCipher::DecryptPaddedChecked(const std::uint8_t* in, std::size_t n, SecureBytes& out,
                                                              std::size_t& plainLength, int mode) {
  out.clear();
  if (in == nullptr) return PaddedResult::kRefused;
  try {
    // Decryption runs in the copy, leaving in untouched; any failure clears out again.
    out.assign(in, in + n);
  } catch (const std::bad_alloc&) {
    return PaddedResult::kNoMemory;
  }
  const PaddedResult result = DecryptPaddedInPlace(out.data(), n, plainLength, mode);
  if (result != PaddedResult::kOk) out.clear();
  return result;
}

CBlockCipher::PaddedResult CBlockCipher::DecryptPaddedInPlace(std::uint8_t* data, std::size_t n,
                                                              std::size_t& plainLength, int mode) {
  if (const TotalSizeHook hook = CurrentTotalSizeHook()) hook(static_cast<std::int32_t>(n));
  if (!DecryptBuffer(data, data, n, mode)) return PaddedResult::kRefused;
  if (!FindPlainLength(data, n, plainLength)) return PaddedResult::kBadCount;
  return PaddedResult::kOk;
}

bool CBlockCipher::DecryptPadded(const std::uint8_t* in, std::size_t n, SecureBytes& out, std::size_t& plainLength,
                                 int mode) {
  return DecryptPaddedChecked(in, n, out, plainLength, mode) == PaddedResult::kOk;
}

bool CBlockCipher::DecryptPaddedInto(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t& plainLength,
                                     int mode) {
  return DecryptBuffer(in, out, n, mode) && FindPlainLength(out, n, plainLength);
}

void CBlockCipher::SetChainingValue(const std::uint8_t* value) {
  // A null value keeps the old bytes but marks them unusable, so the chained modes are refused
  // until a value is set again.
  chainReady_ = value != nullptr;
  if (value != nullptr) std::memcpy(chain_, value, sizeof chain_);
}

void CBlockCipher::SetInitialCounter(const std::uint8_t* value) {
  counterReady_ = value != nullptr;
  if (value != nullptr) std::memcpy(counter_, value, sizeof counter_);
}

}  // namespace quillet
