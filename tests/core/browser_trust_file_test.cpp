// The trust of a second-format database kept inside its file: how it is encoded,
// that it survives saves of the records, other programs' saves and copies of the
// file, and that what the settings kept for it moves in once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "browser/box_crypto.h"
#include "browser/file_trust_store.h"
#include "browser/settings_trust_store.h"
#include "database/file_change.h"
#include "database/unsaved_changes.h"
#include "database/vault_records.h"
#include "database_test_support.h"
#include "test_support.h"

namespace quillet::browser {
namespace {

using namespace std::chrono_literals;
using test::Texts;

// Passphrase used to create every database here and to reopen each one.
constexpr const char* kKey = "correct horse";
const std::string kLaptopKey = "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U=";
const std::string kPhoneKey = "UGhvbmVQaG9uZVBob25lUGhvbmVQaG9uZVBob25lUGg=";

// Sets the new-key cost to vault::kKdfFloor before Create, so the key made there uses it. A failed
// Create is only recorded by EXPECT_EQ, and the database is still returned.
std::unique_ptr<PswDatabase> NewFormat2(const std::string& path) {
  auto db = std::make_unique<PswDatabase>();
  db->SetNewKeyCost(vault::kKdfFloor);
  EXPECT_EQ(db->Create(path, SecureString(kKey), DatabaseFormat::kFormat2), database_message::kNone);
  return db;
}

// Points QUILLET_SETTINGS_DIR at a temporary folder for this object's lifetime. On destruction it
// puts back the earlier value, or unsets the variable if there was none.
class SettingsDir {
 public:
  SettingsDir() {
    // old_ stays empty when the variable was unset, so the destructor unsets it instead of setting
    // it to an empty string.
    if (const char* old = std::getenv("QUILLET_SETTINGS_DIR")) old_ = old;
    setenv("QUILLET_SETTINGS_DIR", dir_.path().c_str(), 1);
  }
  ~SettingsDir() {
    if (old_)
      setenv("QUILLET_SETTINGS_DIR", old_->c_str(), 1);
    else
      unsetenv("QUILLET_SETTINGS_DIR");
  }

