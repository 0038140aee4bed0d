// The second database format: what it keeps, what it refuses, and that the first
// format is left as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/database_format.h"
#include "database/password_database.h"
#include "database/vault_file.h"
#include "database/vault_records.h"
#include "database_test_support.h"
#include "test_support.h"

namespace quillet::test {
namespace {

constexpr const char* kKey = "correct horse";

// A database in the second format at the cheapest cost files may have.
std::unique_ptr<PswDatabase> NewFormat2(const std::string& path, const std::string& key = kKey) {
  // SetNewKeyCost has to come before Create so the new file is keyed at that cost; kKdfFloor is
  // the lowest cost accepted, as the checks in KeyCostIsKeptAndChanged show.
  auto db = std::make_unique<PswDatabase>();
  db->SetNewKeyCost(vault::kKdfFloor);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
  // failed Create is reported and the pointer is returned anyway.
  EXPECT_EQ(db->Create(path, SecureString(key), DatabaseFormat::kFormat2), database_message::kNone);
  return db;
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(Format2, KeepsLongTextsIdsAndTimesAcrossSaves) {
  TempDir dir;
  const std::string path = dir.File("v.psw");
  auto db = NewFormat2(path);
  EXPECT_EQ(db->Format(), DatabaseFormat::kFormat2);
  // A 256-byte name, the category cap of the second format; 257 bytes is refused further down.
  const CategoryRecord* mail = db->AddCategory(Repeat('m', 256)).record;
  // Texts at the second format's caps, and GB18030 bytes ("密码").
  db->AddAccount(*mail,
                 Texts(Repeat('n', 256), Repeat('u', 256), Repeat('p', 1024), Repeat('h', 8192), Repeat('r', 65536)));
  db->AddAccount(*mail, Texts("\xc3\xdc\xc2\xeb", "", "40-character generated password 0123456789"));
  // The stamp is copied now so it can be compared with what the reopened file gives back.
  const RecordStamp stamp = db->Categories().front().accounts.front().stamp;
  EXPECT_TRUE(stamp.HasId());
  EXPECT_GT(stamp.created, 0);

  // Reopen opens a second database from the same file; db stays open beside it.
  auto again = Reopen(path, kKey);
  EXPECT_EQ(again->Format(), DatabaseFormat::kFormat2);
  EXPECT_EQ(Contents(*again), Contents(*db));
  const AccountRecord& first = again->Categories().front().accounts.front();
  EXPECT_EQ(first.stamp.id, stamp.id);
  EXPECT_EQ(first.stamp.created, stamp.created);
  // The database's own id is saved in the file too.
  EXPECT_EQ(again->Info().id, db->Info().id);

  // An edit changes the change time alone; the id stays.
  again->EditAccount(again->Categories().front(), first, Texts("edited"));
  auto third = Reopen(path, kKey);
  const AccountRecord& edited = third->Categories().front().accounts.front();
  EXPECT_EQ(edited.stamp.id, stamp.id);
  EXPECT_EQ(edited.stamp.created, stamp.created);
  // GE rather than GT: the edit may fall within the same clock tick as the creation.
  EXPECT_GE(edited.stamp.changed, stamp.changed);
  EXPECT_EQ(Str(edited.name), "edited");

  // Over the caps is refused as for the first format's limits.
  EXPECT_THROW(third->AddCategory(Repeat('x', 257)), TextRefused);
  EXPECT_THROW(third->AddAccount(third->Categories().front(), Texts("a", "", Repeat('p', 1025))), TextRefused);
}

TEST(Format2, TheFirstFormatKeepsItsLimitsAndItsBytes) {
  TempDir dir;
  const std::string path = dir.File("old.psw");
  PswDatabase db;
  ASSERT_EQ(db.Create(path, SecureString(kKey)), database_message::kNone);
  const CategoryRecord* c = db.AddCategory("c").record;
  // 33 bytes is one over the first format's 32-byte name limit; the 32-byte password on the next
  // line is accepted.
  EXPECT_THROW(db.AddAccount(*c, Texts(Repeat('n', 33))), TextRefused);
  db.AddAccount(*c, Texts("a", "u", Repeat('p', 32)));
  // FormatOfFile tells the format from the file alone, without a password.
  EXPECT_EQ(FormatOfFile(path), DatabaseFormat::kFormat1);
  auto again = Reopen(path, kKey);
  EXPECT_EQ(again->Format(), DatabaseFormat::kFormat1);
  EXPECT_EQ(Contents(*again), Contents(db));
  // A wrong password still gives the first format's own message.
  PswDatabase wrong;
  EXPECT_EQ(wrong.Open(path, SecureString("other")), database_message::kBadData);
}

TEST(Format2, UpgradeAndDowngradeRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("round.psw");
  PswDatabase db;
  db.SetNewKeyCost(vault::kKdfFloor);
  ASSERT_EQ(db.Create(path, SecureString(kKey)), database_message::kNone);
  const CategoryRecord* c = db.AddCategory("\xd3\xca\xcf\xe4").record;
  db.AddAccount(*c, Texts("a", "u", "p", "https://example.org", "line\r\nline"));
  db.AddAccount(*c, Texts("b"));
  // Kept to compare the contents after the upgrade and again after the downgrade.
  const std::string before = Contents(db);

  ASSERT_EQ(db.ChangeFormat(DatabaseFormat::kFormat2), database_message::kNone);
  EXPECT_EQ(FormatOfFile(path), DatabaseFormat::kFormat2);
  auto upgraded = Reopen(path, kKey);
  EXPECT_EQ(upgraded->Format(), DatabaseFormat::kFormat2);
  EXPECT_EQ(Contents(*upgraded), before);

  // A text over the first format's limits keeps the database from going back.
  upgraded->AddAccount(upgraded->Categories().front(), Texts("long", "", Repeat('p', 40)));
  // RecordsOver lists each record and field over the given limits; here only the new account's
  // password.
  const auto over = upgraded->RecordsOver(kFormat1Limits);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(Str(over[0].account->name), "long");
  EXPECT_EQ(over[0].field, RecordField::kPassword);
  // The downgrade is refused with invalid_argument and the file stays in the second format.
  EXPECT_THROW(upgraded->ChangeFormat(DatabaseFormat::kFormat1), std::invalid_argument);
  EXPECT_EQ(FormatOfFile(path), DatabaseFormat::kFormat2);

  // Deleting that account, the last one added, removes the only record over the limits, so the
  // downgrade then goes through.
  upgraded->DeleteAccount(upgraded->Categories().front(), upgraded->Categories().front().accounts.back());
  ASSERT_EQ(upgraded->ChangeFormat(DatabaseFormat::kFormat1), database_message::kNone);
  auto downgraded = Reopen(path, kKey);
  EXPECT_EQ(downgraded->Format(), DatabaseFormat::kFormat1);
  EXPECT_EQ(Contents(*downgraded), before);
}

TEST(Format2, KeyCostIsKeptAndChanged) {
  TempDir dir;
  const std::string path = dir.File("cost.psw");
  auto db = NewFormat2(path);
  EXPECT_EQ(db->KeyCost(), vault::kKdfFloor);
  // 1024 KiB more memory than the floor, with 3 passes.
  const vault::KdfParams more{vault::kKdfFloor.memoryKiB + 1024, 3};
  ASSERT_EQ(db->ChangeKeyCost(more), database_message::kNone);
  auto again = Reopen(path, kKey);
  EXPECT_EQ(again->KeyCost(), more);
  // 1 KiB below the floor's memory is refused, and so is a cost of 1 pass.
  EXPECT_THROW(again->ChangeKeyCost({vault::kKdfFloor.memoryKiB - 1, 3}), std::invalid_argument);
  EXPECT_THROW(again->ChangeKeyCost({vault::kKdfFloor.memoryKiB, 1}), std::invalid_argument);
  // A new password keeps the cost.
  ASSERT_EQ(again->ChangePassword(SecureString("new one")), database_message::kNone);
  EXPECT_EQ(Reopen(path, "new one")->KeyCost(), more);
}

// Unknown even fields and entries of a later version are kept; unknown odd ones refuse the body.
TEST(Format2, LaterVersionsFieldsAreKeptOrRefused) {
  TempDir dir;
  const std::string path = dir.File("later.psw");
  auto db = NewFormat2(path);
  db->AddAccount(*db->AddCategory("c").record, Texts("a", "u", "p"));
  vault::DatabaseInfo info;
  CategoryList lists;
  {
    const std::string file = ReadFile(path);
    // DecryptBytes fills key from the password and the file; EncryptBody reuses it, so the
    // rewritten file opens with the same password.
    vault::DerivedKey key;
    ASSERT_EQ(
        vault::DecryptBytes(kKey, reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), key, info, lists),
        vault::kFileOk);
    // An extra field (tag 40) on the account, an extra entry (tag 8) for the database.
    lists.front().accounts.front().kept.assign(std::string("\x28\x03otp", 5));
    info.kept.assign(std::string("\x08\x02\x02\x00", 4));
    std::vector<std::uint8_t> out;
    ASSERT_EQ(vault::EncryptBody(key, info, lists, vault::kDefaultChunkBytes, out), vault::kFileOk);
    WriteFile(path, std::string(out.begin(), out.end()));
  }
  auto later = Reopen(path, kKey);
  // Adding a category makes this version save the file; the kept bytes must come through that save
  // unchanged.
  later->AddCategory("d");  // saved by this version
  auto again = Reopen(path, kKey);
  EXPECT_EQ(Str(again->Categories().front().accounts.front().kept), std::string("\x28\x03otp", 5));
  EXPECT_EQ(Str(again->Info().kept), std::string("\x08\x02\x02\x00", 4));

  // Bodies that break the encoding.
  psw_image::ImageBuffer body;
  // Encodes the records without encryption, giving a plain body to damage in the cases below.
  ASSERT_EQ(vault::EncodeRecords(info, lists, body), vault::kOk);
  const std::string good(reinterpret_cast<const char*>(body.data()), body.length());
  // Each decode gets a fresh info and list, so no case sees data from the one before.
  const auto decode = [](const std::string& bytes) {
    vault::DatabaseInfo i;
    CategoryList l;
    return vault::DecodeRecords(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), i, l);
  };
  EXPECT_EQ(decode(good), vault::kOk);
  const struct {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"empty", ""},
      {"an unknown odd entry", good + std::string("\x09\x00", 2)},
      {"an entry past the end", good + std::string("\x04\x05", 2)},
      {"an account before any category", good.substr(0, good.find('\x04')) + std::string("\x06\x00", 2)},
      {"no database entry first", good.substr(good.find('\x04'))},
      {"a varint of eleven bytes", good + std::string(11, '\x80')},
  };
  // Every malformed body is refused as a whole with kBadData.
  for (const auto& b : bad) EXPECT_EQ(decode(b.bytes), vault::kBadData) << b.what;
}

