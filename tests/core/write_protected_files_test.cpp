// Write-protected files as an ordinary user sees them: a database or a tool target
// that its owner may not write is refused as the file failure and stays byte for
// byte as it was. Each case runs in a child process that has dropped to the unprivileged
// user 65534, so the test needs root and is skipped otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "database/password_database.h"
#include "database_test_support.h"
#include "nobody_support.h"
#include "tools/file_crypt.h"

namespace quillet {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using test::kNobody;
using test::RunAsNobody;

enum class Operation { kChange, kPasswd, kEncryptFile, kDecryptFile };

const char* Name(Operation op) {
  switch (op) {
    case Operation::kChange:
      return "change";
    case Operation::kPasswd:
      return "passwd";
    case Operation::kEncryptFile:
      return "encrypt-file";
    case Operation::kDecryptFile:
      return "decrypt-file";
  }
  return "?";
}

// A folder of user 65534 with a database ("db.psw", password "pw"), a plain file, a
// cipher file of it, and the file an operation writes: the database itself for the
// database operations, "target.bin" (holding other bytes) for the tools.
class NobodysFolder {
 public:
  NobodysFolder() {
    {
      PswDatabase db;
      EXPECT_EQ(db.Create(db_, SecureString("pw")), 0);
      db.AddAccount(*db.AddCategory("Bank").record, test::Texts("card", "me", "1234"));
    }
    WriteFile(plain_, std::string(5000, 'p'));
    EXPECT_EQ(tools::EncryptFileMapped("pw", plain_, cipher_), tools::kCryptOk);
    WriteFile(target_, "an older file that must survive");
    for (const std::string& path : {dir_.path().string(), db_, plain_, cipher_, target_}) {
      EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
  }

  const std::string& Written(Operation op) const {
    return op == Operation::kChange || op == Operation::kPasswd ? db_ : target_;
  }
  const TempDir& dir() const { return dir_; }

  // The operation's result: 0 when it reports success, 1 when it reports the file
  // failure, 2 for anything else.
  int Run(Operation op) const {
    auto verdict = [](bool ok, bool fileFailed) { return ok ? 0 : fileFailed ? 1 : 2; };
    switch (op) {
      case Operation::kChange:
      case Operation::kPasswd: {
        PswDatabase db;
        if (db.Open(db_, SecureString("pw")) != 0) return 2;
        const int message =
            op == Operation::kChange ? db.AddCategory("More").message : db.ChangePassword(SecureString("new"));
        return verdict(message == 0, message == database_message::kFileFailed);
      }
      case Operation::kEncryptFile:
      case Operation::kDecryptFile: {
        const int code = op == Operation::kEncryptFile ? tools::EncryptFileMapped("pw", plain_, target_)
                                                       : tools::DecryptFileMapped("pw", cipher_, target_);
        return verdict(code == tools::kCryptOk, code == tools::kCryptFileFailed);
      }
    }
    return 2;
  }

 private:
  TempDir dir_;
  std::string db_ = dir_.File("db.psw");
  std::string plain_ = dir_.File("plain.txt");
  std::string cipher_ = dir_.File("plain.txt.enc");
  std::string target_ = dir_.File("target.bin");
};

std::size_t EntriesIn(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

constexpr Operation kOperations[] = {Operation::kChange, Operation::kPasswd, Operation::kEncryptFile,
                                     Operation::kDecryptFile};

TEST(WriteProtectedFiles, AreRefusedAndLeftByteIdentical) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as user 65534";
  for (const mode_t mode : {mode_t{0400}, mode_t{0444}}) {
    for (const Operation op : kOperations) {
      NobodysFolder folder;
      const std::string& written = folder.Written(op);
      ASSERT_EQ(::chmod(written.c_str(), mode), 0);
      const std::string before = ReadFile(written);
      const std::size_t entries = EntriesIn(folder.dir().path());

      EXPECT_EQ(RunAsNobody([&] { return std::to_string(folder.Run(op)); }), "1")
          << Name(op) << " on " << std::oct << mode;
      EXPECT_EQ(ReadFile(written), before) << Name(op) << " on " << std::oct << mode;
      EXPECT_EQ(EntriesIn(folder.dir().path()), entries) << Name(op) << " on " << std::oct << mode;
      struct stat st {};
      ASSERT_EQ(::stat(written.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode) << Name(op);
    }
  }
}

}  // namespace
}  // namespace quillet