 private:
  // Members are built before the constructor body reads dir_.path(). The destructor body restores
  // the variable before dir_ is removed.
  test::TempDir dir_;
  std::optional<std::string> old_;
};

// ---- The encoding -------------------------------------------------------------------

std::string Varint(std::uint64_t v) {
  // Seven bits per byte, low group first, with the high bit set on every byte but the last. For
  // example, 300 gives 300 & 0x7F = 0x2C, written as 0xAC because 300 >> 7 = 2 remains; then 0x02.
  // The do-while makes 0 still yield the single byte 0x00.
  std::string out;
  do {
    const auto low = static_cast<char>(v & 0x7F);
    v >>= 7;
    out += static_cast<char>(low | (v != 0 ? 0x80 : 0));
  } while (v != 0);
  return out;
}
// Tag, then length, then the bytes, with the tag written as the number given. Field(2, "laptop")
// is 02 06 followed by the six letters.
std::string Field(std::uint64_t tag, const std::string& value) { return Varint(tag) + Varint(value.size()) + value; }

// A body whose database entry carries `extra` after its id and time.
std::string BodyWith(const std::string& extra) {
  // A fixed 16-byte id (field 2) and an 8-byte time (field 4) come first. The whole entry is then
  // wrapped in an outer field 2.
  const std::string fields = Field(2, std::string(16, '\x07')) + Field(4, std::string(8, '\0')) + extra;
  return Field(2, fields);
}

// The category list is thrown away; only the result code and `info` are examined.
int Decode(const std::string& body, vault::DatabaseInfo& info) {
  CategoryList lists;
  return vault::DecodeRecords(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), info, lists);
}

TEST(TrustEncoding, ConnectionsAndAnswersComeBackWithWhatALaterVersionAddedToThem) {
  const std::string key(32, 'k');
  // Field 10 is a connection: name under tag 2, key under tag 4, plus an unknown tag 40. Each
  // field 12 is a site: origin under tag 2, one answer byte under tag 4. Field 30 is unknown at
  // the entry level.
  const std::string body = BodyWith(Field(10, Field(2, "laptop") + Field(4, key) + Field(40, "later")) +
                                    Field(12, Field(2, "https://a.example:443") + Field(4, "\x01")) +
                                    Field(12, Field(2, "http://b.example:80") + Field(4, "\x02")) + Field(30, "kept"));
  vault::DatabaseInfo info;
  ASSERT_EQ(Decode(body, info), vault::kOk);
  ASSERT_EQ(info.trust.connections.size(), 1u);
  EXPECT_EQ(info.trust.connections[0].name, "laptop");
  EXPECT_EQ(std::string(info.trust.connections[0].key.begin(), info.trust.connections[0].key.end()), key);
  // The unknown tag-40 field is kept byte for byte on the connection, tag and length included.
  EXPECT_EQ(info.trust.connections[0].kept, Field(40, "later"));
  ASSERT_EQ(info.trust.sites.size(), 2u);
  // Answer byte 1 decodes as allow and 2 as not allow.
  EXPECT_TRUE(info.trust.sites[0].allow);
  EXPECT_FALSE(info.trust.sites[1].allow);
  EXPECT_EQ(std::string(info.keptFields), Field(30, "kept"));

  // Encoding the decoded info and decoding again must give back equal trust and kept fields. This
  // shows that fields this version does not know pass through a save.
  psw_image::ImageBuffer again;
  ASSERT_EQ(vault::EncodeRecords(info, {}, again), vault::kOk);
  vault::DatabaseInfo second;
  ASSERT_EQ(Decode(std::string(reinterpret_cast<const char*>(again.data()), again.length()), second), vault::kOk);
  EXPECT_EQ(second.trust, info.trust);
  EXPECT_EQ(std::string(second.keptFields), std::string(info.keptFields));
}

// Each case breaks one rule. Any one of them makes the whole body bad data, not just the broken
// item.
TEST(TrustEncoding, ABrokenItemIsRefusedAsBadData) {
  const std::string key(32, 'k');
  const std::string site = Field(2, "https://a.example:443");
  const struct {
    const char* what;
    std::string extra;
  } cases[] = {
      {"no key", Field(10, Field(2, "laptop"))},
      {"no name", Field(10, Field(4, key))},
      {"an empty name", Field(10, Field(2, "") + Field(4, key))},
      {"a short key", Field(10, Field(2, "laptop") + Field(4, std::string(31, 'k')))},
      {"a name twice", Field(10, Field(2, "a") + Field(2, "b") + Field(4, key))},
      {"an odd tag inside", Field(10, Field(2, "laptop") + Field(4, key) + Field(7, "x"))},
      {"a zero byte in a name", Field(10, Field(2, std::string("a\0b", 3)) + Field(4, key))},
      {"no answer", Field(12, site)},
      {"an answer of 3", Field(12, site + Field(4, "\x03"))},
      {"a long answer", Field(12, site + Field(4, "\x01\x01"))},
      {"an item running past its end", Varint(10) + Varint(40) + Field(2, "laptop")},
  };
  // Each case gets a fresh DatabaseInfo, so nothing decoded in an earlier case can hide a
  // leftover.
  for (const auto& c : cases) {
    vault::DatabaseInfo info;
    EXPECT_EQ(Decode(BodyWith(c.extra), info), vault::kBadData) << c.what;
    // A refused body leaves no partly decoded connection or site behind.
    EXPECT_TRUE(info.trust.connections.empty() && info.trust.sites.empty()) << c.what;
  }
}

// ---- Kept in the file ----------------------------------------------------------------

TEST(FileTrustStore, KeptInTheFileAcrossSavesOfTheRecordsAndInACopyElsewhere) {
  test::TempDir dir;
  const std::string path = dir.File("vault.psw");
  auto db = NewFormat2(path);
  FileTrustStore store(*db);
  // The hash is read before any trust is added. Copies and reopenings must give the same value.
  const std::string hash = store.DatabaseHash();
  EXPECT_EQ(hash.size(), 64u);
  ASSERT_TRUE(store.AddConnection({"laptop", kLaptopKey}));
  ASSERT_TRUE(store.AddConnection({"phone", kPhoneKey}));
  ASSERT_TRUE(store.AddConnection({"laptop", kPhoneKey}));  // the same name again replaces it
  ASSERT_TRUE(store.SetAccess("https://a.example:443", SiteAccess::kAllow));
  ASSERT_TRUE(store.SetAccess("http://b.example:80", SiteAccess::kDeny));
  // Both a key that is not base64 and an empty name return false and change nothing.
  EXPECT_FALSE(store.AddConnection({"bad key", "not base64"}));
  EXPECT_FALSE(store.AddConnection({"", kLaptopKey}));

  // A save of the records writes the trust again.
  db->AddCategory("web");
  // The key and names are nowhere in the file's bytes.
  const std::string bytes = test::ReadFile(path);
  // Checked after a record save, which writes the trust again.
  for (const char* plain : {"laptop", "a.example"}) EXPECT_EQ(bytes.find(plain), std::string::npos);

  // The copy shows that the trust and the hash travel with the file's contents, not with its path.
  std::filesystem::copy_file(path, dir.File("moved.psw"));
  for (const char* name : {"vault.psw", "moved.psw"}) {
    auto reopened = test::Reopen(dir.File(name), kKey);
    FileTrustStore read(*reopened);
    EXPECT_EQ(read.DatabaseHash(), hash) << name;
    const auto connections = read.Connections();
    ASSERT_EQ(connections.size(), 2u) << name;
    // The replaced "laptop" keeps its first position and now holds the phone key; "phone" stays
    // second.
    EXPECT_EQ(connections[0].id, "laptop");
    EXPECT_EQ(connections[0].idKey, kPhoneKey);
    EXPECT_EQ(connections[1].id, "phone");
    EXPECT_EQ(read.Access("https://a.example:443"), SiteAccess::kAllow) << name;
    EXPECT_EQ(read.Access("http://b.example:80"), SiteAccess::kDeny) << name;
    // Sites match on the whole origin, port included, so a port never set answers kAsk.
    EXPECT_EQ(read.Access("https://a.example:8443"), SiteAccess::kAsk) << name;
  }
  // Another database, made the same way, is known by another hash.
  EXPECT_NE(FileTrustStore(*NewFormat2(dir.File("other.psw"))).DatabaseHash(), hash);

  // Removing the same name twice returns false the second time.
  ASSERT_TRUE(store.RemoveConnection("phone"));
  EXPECT_FALSE(store.RemoveConnection("phone"));
  ASSERT_TRUE(store.SetAccess("http://b.example:80", SiteAccess::kAsk));
  // No explicit save is called; reopening shows that the store's changes already reached the file.
  auto last = test::Reopen(path, kKey);
  FileTrustStore read(*last);
  EXPECT_EQ(read.Connections().size(), 1u);
  EXPECT_EQ(read.Access("http://b.example:80"), SiteAccess::kAsk);
}

TEST(FileTrustStore, AnotherProgramsSaveKeepsItAndAChangeMeetingOneIsMadeAgainOnIt) {
  test::TempDir dir;
  const std::string path = dir.File("vault.psw");
  auto window = NewFormat2(path);
  // Reopening with kLockedUnchangedFile and a 50 ms wait sets how this handle's saves treat the
  // file on disk.
  window->Close();
  window->SetSaveGuard(SaveGuard::kLockedUnchangedFile, 50ms);
  ASSERT_EQ(window->Open(path, SecureString(kKey)), database_message::kNone);
  UnsavedChanges unsaved;
  // Each edit becomes a DatabaseChange that calls EditBrowserTrust. It is applied once to the
  // window, and the result plus the change go to unsaved.Settle. The edit succeeds only when
  // Settle reports kNone.
  FileTrustStore store(*window, [&](const FileTrustStore::Edit& edit) {
    // `edit` is captured by value, so the change holds its own copy for any later rerun.
    const DatabaseChange change = [edit](PswDatabase& db) -> std::optional<int> { return db.EditBrowserTrust(edit); };
    return unsaved.Settle(*window, *change(*window), change).message == database_message::kNone;
  });
  ASSERT_TRUE(store.AddConnection({"laptop", kLaptopKey}));

  // Another program (one change under the file's lock) adds records meanwhile.
  const auto other = [&](const char* name) {
    // Opens the file under its lock, adds one category and saves. The ASSERT returns only from
    // this lambda.
    const ChangeOutcome outcome = ChangeDatabaseFile(
        path, SecureString(kKey), [name](PswDatabase& db) { return std::optional<int>(db.AddCategory(name).message); });
    ASSERT_EQ(outcome.status, ChangeStatus::kDone);
  };
  other("from the other program");
  auto reader = test::Reopen(path, kKey);
  // The other program's save of the records kept the connection the window had written.
  EXPECT_EQ(FileTrustStore(*reader).Connections().size(), 1u);

  // The window's next trust change finds the file changed, reads it again and
  // makes its change on that version: both programs' changes are in the file.
  ASSERT_TRUE(store.SetAccess("https://a.example:443", SiteAccess::kAllow));
  other("again");
  ASSERT_TRUE(store.AddConnection({"phone", kPhoneKey}));
  auto after = test::Reopen(path, kKey);
  // Both outside categories are present in order, numbered 1 and 2, so the window's later trust
  // changes did not overwrite them.
  EXPECT_EQ(test::Outline(*after), "from the other program#1[] again#2[]");
  FileTrustStore read(*after);
  // "laptop" from before the outside changes, plus "phone" added after the second one.
  EXPECT_EQ(read.Connections().size(), 2u);
  EXPECT_EQ(read.Access("https://a.example:443"), SiteAccess::kAllow);
}

TEST(FileTrustStore, TrustKeptInTheSettingsMovesIntoTheFileOnce) {
  // Made first, so every settings store in this test works under the temporary folder.
  SettingsDir settings;
  test::TempDir dir;
  const std::string path = dir.File("vault.psw");
  // The settings store is keyed by the database path and filled before the file exists.
  SettingsTrustStore kept(path);
  ASSERT_TRUE(kept.AddConnection({"laptop", kLaptopKey}));
  ASSERT_TRUE(kept.AddConnection({"phone", kPhoneKey}));
  ASSERT_TRUE(kept.SetAccess("https://a.example:443", SiteAccess::kAllow));
  ASSERT_TRUE(kept.SetAccess("http://b.example:80", SiteAccess::kDeny));

  auto db = NewFormat2(path);
  FileTrustStore store(*db);
  // What the file already says wins over the settings.
  ASSERT_TRUE(store.AddConnection({"phone", kLaptopKey}));
  ASSERT_TRUE(store.SetAccess("http://b.example:80", SiteAccess::kAllow));
  // The file's own entries win. "phone" keeps kLaptopKey and b stays allowed, while "laptop" and
  // a's allow come in from the settings.
  ASSERT_TRUE(store.MoveFrom(kept));

  // Fresh settings stores for the same path find nothing, so the move emptied the settings.
  EXPECT_TRUE(SettingsTrustStore(path).Connections().empty());
  EXPECT_TRUE(SettingsTrustStore(path).Sites().empty());
  auto reopened = test::Reopen(path, kKey);
  FileTrustStore read(*reopened);
  const auto connections = read.Connections();
  ASSERT_EQ(connections.size(), 2u);
  // The connection already in the file stays first; the moved one is appended.
  EXPECT_EQ(connections[0].id, "phone");
  EXPECT_EQ(connections[0].idKey, kLaptopKey);
  EXPECT_EQ(connections[1].id, "laptop");
  EXPECT_EQ(read.Access("https://a.example:443"), SiteAccess::kAllow);
  EXPECT_EQ(read.Access("http://b.example:80"), SiteAccess::kAllow);

  // Once moved, a second look changes nothing: a connection removed stays removed.
  ASSERT_TRUE(store.RemoveConnection("laptop"));
  // A second move still returns true but adds nothing back, so the count stays 1.
  ASSERT_TRUE(store.MoveFrom(kept));
  EXPECT_EQ(FileTrustStore(*test::Reopen(path, kKey)).Connections().size(), 1u);
}

}  // namespace
}  // namespace quillet::browser