// Extra fields and the one-time code: kept across saves in the person's order with
// their protection, carried by edits and the history, refused by the first format.
TEST(Format2, ExtraFieldsAndOneTimeCodeRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("extras.psw");
  auto db = NewFormat2(path);
  // History recording is on so the edit below keeps the account's earlier texts.
  db->SetRecordHistory(true);
  const CategoryRecord* c = db->AddCategory("c").record;
  AccountTexts texts = Texts("bank", "me", "pw");
  // The last argument is the protection flag; the Contents text checked below shows this field as
  // PIN*=4321.
  SetExtraField(texts, "PIN", "4321", true);
  SetExtraField(texts, "\xb0\xb2\xc8\xab\xce\xca\xcc\xe2", "line one\r\nline two", false);  // "安全问题"
  SetExtraField(texts, "empty", "", false);
  // A 65536-byte value, the same length as the remark cap used in
  // KeepsLongTextsIdsAndTimesAcrossSaves.
  SetExtraField(texts, "long", Repeat('v', 65536), true);
  texts.oneTimeCode.assign("otpauth://totp/bank?secret=JBFHX9CSUMMI2IFV&digits=8");
  const AccountRecord* account = db->AddAccount(*c, texts).record;
  ASSERT_NE(account, nullptr);
  const std::string written = Contents(*db);
  EXPECT_NE(written.find("|PIN*=4321|"), std::string::npos);
  EXPECT_EQ(Contents(*Reopen(path, kKey)), written);
  // The secrets are not in the file as they are.
  const std::string file = ReadFile(path);
  // None of these secret values appears as plain bytes in the saved file.
  for (const char* secret : {"JBFHX9CSUMMI2IFV", "4321", "line two"}) EXPECT_EQ(file.find(secret), std::string::npos);

  // An edit replaces them; the history keeps the version before.
  AccountTexts edited = *account;
  // RemoveExtraField returns true when it removed a field and false when no field has that name.
  ASSERT_TRUE(RemoveExtraField(edited, "PIN"));
  EXPECT_FALSE(RemoveExtraField(edited, "PIN"));
  SetExtraField(edited, "empty", "now set", false);  // in place, not appended
  edited.oneTimeCode.clear();
  ASSERT_EQ(db->EditAccount(*c, *account, edited), database_message::kNone);
  auto again = Reopen(path, kKey);
  const AccountRecord& read = again->Categories().front().accounts.front();
  // PIN is gone, leaving three fields in their original order, so index 1 is the field named
  // "empty".
  ASSERT_EQ(read.fields.size(), 3u);
  EXPECT_EQ(Str(read.fields[1].name), "empty");
  EXPECT_EQ(Str(read.fields[1].value), "now set");
  EXPECT_TRUE(read.oneTimeCode.empty());
  ASSERT_EQ(db->History().size(), 1u);
  // The history holds the texts as they were before the edit.
  EXPECT_TRUE(SameAccountTexts(db->History().front(), texts));

  // A change of an extra field's protection alone is a change.
  AccountTexts flipped = read;
  // Flips only the protection flag of the first field; SameAccountTexts must see that as a
  // difference.
  flipped.fields[0].isProtected = !flipped.fields[0].isProtected;
  EXPECT_FALSE(SameAccountTexts(flipped, read));

  // Refused before anything changes: repeated names, over the caps, and the first format.
  const auto refusal = [&](const AccountTexts& t) -> std::optional<TextProblem> {
    try {
      again->AddAccount(again->Categories().front(), t);
    } catch (const TextRefused& refused) {
      return refused.problem();
    }
    return std::nullopt;
  };
  AccountTexts repeated = Texts("r");
  repeated.fields.push_back({SecureString("a"), SecureString("1"), false});
  repeated.fields.push_back({SecureString("a"), SecureString("2"), true});
  EXPECT_EQ(refusal(repeated)->kind, TextProblem::kRepeatedName);
  AccountTexts unnamed = Texts("u");
  SetExtraField(unnamed, "", "x", false);
  EXPECT_EQ(refusal(unnamed)->kind, TextProblem::kEmpty);
  AccountTexts tooMany = Texts("m");
  // Makes 257 extra fields, i from 0 to 256; that count is refused as kNotHeld.
  for (int i = 0; i <= 256; ++i) SetExtraField(tooMany, "f" + std::to_string(i), "", false);
  EXPECT_EQ(refusal(tooMany)->kind, TextProblem::kNotHeld);
  AccountTexts longCode = Texts("o");
  // A one-time code of 2049 bytes is refused, and the problem names the one-time code field.
  longCode.oneTimeCode.assign(Repeat('o', 2049));
  EXPECT_EQ(refusal(longCode)->field, RecordField::kOneTimeCode);
  // None of the refused accounts was added; the category still holds its one account.
  EXPECT_EQ(again->Categories().front().accounts.size(), 1u);

  // db's one account is reported once, at a field name.
  const auto over = db->RecordsOver(kFormat1Limits);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].field, RecordField::kFieldName);
  EXPECT_THROW(db->ChangeFormat(DatabaseFormat::kFormat1), std::invalid_argument);

  PswDatabase first;
  ASSERT_EQ(first.Create(dir.File("one.psw"), SecureString(kKey)), database_message::kNone);
  const CategoryRecord* fc = first.AddCategory("c").record;
  AccountTexts coded = Texts("a");
  coded.oneTimeCode.assign("otpauth://totp/a?secret=JBFHX9CSUMMI2IFV");
  // The first format refuses a one-time code and extra fields alike, and fc stays empty.
  EXPECT_THROW(first.AddAccount(*fc, coded), TextRefused);
  EXPECT_THROW(first.AddAccount(*fc, texts), TextRefused);
  EXPECT_TRUE(fc->accounts.empty());
}

