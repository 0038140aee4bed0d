/*
 * Tests the settings store: its defaults and sections, the enciphered texts held as a count key
 * plus one key per byte, the recent and reopen files, where the folder is found and with what
 * permissions it is made, and the running executable's path. Each CSettings object is built fresh
 * and reads the file that earlier objects wrote, so every setter is expected to write at once. The
 * fixture points the folder override at a temporary folder so that no test touches the account's
 * real settings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "settings/module_path.h"
#include "settings/settings.h"
#include "test_support.h"

namespace quillet {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Points the settings at a fresh folder for each test.
class SettingsTest : public ::testing::Test {
 protected:
  // The third argument 1 replaces any value left by the environment, so every CSettings built
  // during the test resolves to this folder.
  void SetUp() override { setenv("QUILLET_SETTINGS_DIR", dir_.path().c_str(), 1); }
  void TearDown() override { unsetenv("QUILLET_SETTINGS_DIR"); }
  std::string IniPath() const { return dir_.File("vexil.ini"); }
  // 999 is returned only when the key is absent, which tells an absent key apart from one that
  // holds 0.
  int Raw(const char* key) const { return CSettings().GetInt("Normal", key, 999); }

  TempDir dir_;
};

// With no file, every getter gives its default, and reading alone never creates the file.
TEST_F(SettingsTest, DefaultsWithoutAFile) {
  CSettings s;
  EXPECT_EQ(s.GetFileName(), IniPath());
  EXPECT_EQ(s.GetHisRecord(), 0);
  EXPECT_EQ(s.GetSetTop(), 0);
  EXPECT_EQ(s.GetShowWarn(), 0);
  EXPECT_EQ(s.GetStartVexil(), 0);
  EXPECT_EQ(s.GetOpenPwFile(), 0);
  EXPECT_EQ(s.GetUseDll(), 0);
  EXPECT_EQ(s.GetLanguageId(), -1);
  EXPECT_EQ(s.GetHide(), 0);
  EXPECT_EQ(s.GetNum(), 1);
  EXPECT_EQ(s.GetLowercase(), 1);
  EXPECT_EQ(s.GetUppercase(), 1);
  EXPECT_EQ(s.GetOther(), 0);
  EXPECT_EQ(s.GetLength(), 16);
  EXPECT_EQ(s.GetPwFile(), "");
  EXPECT_EQ(s.GetDllFile(), "");
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(SettingsTest, ValuesAreKeptInTheirSections) {
  CSettings().SetLanguageId(7);
  CSettings().SetLength(32);
  CSettings().SetSetTop(1);
  EXPECT_EQ(CSettings().GetLanguageId(), 7);
  EXPECT_EQ(CSettings().GetLength(), 32);
  EXPECT_EQ(CSettings().GetSetTop(), 1);
  // Only the keys that were set appear, each under its own section: Length under PwCreate, the
  // rest under Normal.
  EXPECT_EQ(ReadFile(IniPath()), "[Normal]\nLanguageId=7\nSetTop=1\n[PwCreate]\nLength=32\n");
}

// The recent databases: newest first, each named once, five at most; a shorter list
// and the taken reopen path leave no cipher bytes of what they dropped.
TEST_F(SettingsTest, RecentFilesKeepTheNewestFiveEnciphered) {
  // /c.psw is added a second time. After a to f, the list is f, e, d, c, b, because /a.psw falls
  // past five. Adding /c.psw again moves it to the front, giving c, f, e, d, b.
  for (const char* path : {"/a.psw", "/b.psw", "/c.psw", "/d.psw", "/e.psw", "/f.psw", "/c.psw"})
    CSettings().AddRecentFile(path);
  EXPECT_EQ(CSettings().GetRecentFiles(), (std::vector<std::string>{"/c.psw", "/f.psw", "/e.psw", "/d.psw", "/b.psw"}));
  // No path appears as plain text in the file.
  EXPECT_EQ(ReadFile(IniPath()).find(".psw"), std::string::npos);

  // Opening the newest again changes nothing, and the file is not written (each write
  // replaces it and syncs it and its folder).
  struct stat before {};
  ASSERT_EQ(::stat(IniPath().c_str(), &before), 0);
  CSettings().AddRecentFile("/c.psw");
  struct stat after {};
  ASSERT_EQ(::stat(IniPath().c_str(), &after), 0);
  // An unchanged inode shows that the file was not replaced, so no write took place.
  EXPECT_EQ(after.st_ino, before.st_ino);

  CSettings().SetRecentFiles({"/e.psw"});
  EXPECT_EQ(CSettings().GetRecentFiles(), std::vector<std::string>{"/e.psw"});
  // Slots 2 to 5 are now unused. Their count and byte keys must hold 0 rather than the old cipher
  // bytes, and a count of 0 reads as absent.
  for (const char* key : {"RecentFile2", "RecentFile5"}) {
    EXPECT_EQ(Raw(key), 0) << key;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Raw((key + std::to_string(i)).c_str()), 0) << key << i;
  }
  CSettings().SetRecentFiles({});
  EXPECT_TRUE(CSettings().GetRecentFiles().empty());

  // Taking the reopen file gives it once and then clears it, zeroing its byte keys as well.
  CSettings().SetReopenFile("/r.psw");
  EXPECT_EQ(CSettings().TakeReopenFile(), "/r.psw");
  EXPECT_EQ(CSettings().TakeReopenFile(), "");
  EXPECT_EQ(Raw("ReopenFile0"), 0);
}

// The count is 16 plus the length rounded up to a multiple of 16. For example, 0 bytes give 16, 16
// bytes give 32, and 17 bytes give 16 plus 32, which is 48. The mixed path is 22 bytes, which also
// gives 48.
TEST_F(SettingsTest, EncipheredTextCountsAndRoundTrips) {
  struct Case {
    std::string text;
    int count;
  };
  const Case cases[] = {
      {"", 16},
      {std::string(16, 'a'), 32},
      {std::string(17, 'b'), 48},
      {"/home/user/\xD6\xD0\xCE\xC4/\xFF\x80.psw", 48},  // bytes above 127 are stored as negative numbers
  };
  for (const Case& c : cases) {
    CSettings().SetPwFile(c.text);
    EXPECT_EQ(Raw("PwFile"), c.count) << c.text;
    EXPECT_EQ(CSettings().GetPwFile(), c.text);
    // Each byte key holds a signed char value.
    for (int i = 0; i < c.count; ++i) {
      const int byte = Raw(("PwFile" + std::to_string(i)).c_str());
      EXPECT_GE(byte, -128);
      EXPECT_LE(byte, 127);
    }
  }
  // The file holds no plain text of the setting.
  EXPECT_EQ(ReadFile(IniPath()).find("psw"), std::string::npos);
}

// 40 bytes give 16 plus 48, which is 64 keys. Rewriting with "short" sets the count to 32 but
// leaves keys 32 to 63 in place. The reader stops at the count, so they are never read.
TEST_F(SettingsTest, ShorterTextLeavesOldByteKeysThatAreNotRead) {
  CSettings().SetPwFile(std::string(40, 'x'));
  EXPECT_EQ(Raw("PwFile"), 64);
  CSettings().SetPwFile("short");
  EXPECT_EQ(Raw("PwFile"), 32);
  for (int i : {32, 47, 63}) EXPECT_NE(Raw(("PwFile" + std::to_string(i)).c_str()), 999) << i;
  EXPECT_EQ(CSettings().GetPwFile(), "short");

  // An integer is stored as its decimal text, enciphered like any other text. "-123" has 4 bytes,
  // which gives a count of 32.
  CSettings().SetMz(-123);
  EXPECT_EQ(Raw("Mz"), 32);
  EXPECT_EQ(CSettings().ReadEncrypted("Normal", "Mz", "?"), "-123");
}

// What is written reads back the same: texts up to the longest that the reader's
// count limit lets through are stored; a longer one, or one with a zero byte (where
// the read text would end), is refused and the stored value stays.
TEST_F(SettingsTest, EncipheredTextsAreStoredOnlyWhenTheyReadBackTheSame) {
  CSettings().SetDllFile("/previous.so");
  struct Case {
    std::string text;
    bool stored;
  };
  const std::size_t longest = CSettings::kMaxEncryptedTextBytes;
  const Case cases[] = {
      {std::string(longest + 1, 'z'), false},
      {std::string("/a\0b.so", 7), false},
      {std::string(longest, 'x'), true},
  };
  std::string expected = "/previous.so";
  for (const Case& c : cases) {
    // WriteEncrypted returns whether the text was stored. A refused text leaves the previous value
    // readable unchanged.
    EXPECT_EQ(CSettings().WriteEncrypted("Normal", "DllFile", c.text), c.stored) << c.text.size();
    if (c.stored) expected = c.text;
    EXPECT_EQ(CSettings().GetDllFile(), expected) << c.text.size();
  }
}

TEST_F(SettingsTest, DamagedCountGivesAnEmptyText) {
  CSettings().SetDllFile("/usr/lib/libciphx.so");
  const std::string good = ReadFile(IniPath());
  // 31 and 8 are not counts the writer produces, and the negative and very large counts lie
  // outside what the reader accepts. Each of them yields an empty text instead of a partial read.
  for (const char* count : {"31", "8", "-16", "2147483647", "8208", "abc"}) {
    std::string damaged = good;
    const auto at = damaged.find("DllFile=48");
    ASSERT_NE(at, std::string::npos);
    // The replaced span is 10 characters, the length of "DllFile=48". The 20-byte library path
    // gives 16 plus 32, which is 48.
    damaged.replace(at, 10, std::string("DllFile=") + count);
    WriteFile(IniPath(), damaged);
    // "abc" reads as 0, which is "absent": the default, which is empty too.
    EXPECT_EQ(CSettings().GetDllFile(), "") << count;
  }
  // An absent key gives the caller's fallback.
  EXPECT_EQ(CSettings().ReadEncrypted("Normal", "Absent", "fallback"), "fallback");
}

// Sets or clears environment variables for one scope and puts them back after it.
class ScopedEnvironment {
 public:
  // The old value, or its absence, is saved before each change. The destructor restores the saved
  // values in reverse order, so a name set twice ends with the value it had before the first Set.
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

mode_t Permissions(const std::string& path) {
  struct stat st {};
  // The mask keeps the setuid, setgid and sticky bits along with the permission bits. A path that
  // cannot be stat'ed gives 0, which matches none of the expected modes.
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(SettingsPlace, FollowsTheOverrideThenTheUsersConfigurationFolder) {
  TempDir home;
  const std::string h = home.path().string();
  struct Case {
    std::optional<std::string> override_, xdg, home;
    std::string folder;
  };
  // A trailing slash on the configuration folder is folded away, and an empty value counts as
  // unset. The override is used as the folder itself, without the quillet subfolder, unless it is
  // empty.
  const Case cases[] = {
      {std::nullopt, h + "/xdg", h, h + "/xdg/quillet/"},
      {std::nullopt, h + "/xdg/", h, h + "/xdg/quillet/"},
      {std::nullopt, std::nullopt, h, h + "/.config/quillet/"},
      {std::nullopt, "", h, h + "/.config/quillet/"},
      // A relative configuration folder is not taken.
      {std::nullopt, "relative/xdg", h, h + "/.config/quillet/"},
      {h + "/portable", h + "/xdg", h, h + "/portable/"},
      {"", h + "/xdg", h, h + "/xdg/quillet/"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment env;
    env.Set("QUILLET_SETTINGS_DIR", c.override_);
    env.Set("XDG_CONFIG_HOME", c.xdg);
    env.Set("HOME", c.home);
    // The folder always ends with '/', so the file name is simply appended to it.
    EXPECT_EQ(CSettings::SettingsDirectory(), c.folder) << c.xdg.value_or("(unset)");
    EXPECT_EQ(CSettings().GetFileName(), c.folder + "vexil.ini");
  }
  // Without HOME the account's own home folder stands in; it is some absolute folder.
  ScopedEnvironment env;
  env.Set("QUILLET_SETTINGS_DIR", std::nullopt);
  env.Set("XDG_CONFIG_HOME", std::nullopt);
  env.Set("HOME", std::nullopt);
  const std::string folder = CSettings::SettingsDirectory();
  EXPECT_EQ(folder.front(), '/');
  // Only the suffix can be checked, because the home folder comes from the account rather than
  // from the environment.
  EXPECT_EQ(folder.substr(folder.size() - std::string(".config/quillet/").size()), ".config/quillet/");
}

TEST(SettingsPlace, FirstWriteMakesTheFoldersAndFileForTheOwnerAlone) {
  TempDir home;
  const std::string xdg = home.File("nested/config");
  ScopedEnvironment env;
  env.Set("QUILLET_SETTINGS_DIR", std::nullopt);
  env.Set("XDG_CONFIG_HOME", xdg);
  // With umask 022, default creation would give 0755 folders and a 0644 file. The 0700 and 0600
  // modes expected below must therefore be set by the settings code itself.
  const mode_t oldMask = ::umask(022);

  // Reading makes nothing.
  EXPECT_EQ(CSettings().GetLanguageId(), -1);
  // Reading makes neither the folder nor the file.
  EXPECT_FALSE(std::filesystem::exists(xdg));

  CSettings().SetLanguageId(0);
  CSettings().SetPwFile("/home/someone/vault.psw");
  ::umask(oldMask);
  // Each level that the write creates, including the intermediate "nested" folder, gets owner-only
  // access.
  EXPECT_EQ(Permissions(home.File("nested")), 0700u);
  EXPECT_EQ(Permissions(xdg), 0700u);
  EXPECT_EQ(Permissions(xdg + "/quillet"), 0700u);
  EXPECT_EQ(Permissions(xdg + "/quillet/vexil.ini"), 0600u);
  EXPECT_EQ(CSettings().GetLanguageId(), 0);
  EXPECT_EQ(CSettings().GetPwFile(), "/home/someone/vault.psw");

  // A folder that exists already keeps its bits.
  std::filesystem::permissions(
      xdg, std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::group_exec);
  // Writing into an existing folder leaves its 0750 mode alone.
  CSettings().SetLength(20);
  EXPECT_EQ(Permissions(xdg), 0750u);
}

TEST(SettingsPlace, AFolderThatCannotBeMadeLosesTheWriteSilently) {
  TempDir home;
  WriteFile(home.File("config"), "a file where the folder would go");
  ScopedEnvironment env;
  env.Set("QUILLET_SETTINGS_DIR", std::nullopt);
  // The configuration folder names a plain file, so the quillet folder under it cannot be made.
  env.Set("XDG_CONFIG_HOME", home.File("config"));
  CSettings().SetLanguageId(2);
  // The setter fails without any error, so the value reads back as the default and the blocking
  // file is left as it was.
  EXPECT_EQ(CSettings().GetLanguageId(), -1);
  EXPECT_EQ(ReadFile(home.File("config")), "a file where the folder would go");
}

}  // namespace
}  // namespace quillet

namespace quillet {
namespace {

TEST(ModulePath, NamesTheRunningExecutable) {
  const std::string path = CModulePath::GetFilePath();
  const std::string dir = CModulePath::GetDirectory();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(dir.back(), '/');
  // rfind with position 0 matches only at the start, so the directory must be a prefix of the
  // path.
  EXPECT_EQ(path.rfind(dir, 0), 0u);
  EXPECT_EQ(CModulePath::GetBaseName(), "test_settings");
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace quillet
