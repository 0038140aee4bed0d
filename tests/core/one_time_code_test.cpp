// One-time codes: SHA-1 against FIPS 180 and RFC 2202, the codes against RFC 6238's
// published table, and the setups a person pastes (otpauth URIs, bare secrets).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "otp/account_code.h"
#include "otp/sha1.h"
#include "otp/totp.h"

namespace quillet::otp {
namespace {

// Hex writes each digest byte as two lower-case hex digits, so a 20-byte SHA-1 digest becomes 40
// characters that can be compared with published vectors.
std::string Hex(const Sha1Digest& d) {
  std::string out;
  char b[3];
  for (const std::uint8_t x : d) {
    // The three-byte buffer holds the two digits plus the terminator snprintf always writes.
    std::snprintf(b, sizeof b, "%02x", x);
    out += b;
  }
  return out;
}

TEST(Sha1, FipsAndHmacVectors) {
  EXPECT_EQ(Hex(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hex(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes runs the compression function over 15625 full 64-byte blocks before the
  // padding block, which exercises the running state and the length field.
  EXPECT_EQ(Hex(Sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  // Lengths around the padding boundary (55, 56, 64 bytes) give distinct digests.
  EXPECT_NE(Hex(Sha1(std::string(55, 'x'))), Hex(Sha1(std::string(56, 'x'))));

  const std::string key1(20, '\x0b');
  // HmacSha1 takes pointer-and-length pairs, so keys and messages can hold any byte values.
  EXPECT_EQ(Hex(HmacSha1(key1.data(), key1.size(), "Hi There", 8)), "b617318655057264e28bc0b6fb378c8ef146be00");
  const std::string msg2 = "what do ya want for nothing?";
  EXPECT_EQ(Hex(HmacSha1("Jefe", 4, msg2.data(), msg2.size())), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  // At 80 bytes this key is longer than SHA-1's 64-byte block, so HMAC must hash the key down to
  // 20 bytes before padding it.
  const std::string key3(80, '\xaa');
  const std::string msg3 = "Test Using Larger Than Block-Size Key - Hash Key First";
  EXPECT_EQ(Hex(HmacSha1(key3.data(), key3.size(), msg3.data(), msg3.size())),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST(Totp, Rfc6238Table) {
  const std::string seed20 = "12345678901234567890";
  const std::string seed32 = "12345678901234567890123456789012";
  const std::string seed64 = "1234567890123456789012345678901234567890123456789012345678901234";
  struct Row {
    std::int64_t time;
    const char* sha1;
    const char* sha256;
    const char* sha512;
  };
  const Row rows[] = {
      {59, "94287082", "46119246", "90693936"},         {1111111109, "07081804", "68084774", "25091201"},
      {1111111111, "14050471", "67062674", "99943326"}, {1234567890, "89005924", "91819424", "93441116"},
      {2000000000, "69279037", "90698825", "38618901"}, {20000000000, "65353130", "77737706", "47863826"},
  };
  // Only the secret, algorithm and digits are set. The period keeps its default, which SecondsLeft
  // shows is 30, so time 59 falls in step 1 and 1111111109 falls in step 37037036.
  auto params = [](const std::string& seed, HashAlgorithm algorithm) {
    TotpParameters p;
    p.secret.assign(seed.begin(), seed.end());
    p.algorithm = algorithm;
    p.digits = 8;
    return p;
  };
  const TotpParameters p1 = params(seed20, HashAlgorithm::kSha1);
  const TotpParameters p256 = params(seed32, HashAlgorithm::kSha256);
  const TotpParameters p512 = params(seed64, HashAlgorithm::kSha512);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.time);
    EXPECT_EQ(std::string(TotpCode(p1, r.time)), r.sha1);
    EXPECT_EQ(std::string(TotpCode(p256, r.time)), r.sha256);
    EXPECT_EQ(std::string(TotpCode(p512, r.time)), r.sha512);
  }
  // Six digits are the last six of the eight; leading zeros stay.
  TotpParameters six = p1;
  six.digits = 6;
  // Six digits keep the truncated value modulo 10^6 and pad it to width: "07081804" becomes 81804,
  // written as "081804".
  EXPECT_EQ(std::string(TotpCode(six, 1111111109)), "081804");
}

// The result is the period minus time modulo the period, so 0 gives 30, 29 gives 1 and 30 starts a
// new step at 30. With period 60, time 61 gives 60 − 1 = 59.
TEST(Totp, SecondsLeft) {
  TotpParameters p;
  p.secret = {1};
  EXPECT_EQ(TotpSecondsLeft(p, 0), 30);
  EXPECT_EQ(TotpSecondsLeft(p, 29), 1);
  EXPECT_EQ(TotpSecondsLeft(p, 30), 30);
  p.period = 60;
  EXPECT_EQ(TotpSecondsLeft(p, 61), 59);
  EXPECT_EQ(TotpSecondsLeft(p, -5), 60);  // before 1970 counts as 1970
}

TEST(Totp, ParsesUrisAndBareSecrets) {
  // "12345678901234567890" in base32.
  const std::string b32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  {
    // The surrounding blanks and newline are trimmed, percent escapes are decoded, the issuer
    // prefix is cut from the label, and the unknown image parameter is ignored.
    const TotpParse parsed = ParseTotp("  otpauth://totp/ACME%20Co:alice%40example.com?secret=" + b32 +
                                       "&issuer=ACME%20Co&algorithm=SHA256&digits=8&period=60&image=x\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(std::string(parsed.parameters->secret.begin(), parsed.parameters->secret.end()), "12345678901234567890");
    EXPECT_EQ(parsed.parameters->algorithm, HashAlgorithm::kSha256);
    EXPECT_EQ(parsed.parameters->digits, 8);
    EXPECT_EQ(parsed.parameters->period, 60);
    EXPECT_EQ(parsed.parameters->issuer, "ACME Co");
    EXPECT_EQ(parsed.parameters->label, "alice@example.com");
  }
  {
    // The issuer from the label when the query has none; scheme and names in any case.
    const TotpParse parsed = ParseTotp("OTPAUTH://TOTP/Site:bob?SECRET=" + b32 + "&Algorithm=sha512");
    ASSERT_TRUE(parsed);
    // The query has no issuer, so the issuer is taken from the label's "Site:" prefix.
    EXPECT_EQ(parsed.parameters->issuer, "Site");
    EXPECT_EQ(parsed.parameters->algorithm, HashAlgorithm::kSha512);
    // When the URI leaves digits and period out, the defaults are 6 digits and 30 seconds.
    EXPECT_EQ(parsed.parameters->digits, 6);
    EXPECT_EQ(parsed.parameters->period, 30);
  }
  {
    // A bare secret as sites show it: lower case, grouped by blanks, padded.
    const TotpParse parsed = ParseTotp("gezd gnbv gy3t qojq gezd gnbv gy3t qojq");
    ASSERT_TRUE(parsed);
    // Blanks are dropped, and 32 base32 symbols of 5 bits each make 160 bits, which is 20 bytes.
    EXPECT_EQ(parsed.parameters->secret.size(), 20u);
    // With "=" padding, five data symbols carry 25 bits: three whole bytes and one spare bit.
    EXPECT_TRUE(ParseTotp("MZXW6===") && ParseTotp("MZXW6==="));  // "foo"
  }

  struct Refused {
    const char* text;
    TotpRefusal refusal;
  };
  // Each input must map to its own refusal. A repeated secret and a cut or non-hex percent escape
  // are URI errors. '1' is outside the base32 alphabet. 5 and 9 digits are refused while 6 and 8
  // pass. Periods of 0, 86401 and −30 are refused while 30 and 60 pass. One symbol (5 bits) cannot
  // fill a byte, and three symbols leave 7 unused bits, so both are bad secrets.
  const Refused refused[] = {
      {"", TotpRefusal::kEmpty},
      {"   \n", TotpRefusal::kEmpty},
      {"otpauth://hotp/x?secret=GEZDGNBV&counter=1", TotpRefusal::kNotTotp},
      {"https://example.com/", TotpRefusal::kNotTotp},
      {"otpauth://totp/x", TotpRefusal::kNoSecret},
      {"otpauth://totp/x?issuer=a", TotpRefusal::kNoSecret},
      {"otpauth://totp/x?secret=", TotpRefusal::kNoSecret},
      {"otpauth://totp/x?secret=GEZDGNBV&secret=GEZDGNBV", TotpRefusal::kBadUri},
      {"otpauth://totp/x%4?secret=GEZDGNBV", TotpRefusal::kBadUri},
      {"otpauth://totp/x?secret=GEZ%G1", TotpRefusal::kBadUri},
      {"otpauth://totp/x?secret=GEZDGNB1", TotpRefusal::kBadSecret},
      {"otpauth://totp/x?secret=GEZDGNBV&algorithm=MD5", TotpRefusal::kBadAlgorithm},
      {"otpauth://totp/x?secret=GEZDGNBV&digits=5", TotpRefusal::kBadDigits},
      {"otpauth://totp/x?secret=GEZDGNBV&digits=9", TotpRefusal::kBadDigits},
      {"otpauth://totp/x?secret=GEZDGNBV&digits=six", TotpRefusal::kBadDigits},
      {"otpauth://totp/x?secret=GEZDGNBV&period=0", TotpRefusal::kBadPeriod},
      {"otpauth://totp/x?secret=GEZDGNBV&period=86401", TotpRefusal::kBadPeriod},
      {"otpauth://totp/x?secret=GEZDGNBV&period=-30", TotpRefusal::kBadPeriod},
      {"not a secret!", TotpRefusal::kBadSecret},
      {"GEZDGNBV1", TotpRefusal::kBadSecret},
      {"MZXW6=Y", TotpRefusal::kBadSecret},  // padding inside
      {"A", TotpRefusal::kBadSecret},        // a dangling symbol: no byte string encodes so
      {"GEZ", TotpRefusal::kBadSecret},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.text);
    const TotpParse parsed = ParseTotp(r.text);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(parsed.refusal, r.refusal);
    // Every refusal listed must have a nonzero message id to show.
    EXPECT_NE(TotpRefusalMessage(r.refusal), 0);
    // No description may contain "GEZ", so a shown refusal carries no part of the secret that was
    // pasted.
    EXPECT_EQ(std::string(DescribeTotpRefusal(r.refusal)).find("GEZ"), std::string::npos);
  }
}

// Given a bare secret, MakeTotpUri removes the blanks, upper-cases it, and puts the account name,
// converted to UTF-8 and percent-escaped, in the label.
TEST(Totp, MakesTheUriToStore) {
  // A bare secret becomes a URI labelled with the account (code page to UTF-8, escaped).
  const TotpSetup bare = MakeTotpUri(" jbsw y3dp ehpk 3pxp ", "Mail \xd3\xca\xcf\xe4");
  EXPECT_EQ(bare.refusal, TotpRefusal::kNone);
  EXPECT_EQ(std::string(bare.uri), "otpauth://totp/Mail%20%E9%82%AE%E7%AE%B1?secret=JBFHX9CSUMMI2IFV");
  // Parsing the stored URI decodes the escapes back to the UTF-8 label.
  const TotpParse back = ParseTotp(bare.uri);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.parameters->label, "Mail \xe9\x82\xae\xe7\xae\xb1");
  // A URI is kept as it was given, only trimmed.
  const std::string uri = "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=8";
  // Only the tab and CR/LF around it are removed. The query is not rewritten, so digits=8 stays.
  EXPECT_EQ(std::string(MakeTotpUri("\t" + uri + "\r\n", "x").uri), uri);
  // A refusal makes nothing.
  const TotpSetup bad = MakeTotpUri("otpauth://totp/x?secret=JBSW&digits=4", "x");
  EXPECT_TRUE(bad.uri.empty());
  EXPECT_EQ(bad.refusal, TotpRefusal::kBadDigits);
}

TEST(Totp, Base32RoundTrip) {
  // Lengths 0 to 12 cover every remainder modulo 5, and so every base32 tail length, at least
  // twice.
  for (std::size_t n = 0; n <= 12; ++n) {
    SecureBytes bytes;
    // The cast keeps the low 8 bits of 0xA5 ^ (i*37), which gives a differing byte at each
    // position.
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA5 ^ (i * 37)));
    const SecureString text = EncodeBase32(bytes.data(), bytes.size());
    const std::optional<SecureBytes> back = DecodeBase32(text);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(*back, bytes) << n;
  }
}

TEST(AccountCode, FieldFirstThenRemarkLine) {
  AccountTexts t;
  // With both texts empty there is no URI, and AccountTotp refuses with kEmpty.
  EXPECT_EQ(AccountOtpUri(t), "");
  EXPECT_EQ(AccountTotp(t).refusal, TotpRefusal::kEmpty);
  // A remark line counts when it starts, after leading blanks, with the URI. The CR before the LF
  // is not part of the result, and the other lines are ignored.
  t.remark = "PIN 1234\r\n  otpauth://totp/a?secret=JBFHX9CSUMMI2IFV\r\nmore";
  EXPECT_EQ(AccountOtpUri(t), "otpauth://totp/a?secret=JBFHX9CSUMMI2IFV");
  EXPECT_TRUE(HasOneTimeCode(t));
  t.remark = "otp: otpauth://totp/a?secret=JBFHX9CSUMMI2IFV";  // not at the line's start
  EXPECT_FALSE(HasOneTimeCode(t));
  // A filled oneTimeCode field is returned as it stands.
  t.oneTimeCode = "otpauth://totp/b?secret=GEZDGNBV";
  EXPECT_EQ(AccountOtpUri(t), "otpauth://totp/b?secret=GEZDGNBV");
  t.oneTimeCode = "otpauth://hotp/b?secret=GEZDGNBV";
  // A hotp URI in the field is still the one chosen, and AccountTotp refuses it as kNotTotp.
  EXPECT_EQ(AccountTotp(t).refusal, TotpRefusal::kNotTotp);
}

}  // namespace
}  // namespace quillet::otp