// Bodies whose extra fields or one-time code break the encoding are refused whole.
TEST(Format2, BrokenExtraFieldsAreRefused) {
  // Records built by hand with no database or file, to test decoding alone.
  vault::DatabaseInfo info;
  info.id = vault::NewRecordId();
  CategoryList lists;
  CategoryRecord& c = lists.emplace_back();
  c.name.assign("c");
  AccountRecord& a = c.accounts.emplace_back();
  a.name.assign("a");
  // Stamps the records, so the account entry carries the stamp bytes counted in kAccountPayload.
  vault::StampMissing(info, lists, 1);
  psw_image::ImageBuffer body;
  ASSERT_EQ(vault::EncodeRecords(info, lists, body), vault::kOk);
  const std::string plain(reinterpret_cast<const char*>(body.data()), body.length());
  // The body with `fields` appended to the account entry, the last one: tag, one
  // length byte, the stamp's 38 bytes and the name's 3.
  constexpr std::size_t kAccountPayload = 41;
  // With 41 payload bytes at the end, the length byte sits at size - 42 and the account tag at
  // size - 43.
  ASSERT_EQ(plain[plain.size() - kAccountPayload - 2], '\x06');
  // Appends fields to the account payload and rewrites its single length byte; this holds only
  // while the payload fits in one byte, here at most 41 + 14 = 55.
  const auto withAccountFields = [&](const std::string& fields) {
    const std::string payload = plain.substr(plain.size() - kAccountPayload) + fields;
    return plain.substr(0, plain.size() - kAccountPayload - 1) + static_cast<char>(payload.size()) + payload;
  };
  const auto decode = [](const std::string& bytes) {
    vault::DatabaseInfo i;
    CategoryList l;
    const int result = vault::DecodeRecords(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), i, l);
    // Returns the result code together with the Contents text, or an empty string when nothing was
    // decoded.
    return std::make_pair(result, l.empty() ? std::string() : Contents(l));
  };
  const std::string field = std::string(
      "\x12\x0c\x02\x03PIN\x04\x02"
      "12\x06\x01\x01",
      14);
  EXPECT_EQ(decode(withAccountFields(field)), std::make_pair(int{vault::kOk}, std::string("<c> (a|||||PIN*=12)\n")));
  EXPECT_EQ(decode(withAccountFields(std::string("\x14\x03xyz", 5))).second, "<c> (a|||||otp=xyz)\n");
  // An unknown even field inside an extra field is skipped.
  EXPECT_EQ(decode(withAccountFields(std::string("\x12\x07\x02\x01n\x08\x02zz", 9))).first, vault::kOk);
  const struct {
    const char* what;
    std::string fields;
  } bad[] = {
      {"no name", std::string("\x12\x03\x04\x01v", 5)},
      {"an empty name", std::string("\x12\x02\x02\x00", 4)},
      {"two names", std::string("\x12\x06\x02\x01n\x02\x01m", 8)},
      {"a protected flag of 2", std::string("\x12\x06\x02\x01n\x06\x01\x02", 8)},
      {"a protected flag of two bytes", std::string("\x12\x07\x02\x01n\x06\x02\x01\x01", 9)},
      {"an unknown odd field inside", std::string("\x12\x06\x02\x01n\x07\x01x", 8)},
      {"a nested field past its end", std::string("\x12\x03\x02\x05n", 5)},
      {"two fields of one name", std::string("\x12\x03\x02\x01n\x12\x03\x02\x01n", 10)},
      {"a zero byte in a value", std::string("\x12\x06\x02\x01n\x04\x01\x00", 8)},
      {"two one-time codes", std::string("\x14\x01x\x14\x01y", 6)},
  };
  // Each broken field makes the whole body kBadData, not just that account.
  for (const auto& b : bad) EXPECT_EQ(decode(withAccountFields(b.fields)).first, vault::kBadData) << b.what;
}

