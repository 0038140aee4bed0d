// The portable back end: one block at a time through 32-bit round tables.
// The state is four little-endian column words; round keys are read straight
// from the schedule, never copied.

#include <cstring>

#include "cipher/aes_backend.h"
#include "cipher/aes_tables.h"
#include "secure/wipe.h"

namespace quillet::aes::detail {

namespace {

using Block = std::uint8_t[kBlockSize];

// Provides the portable table of AES operations. EncryptBlock and DecryptBlock keep the state as
// four 32-bit column words: byte n of a word is row n. Each inner round combines its steps through
// the 32-bit round tables, and the last round goes through the plain S-boxes. Decryption reads the
// `dec` schedule that ExpandKey lays out for the equivalent inverse cipher. Every mode processes
// one block at a time through these two functions and updates the caller's 16-byte chain or
// counter in place. kPortableOps at the end publishes the functions to the dispatcher.
inline std::uint32_t Load32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

inline void Store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Byte n of the word, n = 0 being least significant; for w = 0x44332211, B(w, 2) is 0x33.
inline std::uint8_t B(std::uint32_t w, int n) { return static_cast<std::uint8_t>(w >> (8 * n)); }

// Encrypts one block; in and out may be the same.
void EncryptBlock(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out) {
  const auto& te = kRoundTables.enc;
  const auto& sbox = kSBoxes.forward;
  const int nr = ks.rounds;
  // Round 0 is only the whitening XOR with round key 0.
  std::uint32_t s0 = Load32(in) ^ Load32(ks.enc[0]);
  std::uint32_t s1 = Load32(in + 4) ^ Load32(ks.enc[0] + 4);
  std::uint32_t s2 = Load32(in + 8) ^ Load32(ks.enc[0] + 8);
  std::uint32_t s3 = Load32(in + 12) ^ Load32(ks.enc[0] + 12);
  // Inner rounds 1 .. nr-1: for AES-128, nr = 10 gives 9 table rounds here and the last round
  // below.
  for (int r = 1; r < nr; ++r) {
    const std::uint8_t* k = ks.enc[r];
    // Row j of output column c comes from input column c + j (ShiftRows).
    const std::uint32_t t0 = te[0][B(s0, 0)] ^ te[1][B(s1, 1)] ^ te[2][B(s2, 2)] ^ te[3][B(s3, 3)] ^ Load32(k);
    const std::uint32_t t1 = te[0][B(s1, 0)] ^ te[1][B(s2, 1)] ^ te[2][B(s3, 2)] ^ te[3][B(s0, 3)] ^ Load32(k + 4);
    const std::uint32_t t2 = te[0][B(s2, 0)] ^ te[1][B(s3, 1)] ^ te[2][B(s0, 2)] ^ te[3][B(s1, 3)] ^ Load32(k + 8);
    const std::uint32_t t3 = te[0][B(s3, 0)] ^ te[1][B(s0, 1)] ^ te[2][B(s1, 2)] ^ te[3][B(s2, 3)] ^ Load32(k + 12);
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  // The last round has no MixColumns, so each byte passes through the S-box alone. For c = 3 and
  // row = 2, the byte comes from s[1].
  const std::uint8_t* k = ks.enc[nr];
  const std::uint32_t s[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      out[4 * c + row] = sbox[B(s[(c + row) & 3], row)] ^ k[4 * c + row];
    }
  }
}

// Decrypts one block with the equivalent inverse cipher; in and out may be the same.
void DecryptBlock(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out) {
  const auto& td = kRoundTables.dec;
  const auto& inv = kSBoxes.inverse;
  const int nr = ks.rounds;
  // dec[0] is enc[nr], so decryption starts with the last encryption key.
  std::uint32_t s0 = Load32(in) ^ Load32(ks.dec[0]);
  std::uint32_t s1 = Load32(in + 4) ^ Load32(ks.dec[0] + 4);
  std::uint32_t s2 = Load32(in + 8) ^ Load32(ks.dec[0] + 8);
  std::uint32_t s3 = Load32(in + 12) ^ Load32(ks.dec[0] + 12);
  for (int r = 1; r < nr; ++r) {
    const std::uint8_t* k = ks.dec[r];
    // Row j of output column c comes from input column c - j (InvShiftRows).
    const std::uint32_t t0 = td[0][B(s0, 0)] ^ td[1][B(s3, 1)] ^ td[2][B(s2, 2)] ^ td[3][B(s1, 3)] ^ Load32(k);
    const std::uint32_t t1 = td[0][B(s1, 0)] ^ td[1][B(s0, 1)] ^ td[2][B(s3, 2)] ^ td[3][B(s2, 3)] ^ Load32(k + 4);
    const std::uint32_t t2 = td[0][B(s2, 0)] ^ td[1][B(s1, 1)] ^ td[2][B(s0, 2)] ^ td[3][B(s3, 3)] ^ Load32(k + 8);
    const std::uint32_t t3 = td[0][B(s3, 0)] ^ td[1][B(s2, 1)] ^ td[2][B(s1, 2)] ^ td[3][B(s0, 3)] ^ Load32(k + 12);
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const std::uint8_t* k = ks.dec[nr];
  const std::uint32_t s[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      // The & 3 wraps the negative difference: for c = 0 and row = 1, (0 - 1) & 3 is 3, so the
      // byte comes from s[3].
      out[4 * c + row] = inv[B(s[(c - row) & 3], row)] ^ k[4 * c + row];
    }
  }
}

// out may be a or b, since each byte is read before it is written.
inline void Xor16(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b) {
  for (std::size_t i = 0; i < kBlockSize; ++i) out[i] = a[i] ^ b[i];
}

void EncryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  for (std::size_t i = 0; i < blocks; ++i) EncryptBlock(ks, in + 16 * i, out + 16 * i);
}

void DecryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  for (std::size_t i = 0; i < blocks; ++i) DecryptBlock(ks, in + 16 * i, out + 16 * i);
}

