// Key expansion for AES-128/192/256, shared by both back ends.

#include <cstring>

#include "cipher/aes.h"
#include "cipher/aes_tables.h"
#include "secure/wipe.h"

namespace quillet::aes {

namespace {

// InvMixColumns of one 4-byte column, in place.
void InvMixColumn(std::uint8_t* col) {
  using detail::GfMul;
  const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
  col[0] = GfMul(a0, 14) ^ GfMul(a1, 11) ^ GfMul(a2, 13) ^ GfMul(a3, 9);
  col[1] = GfMul(a0, 9) ^ GfMul(a1, 14) ^ GfMul(a2, 11) ^ GfMul(a3, 13);
  col[2] = GfMul(a0, 13) ^ GfMul(a1, 9) ^ GfMul(a2, 14) ^ GfMul(a3, 11);
  col[3] = GfMul(a0, 11) ^ GfMul(a1, 13) ^ GfMul(a2, 9) ^ GfMul(a3, 14);
}

}  // namespace

void KeySchedule::Wipe() noexcept {
  SecureWipe(enc, sizeof enc);
  SecureWipe(dec, sizeof dec);
  rounds = 0;
}

bool ExpandKey(const std::uint8_t* key, std::size_t length, KeySchedule& out) {
  if (key == nullptr || (length != 16 && length != 24 && length != 32)) return false;
  const int nk = static_cast<int>(length / 4);  // key length in 4-byte words
  const int nr = nk + 6;
  const int total_words = 4 * (nr + 1);

  out.Wipe();
  out.rounds = nr;
  // Word i of the expanded key lives in round key i / 4, column i % 4.
  auto word = [&out](int i) { return &out.enc[i / 4][(i % 4) * 4]; };

  std::memcpy(out.enc, key, length);
  std::uint8_t rcon = 1;
  std::uint8_t t[4];
  const auto& sbox = detail::kSBoxes.forward;
  for (int i = nk; i < total_words; ++i) {
    std::memcpy(t, word(i - 1), 4);
    if (i % nk == 0) {
      const std::uint8_t first = t[0];
      t[0] = static_cast<std::uint8_t>(sbox[t[1]] ^ rcon);
      t[1] = sbox[t[2]];
      t[2] = sbox[t[3]];
      t[3] = sbox[first];
      rcon = detail::Xtime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      for (auto& b : t) b = sbox[b];
    }
    const std::uint8_t* back = word(i - nk);
    std::uint8_t* w = word(i);
    for (int j = 0; j < 4; ++j) w[j] = back[j] ^ t[j];
  }
  SecureWipe(t, sizeof t);

  // Equivalent inverse cipher: the round keys in reverse order, the inner ones
  // passed through InvMixColumns.
  for (int r = 0; r <= nr; ++r) {
    std::memcpy(out.dec[r], out.enc[nr - r], kBlockSize);
    if (r != 0 && r != nr) {
      for (int c = 0; c < 4; ++c) InvMixColumn(&out.dec[r][4 * c]);
    }
  }
  return true;
}

}  // namespace quillet::aes