// A file of several chunks, and the damages none of which may open.
class Format2Damage : public ::testing::Test {
 protected:
  // Four accounts with 60000-byte remarks make the file longer than the header plus three chunks,
  // which the ASSERT below confirms.
  void SetUp() override {
    path_ = dir_.File("d.psw");
    auto db = NewFormat2(path_);
    const CategoryRecord* c = db->AddCategory("c").record;
    for (char n = 'a'; n < 'e'; ++n) db->AddAccount(*c, Texts(std::string(1, n), "", "", "", Repeat(n, 60000)));
    file_ = ReadFile(path_);
    // The size of one chunk on disk: its payload plus the per-chunk overhead.
    chunk_ = vault::kDefaultChunkBytes + vault::kChunkOverhead;
    ASSERT_GT(file_.size(), vault::kHeaderBytes + 3 * chunk_);
  }

  // Writes `bytes` as the file and opens it: the message, and the file untouched.
  int OpenWith(const std::string& bytes, const std::string& key = kKey) {
    WriteFile(path_, bytes);
    PswDatabase db;
    const int message = db.Open(path_, SecureString(key));
    // A failed open must leave the file exactly as written.
    EXPECT_EQ(ReadFile(path_), bytes);
    // The database is open exactly when the message is kNone.
    EXPECT_EQ(db.IsOpen(), message == database_message::kNone);
    return message;
  }

