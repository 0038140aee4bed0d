#pragma once
// The built-in cipher object: AES with a key derived from a key text, five block
// modes, and the padded buffer operations whose final block records the length of
// the plain data.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cipher/aes.h"
#include "secure/wipe.h"

namespace quillet {

class CBlockCipher {
 public:
  enum Mode : int { kEcb = 0, kCbc = 1, kCfb = 2, kOfb = 3, kCtr = 4 };

  CBlockCipher();
  CBlockCipher(const CBlockCipher&) = delete;
  CBlockCipher& operator=(const CBlockCipher&) = delete;
  virtual ~CBlockCipher();

  // Derives a 32-byte key from the key text (which ends at its first zero byte, if
  // any) and expands it for AES-256.
  void SetKeyFromText(std::string_view keyText);
  // Expands a key of 16, 24 or 32 bytes; any other length or a null key changes nothing.
  void ExpandKey(const std::uint8_t* key, std::size_t length);

  // One block; afterwards the block hook hears 16 and its answer is returned (0 without a hook).
  std::int32_t EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]);
  std::int32_t DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]);

  // n bytes, a whole number of blocks, in one of the modes. False, with the output
  // untouched, when a buffer is missing, no key is set, n is 0 or not a multiple of
  // 16, the mode needs a chaining value or counter that is not set, or the mode is
  // unknown. Input and output may be the same buffer. Every call starts from the
  // stored chaining value or initial counter.
  bool EncryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int mode);
  bool DecryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int mode);

  // Padded size of L plain bytes: 16 x ceil(L / 16) + 16.
  static constexpr std::size_t PaddedSize(std::size_t length) { return (length + 15) / 16 * 16 + 16; }

  // Pads L bytes and encrypts them into a new buffer of PaddedSize(L) bytes. When the
  // capacity of `in` is at least that size, `in` itself is the work buffer and the
  // count byte is written into it at PaddedSize(L) - 16.
  bool EncryptPadded(std::uint8_t* in, std::size_t length, std::size_t capacity, SecureBytes& out, std::size_t& outSize,
                     int mode);
  // The same into the caller's output buffer, which holds PaddedSize(L) bytes.
  bool EncryptPaddedInto(std::uint8_t* in, std::size_t length, std::size_t capacity, std::uint8_t* out,
                         std::size_t& outSize, int mode);
  // Decrypts n bytes into a new buffer of n bytes and finds the plain length from the
  // count byte; a count byte outside 1 ... 16 (a wrong key or damaged data) fails.
  bool DecryptPadded(const std::uint8_t* in, std::size_t n, SecureBytes& out, std::size_t& plainLength, int mode);
  // The same into the caller's buffer of n bytes.
  bool DecryptPaddedInto(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t& plainLength, int mode);

  // Why a padded decryption failed, for callers that report the two cases apart.
  enum class PaddedResult { kOk, kRefused, kBadCount, kNoMemory };
  PaddedResult DecryptPaddedChecked(const std::uint8_t* in, std::size_t n, SecureBytes& out, std::size_t& plainLength,
                                    int mode);
  // The same over the caller's buffer, which ends up holding the plain bytes.
  PaddedResult DecryptPaddedInPlace(std::uint8_t* data, std::size_t n, std::size_t& plainLength, int mode);

  bool KeyReady() const { return keyReady_; }
  int KeyLength() const { return keyLength_; }
  int Rounds() const { return schedule_.rounds; }
  // Replaces the chaining value or the initial counter; null marks it as not set.
  void SetChainingValue(const std::uint8_t* value);
  void SetInitialCounter(const std::uint8_t* value);

  // The expanded key and the chaining value, for callers that drive the AES layer
  // themselves (the file tool runs several CBC chains at once). Meaningful while
  // KeyReady().
  const aes::KeySchedule& Schedule() const { return schedule_; }
  const std::uint8_t* ChainingValue() const { return chain_; }

 private:
  bool Process(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int mode, bool encrypt);
  bool PadInto(std::uint8_t* in, std::size_t length, std::size_t capacity, std::uint8_t* out, int mode);
  bool FindPlainLength(const std::uint8_t* plain, std::size_t n, std::size_t& plainLength) const;

  bool keyReady_ = false;
  aes::KeySchedule schedule_;
  int keyLength_ = 0;
  bool chainReady_ = true;
  std::uint8_t chain_[16];
  bool counterReady_ = true;
  std::uint8_t counter_[16];
};

}  // namespace quillet