void EncryptCbc(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  for (std::size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    // chain becomes plaintext XOR previous ciphertext and is encrypted in place, so after the
    // block it holds the ciphertext a following call chains from.
    Xor16(chain, chain, in);
    EncryptBlock(ks, chain, chain);
    std::memcpy(out, chain, kBlockSize);
  }
}

void DecryptCbc(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  Block cipher;
  for (std::size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    std::memcpy(cipher, in, kBlockSize);  // out may overwrite in
    DecryptBlock(ks, in, out);
    Xor16(out, out, chain);
    // Taken from the saved copy, because the write to out may already have overwritten in.
    std::memcpy(chain, cipher, kBlockSize);
  }
}

void EncryptCfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  for (std::size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    // The previous ciphertext in chain is encrypted, then XORed with the plaintext, and the result
    // is both this output and the next chain.
    EncryptBlock(ks, chain, chain);
    Xor16(chain, chain, in);
    std::memcpy(out, chain, kBlockSize);
  }
}

void DecryptCfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  Block cipher;
  for (std::size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    // The ciphertext is saved first because out may be the same buffer as in.
    std::memcpy(cipher, in, kBlockSize);
    EncryptBlock(ks, chain, chain);
    Xor16(out, chain, cipher);
    std::memcpy(chain, cipher, kBlockSize);
  }
}

void CryptOfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks) {
  for (std::size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    // chain holds the key stream, encrypted again for each block whatever the data, so encryption
    // and decryption are the same.
    EncryptBlock(ks, chain, chain);
    Xor16(out, chain, in);
  }
}

void CryptCtr(const KeySchedule& ks, std::uint8_t* counter, const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks) {
  Block pad;
  for (std::size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    // The counter bytes, not a copy, are encrypted. After the loop below, counter FF FF 00 …
    // becomes 00 00 01 ….
    EncryptBlock(ks, counter, pad);
    Xor16(out, pad, in);
    // Increment the little-endian 128-bit counter; all 0xFF wraps to zero.
    for (std::size_t b = 0; b < kBlockSize && ++counter[b] == 0; ++b) {
    }
  }
  SecureWipe(pad, sizeof pad);  // key stream
}

// The streams run one after another with no interleaving, each through the portable EncryptCbc
// above, so each result equals EncryptCbc on that stream alone.
void EncryptCbcMany(const KeySchedule& ks, CbcStream* streams, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    detail::EncryptCbc(ks, streams[i].chain, streams[i].in, streams[i].out, streams[i].blocks);
  }
}

}  // namespace

// The entries must follow the field order of BackendOps: the name, then ECB, CBC, CFB, OFB, CTR
// and the many-stream CBC.
const BackendOps kPortableOps = {
    "portable", EncryptEcb, DecryptEcb, EncryptCbc, DecryptCbc,
    EncryptCfb, DecryptCfb, CryptOfb,   CryptCtr,   EncryptCbcMany,
};

}  // namespace quillet::aes::detail