  TempDir dir_;
  std::string path_, file_;
  std::size_t chunk_ = 0;
};

TEST_F(Format2Damage, NoDamagedFileOpensAndEachSaysTheOneMessage) {
  ASSERT_EQ(OpenWith(file_), database_message::kNone) << "the intact file";
  std::string versioned = file_;
  versioned[8] = 3;
  std::string belowFloor = file_;
  belowFloor[12] = static_cast<char>(0xFF);  // 19 455 KiB: one below the floor
  belowFloor[13] = 0x4B;
  std::string onePass = file_;
  onePass[16] = 1;
  std::string swapped = file_;
  // Chunks 1 and 2 after the header trade places; their bytes are intact and only their order
  // changes.
  std::memcpy(swapped.data() + vault::kHeaderBytes + chunk_, file_.data() + vault::kHeaderBytes + 2 * chunk_, chunk_);
  std::memcpy(swapped.data() + vault::kHeaderBytes + 2 * chunk_, file_.data() + vault::kHeaderBytes + chunk_, chunk_);
  // Everything from the fourth chunk to the end of the file.
  const std::string lastChunk = file_.substr(vault::kHeaderBytes + 3 * chunk_);
  const struct {
    const char* what;
    std::string bytes;
    const char* key;
  } cases[] = {
      {"wrong password", file_, "correct horsf"},
      {"unknown version", versioned, kKey},
      {"memory below the floor", belowFloor, kKey},
      {"one pass", onePass, kKey},
      {"two chunks swapped", swapped, kKey},
      {"a byte appended", file_ + "x", kKey},
      {"17 bytes appended", file_ + std::string(17, '\0'), kKey},
      {"the last chunk again", file_ + lastChunk, kKey},
      {"the header alone", file_.substr(0, vault::kHeaderBytes), kKey},
      {"the magic alone", file_.substr(0, 8), kKey},
      {"cut in the middle of a chunk", file_.substr(0, vault::kHeaderBytes + chunk_ / 2), kKey},
  };
  // Every damage gives the same message as a wrong password, so the message never tells which of
  // the two happened.
  for (const auto& c : cases) EXPECT_EQ(OpenWith(c.bytes, c.key), database_message::kWrongPasswordOrChanged) << c.what;
  // Cut at every chunk boundary: the stream lacks its final chunk.
  for (std::size_t end = vault::kHeaderBytes; end < file_.size(); end += chunk_)
    EXPECT_EQ(OpenWith(file_.substr(0, end)), database_message::kWrongPasswordOrChanged) << "cut at " << end;
}

TEST(Format2DamageTable, EveryByteOfASmallFileFlipped) {
  TempDir dir;
  const std::string path = dir.File("small.psw");
  auto db = NewFormat2(path);
  db->AddAccount(*db->AddCategory("c").record, Texts("a", "u", "p", "w", "r"));
  const std::string file = ReadFile(path);
  // One key for every flip that leaves the salt and cost alone, as a reader that
  // derived it once would.
  vault::DerivedKey key;
  for (std::size_t i = 0; i < file.size(); ++i) {
    std::string damaged = file;
    // XOR with 0xFF inverts all eight bits of byte i.
    damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
    vault::DatabaseInfo info;
    CategoryList lists;
    EXPECT_EQ(vault::DecryptBytes(kKey, reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size(), key,
                                  info, lists),
              vault::kNotAuthentic)
        << "byte " << i;
    // A refused file leaves the lists empty, with nothing half decoded.
    EXPECT_TRUE(lists.empty());
  }
  // A flipped byte through the whole open, as the front ends see it.
  std::string damaged = file;
  // Flips the lowest bit of the middle byte, and the full Open must report
  // kWrongPasswordOrChanged.
  damaged[file.size() / 2] ^= 1;
  WriteFile(path, damaged);
  PswDatabase again;
  EXPECT_EQ(again.Open(path, SecureString(kKey)), database_message::kWrongPasswordOrChanged);
}

}  // namespace
}  // namespace quillet::test
