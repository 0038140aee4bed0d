#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "cipher/cipher_engine.h"
#include "cipher/progress_hooks.h"
#include "test_support.h"
#include "tools/crypt_paths.h"
#include "tools/crypt_progress.h"
#include "tools/file_crypt.h"

namespace quillet::tools {
namespace {

using test::TempDir;
using test::WriteFile;

constexpr std::int64_t kMiB = 1048576;

std::string Pattern(std::size_t size, unsigned seed = 1) {
  std::string s(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 23);
  }
  return s;
}

// The whole content of a file, read in one go (these files run to megabytes).
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string content(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  return content;
}

std::set<std::string> Entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::string Encrypted(std::string_view key, std::string plain) {
  SecureBytes out;
  std::size_t size = 0;
  EXPECT_EQ(CCipherEngine::EncryptMtoM(key, reinterpret_cast<std::uint8_t*>(plain.data()), plain.size(), plain.size(),
                                       out, size),
            0);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
}

struct Way {
  FileAccess access;
  unsigned threads;
};
const Way kWays[] = {{FileAccess::kReadWrite, 1}, {FileAccess::kReadWrite, 2}, {FileAccess::kMapped, 2}};

TEST(FileCrypt, RoundTripsAroundBlockAndChunkBoundaries) {
  TempDir dir;
  const std::int64_t sizes[] = {
      1, 15, 16, 17, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 4 * kMiB - 1, 4 * kMiB, 4 * kMiB + 1, 18 * kMiB + 5};
  for (const std::int64_t size : sizes) {
    const std::string plain = Pattern(static_cast<std::size_t>(size));
    const std::string a = dir.File("a"), b = dir.File("b"), back = dir.File("back");
    WriteFile(a, plain);
    std::string first;
    for (const Way& way : kWays) {
      const FileCryptOptions options{way.access, way.threads};
      SCOPED_TRACE(testing::Message() << size << " bytes, mapped " << (way.access == FileAccess::kMapped)
                                      << ", threads " << way.threads);
      ASSERT_EQ(EncryptFileMapped("pass", a, b, options), kCryptOk);
      const std::string cipher = ReadFile(b);
      ASSERT_EQ(static_cast<std::int64_t>(cipher.size()), CipherFileSize(size));
      if (first.empty()) first = cipher;
      EXPECT_TRUE(cipher == first) << "every way writes the same bytes";
      ASSERT_EQ(DecryptFileMapped("pass", b, back, options), kCryptOk);
      EXPECT_TRUE(ReadFile(back) == plain);
    }
  }
}

TEST(FileCrypt, CipherFileSizesAndChunkLayout) {
  const std::int64_t sizes[][2] = {{1, 32},
                                   {16, 32},
                                   {17, 48},
                                   {2097152, 2097168},
                                   {2097153, 2097200},
                                   {4194304, 4194336},
                                   {6442450944, 6442500096}};
  for (const auto& s : sizes) EXPECT_EQ(CipherFileSize(s[0]), s[1]) << s[0];

  // Each cipher chunk is the padded encryption of its plain chunk alone.
  TempDir dir;
  const std::string plain = Pattern(static_cast<std::size_t>(4 * kMiB + 1), 7);
  WriteFile(dir.File("a"), plain);
  ASSERT_EQ(EncryptFileMapped("key", dir.File("a"), dir.File("b")), kCryptOk);
  const std::string cipher = ReadFile(dir.File("b"));
  const std::string expected = Encrypted("key", plain.substr(0, 2 * kMiB)) +
                               Encrypted("key", plain.substr(2 * kMiB, 2 * kMiB)) +
                               Encrypted("key", plain.substr(4 * kMiB));
  EXPECT_TRUE(cipher == expected);
}

TEST(FileCrypt, OneChunkFilesCrossWithTheCipherEngine) {
  TempDir dir;
  for (const std::int64_t size : {std::int64_t{1}, std::int64_t{1000}, 2 * kMiB}) {
    std::string plain = Pattern(static_cast<std::size_t>(size), 3);
    WriteFile(dir.File("a"), plain);
    ASSERT_EQ(EncryptFileMapped("crossing", dir.File("a"), dir.File("b")), kCryptOk);
    SecureBytes out;
    std::size_t length = 0;
    ASSERT_EQ(CCipherEngine::DecryptFtoM("crossing", dir.File("b"), out, length), 0) << size;
    EXPECT_TRUE(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)) == plain) << size;

    ASSERT_EQ(CCipherEngine::EncryptMtoF("crossing", reinterpret_cast<std::uint8_t*>(plain.data()), plain.size(),
                                         plain.size(), dir.File("c")),
              0);
    ASSERT_EQ(DecryptFileMapped("crossing", dir.File("c"), dir.File("d")), kCryptOk) << size;
    EXPECT_TRUE(ReadFile(dir.File("d")) == plain) << size;
  }
}

// The cause a job is refused for, found before it starts; the names proposed for a target.
TEST(CryptPaths, ProblemsAndProposedNames) {
  TempDir dir;
  const std::string plain = dir.File("plain"), empty = dir.File("empty"), link = dir.File("link");
  test::WriteFile(plain, "data");
  test::WriteFile(empty, "");
  ASSERT_EQ(::symlink(plain.c_str(), link.c_str()), 0);
  const struct {
    std::string source, target;
    CryptPathProblem expected;
  } cases[] = {
      {plain, dir.File("out"), CryptPathProblem::kNone},
      {plain, plain, CryptPathProblem::kTargetIsSource},
      {plain, link, CryptPathProblem::kTargetIsSource},
      {"", dir.File("out"), CryptPathProblem::kEmptyPath},
      {plain, "", CryptPathProblem::kEmptyPath},
      {dir.File("missing"), dir.File("out"), CryptPathProblem::kMissingSource},
      {dir.path().string(), dir.File("out"), CryptPathProblem::kSourceNotFile},
      {empty, dir.File("out"), CryptPathProblem::kEmptySource},
      {plain, dir.File("no/out"), CryptPathProblem::kMissingFolder},
      {plain, dir.File("out/"), CryptPathProblem::kMissingFolder},
      {plain, dir.path().string(), CryptPathProblem::kTargetIsFolder},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckCryptPaths(c.source, c.target), c.expected) << c.source << " -> " << c.target;

  EXPECT_EQ(ProposedCipherPath("/d/a.txt"), "/d/a.txt.enc");
  EXPECT_EQ(ProposedPlainPath("/d/a.txt.enc"), "/d/a.txt");
  EXPECT_EQ(ProposedPlainPath("a.enc"), "a");
  EXPECT_EQ(ProposedPlainPath("/d/a.bin"), "/d/a.bin.dec");
  EXPECT_EQ(ProposedPlainPath("/d/.enc"), "/d/.enc.dec");
  EXPECT_EQ(ProposedPlainPath("/d.enc/x"), "/d.enc/x.dec");
}

TEST(FileCrypt, RefusesBeforeWritingAnything) {
  TempDir dir;
  const std::string source = dir.File("source");
  const std::string content = Pattern(5000);
  WriteFile(source, content);
  WriteFile(dir.File("empty"), "");
  WriteFile(dir.File("plain-file"), "x");
  std::filesystem::create_hard_link(source, dir.File("hard-link"));
  std::filesystem::create_symlink(source, dir.File("soft-link"));
  std::filesystem::create_directory(dir.File("folder"));

  struct Case {
    std::string source;
    std::string target;
    int code;
  };
  const Case cases[] = {
      {source, source, kCryptFileFailed},
      {source, dir.File("hard-link"), kCryptFileFailed},
      {source, dir.File("soft-link"), kCryptFileFailed},
      {dir.File("soft-link"), source, kCryptFileFailed},
      {dir.File("missing"), dir.File("out"), kCryptFileFailed},
      {dir.File("folder"), dir.File("out"), kCryptFileFailed},
      {dir.File("empty"), dir.File("out"), kCryptBadData},
      {source, dir.File("folder"), kCryptFileFailed},
      {source, dir.File("folder") + "/", kCryptFileFailed},
      {source, dir.File("no-folder/out"), kCryptFileFailed},
      {source, dir.File("plain-file/out"), kCryptFileFailed},  // a folder that is a file: refused even to root
      {source, "", kCryptFileFailed},
  };
  const auto before = Entries(dir.path());
  for (const Case& c : cases) {
    for (const bool encrypt : {true, false}) {
      const int code =
          encrypt ? EncryptFileMapped("pw", c.source, c.target) : DecryptFileMapped("pw", c.source, c.target);
      EXPECT_EQ(code, c.code) << c.source << " -> " << c.target << (encrypt ? " encrypting" : " decrypting");
      EXPECT_EQ(Entries(dir.path()), before) << c.source << " -> " << c.target;
      EXPECT_TRUE(ReadFile(source) == content);
      EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
    }
  }
}

// Lets writes fail beyond `bytes` for as long as it lives: the file-size limit holds
// for root too. The signal that the limit raises is ignored so that writes fail.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

TEST(FileCrypt, FailedWriteLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string plain = Pattern(static_cast<std::size_t>(5 * kMiB));
  WriteFile(dir.File("a"), plain);
  ASSERT_EQ(EncryptFileMapped("pw", dir.File("a"), dir.File("b")), kCryptOk);
  WriteFile(dir.File("old"), "previous content");
  chmod(dir.File("old").c_str(), 0640);
  const auto before = Entries(dir.path());
  for (const Way& way : kWays) {
    const FileCryptOptions options{way.access, way.threads};
    FileSizeLimit limit(3 * kMiB);
    EXPECT_EQ(EncryptFileMapped("pw", dir.File("a"), dir.File("old"), options), kCryptFileFailed);
    EXPECT_EQ(DecryptFileMapped("pw", dir.File("b"), dir.File("old"), options), kCryptFileFailed);
    EXPECT_EQ(ReadFile(dir.File("old")), "previous content");
    EXPECT_EQ(Entries(dir.path()), before) << "no partial file";
  }
  // A complete write replaces the target and keeps its permission bits.
  ASSERT_EQ(DecryptFileMapped("pw", dir.File("b"), dir.File("old")), kCryptOk);
  EXPECT_TRUE(ReadFile(dir.File("old")) == plain);
  struct stat st {};
  stat(dir.File("old").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Raises the stop flag once the block hook has heard `after` bytes, which the
// engine sees at the end of that slice, before the end of the job.
struct StopAfter {
  static inline std::atomic<bool> stop{false};
  static inline std::int64_t heard = 0;
  static inline std::int64_t after = 0;
  static std::int32_t Hook(std::int32_t n) {
    heard += n;
    if (heard >= after) stop.store(true);
    return 0;
  }
};

TEST(FileCrypt, StopLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::int64_t size = 24 * kMiB + 5;
  WriteFile(dir.File("a"), Pattern(static_cast<std::size_t>(size)));
  ASSERT_EQ(EncryptFileMapped("pw", dir.File("a"), dir.File("b")), kCryptOk);
  const std::string cipher = ReadFile(dir.File("b"));
  WriteFile(dir.File("old"), "previous content");
  struct Case {
    bool encrypt;
    const char* source;
    const char* target;  // "old" exists; "new" does not
    FileAccess access;
    unsigned threads;
  };
  const Case cases[] = {
      {true, "a", "old", FileAccess::kReadWrite, 2},  {true, "a", "new", FileAccess::kReadWrite, 1},
      {false, "b", "old", FileAccess::kReadWrite, 2}, {false, "b", "new", FileAccess::kMapped, 2},
      {true, "a", "old", FileAccess::kMapped, 1},
  };
  const auto before = Entries(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encrypt ? "encrypt " : "decrypt ") + c.source + " into " + c.target);
    StopAfter::stop = false;
    StopAfter::heard = 0;
    StopAfter::after = 3 * kMiB;
    FileCryptOptions options{c.access, c.threads};
    options.stop = &StopAfter::stop;
    SetProgressHooks(nullptr, &StopAfter::Hook);
    const int code = c.encrypt ? EncryptFileMapped("pw", dir.File(c.source), dir.File(c.target), options)
                               : DecryptFileMapped("pw", dir.File(c.source), dir.File(c.target), options);
    ClearProgressHooks();
    EXPECT_EQ(code, kCryptStopped);
    // The workers see the flag at their next slice; how far the other thread got by
    // then depends on the machine's load, but the job never reaches its end.
    EXPECT_LT(StopAfter::heard, size) << "stopped before the end";
    EXPECT_EQ(ReadFile(dir.File("old")), "previous content");
    EXPECT_EQ(Entries(dir.path()), before) << "no partial or temporary file";
  }
  // A flag that is never raised changes nothing.
  std::atomic<bool> never{false};
  FileCryptOptions options;
  options.stop = &never;
  ASSERT_EQ(DecryptFileMapped("pw", dir.File("b"), dir.File("old"), options), kCryptOk);
  EXPECT_EQ(ReadFile(dir.File("old")), Pattern(static_cast<std::size_t>(size)));
  EXPECT_EQ(ReadFile(dir.File("b")), cipher);
}

TEST(FileCrypt, NewCipherFilesGetTheUsualPermissionsAndPlainFilesArePrivate) {
  TempDir dir;
  WriteFile(dir.File("a"), "some plain text");
  const mode_t saved = umask(027);
  const int encrypted = EncryptFileMapped("pw", dir.File("a"), dir.File("b"));
  const int decrypted = DecryptFileMapped("pw", dir.File("b"), dir.File("c"));
  umask(saved);
  ASSERT_EQ(encrypted, kCryptOk);
  ASSERT_EQ(decrypted, kCryptOk);
  // The plain file holds what was kept encrypted: its owner's alone, whatever the umask.
  for (const auto& [name, mode] : {std::pair{"b", 0640u}, std::pair{"c", 0600u}}) {
    struct stat st {};
    stat(dir.File(name).c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
  }
}

TEST(FileCrypt, TargetBehindALinkIsReplacedAndTheLinkStays) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  WriteFile(dir.File("a"), "plain text");
  WriteFile(dir.File("real/b"), "old");
  std::filesystem::create_symlink(dir.File("real/b"), dir.File("link"));
  ASSERT_EQ(EncryptFileMapped("pw", dir.File("a"), dir.File("link")), kCryptOk);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
  EXPECT_EQ(std::filesystem::file_size(dir.File("real/b")), 32u);
  EXPECT_EQ(Entries(dir.File("real")), std::set<std::string>{"b"});
}

TEST(FileCrypt, DamagedCipherFilesAndWrongPasswords) {
  TempDir dir;
  // Plain bytes 0 in the last data block: a file cut by one block then ends in a
  // block whose count byte decrypts to 0.
  std::string plain = Pattern(static_cast<std::size_t>(2 * kMiB + 100), 5);
  std::fill(plain.end() - 20, plain.end(), '\0');
  WriteFile(dir.File("a"), plain);
  ASSERT_EQ(EncryptFileMapped("right", dir.File("a"), dir.File("b")), kCryptOk);
  const std::string cipher = ReadFile(dir.File("b"));
  WriteFile(dir.File("old"), "kept");

  struct Case {
    const char* name;
    std::string content;
  };
  const Case refused[] = {
      {"cut by one byte", cipher.substr(0, cipher.size() - 1)},
      {"cut by one block", cipher.substr(0, cipher.size() - 16)},
      {"longer by one byte", cipher + "x"},
      {"a last piece of 8 bytes", cipher.substr(0, kCipherChunkSize + 8)},
  };
  for (const Case& c : refused) {
    for (const Way& way : kWays) {
      WriteFile(dir.File("damaged"), c.content);
      EXPECT_EQ(DecryptFileMapped("right", dir.File("damaged"), dir.File("old"), {way.access, way.threads}),
                kCryptCipherFailed)
          << c.name;
      EXPECT_EQ(ReadFile(dir.File("old")), "kept") << c.name;
    }
  }

  // A wrong password gives garbage or a refusal (a count byte outside 1 ... 16),
  // never a crash or a read outside a piece.
  int refusals = 0;
  for (const char* wrong : {"wrong", "Right", "right ", "r", "another", "x1", "x2", "x3", "x4", "x5", "x6", "x7"}) {
    for (const Way& way : kWays) {
      const int code = DecryptFileMapped(wrong, dir.File("b"), dir.File("out"), {way.access, way.threads});
      ASSERT_TRUE(code == kCryptOk || code == kCryptCipherFailed) << wrong;
      if (code == kCryptOk) {
        EXPECT_FALSE(ReadFile(dir.File("out")) == plain);
      }
      refusals += code == kCryptCipherFailed;
      std::filesystem::remove(dir.File("out"));
    }
  }
  EXPECT_GT(refusals, 0);
}

TEST(FileCrypt, ShortPiecesInsideAFileFollowEachOtherInTheOutput) {
  // Not what the encryption writes, but a valid reading: a full-size piece whose
  // length byte says its last block holds 5 bytes gives 2 097 141 plain bytes, and
  // the next piece's bytes come right after them.
  TempDir dir;
  const std::string first = Pattern(2097141, 11), second = Pattern(2 * kMiB, 12), third = Pattern(33, 13);
  const std::string cipher = Encrypted("k", first) + Encrypted("k", second) + Encrypted("k", third);
  ASSERT_EQ(Encrypted("k", first).size(), static_cast<std::size_t>(kCipherChunkSize));
  WriteFile(dir.File("b"), cipher);
  for (const Way& way : kWays) {
    ASSERT_EQ(DecryptFileMapped("k", dir.File("b"), dir.File("a"), {way.access, way.threads}), kCryptOk);
    EXPECT_TRUE(ReadFile(dir.File("a")) == first + second + third);
  }
}

// Counts what the block hook hears, and on which threads.
struct HookLog {
  static inline std::int64_t bytes = 0;
  static inline std::set<std::thread::id> threads;
  static std::int32_t Hook(std::int32_t n) {
    EXPECT_EQ(n, 16);
    bytes += n;
    threads.insert(std::this_thread::get_id());
    return 0;
  }
};

class RecordingTool : public CryptProgressTarget {
 public:
  void ShowCryptProgress(Kind, double fraction, std::int64_t) override {
    threads.insert(std::this_thread::get_id());
    fractions.push_back(fraction);
  }
  std::vector<double> fractions;
  std::set<std::thread::id> threads;
};

TEST(FileCrypt, BlockHookHearsEveryBlockOnTheCallingThread) {
  TempDir dir;
  const std::int64_t size = 10 * kMiB + 3;
  WriteFile(dir.File("a"), Pattern(static_cast<std::size_t>(size)));

  HookLog::bytes = 0;
  SetProgressHooks(nullptr, &HookLog::Hook);
  ASSERT_EQ(EncryptFileMapped("pw", dir.File("a"), dir.File("b"), {FileAccess::kReadWrite, 2}), kCryptOk);
  EXPECT_EQ(HookLog::bytes, CipherFileSize(size));
  HookLog::bytes = 0;
  ASSERT_EQ(DecryptFileMapped("pw", dir.File("b"), dir.File("c"), {FileAccess::kReadWrite, 2}), kCryptOk);
  EXPECT_EQ(HookLog::bytes, CipherFileSize(size));
  ClearProgressHooks();
  EXPECT_EQ(HookLog::threads, std::set<std::thread::id>{std::this_thread::get_id()});

  // The tool's own hook: the source size is recorded, reports come once per
  // mebibyte (1 % of 10 MiB is less), in order, from the calling thread.
  RecordingTool tool;
  SetCurrentCryptTool(&tool);
  SetProgressHooks(nullptr, &OnCipherBlock);
  tool.ResetCounters();
  const int code = EncryptFileMapped("pw", dir.File("a"), dir.File("b"), {FileAccess::kReadWrite, 2});
  ClearProgressHooks();
  SetCurrentCryptTool(nullptr);
  ASSERT_EQ(code, kCryptOk);
  EXPECT_EQ(tool.counters.sourceSize, size);
  EXPECT_EQ(tool.counters.reportStep, kMiB);
  ASSERT_EQ(tool.fractions.size(), 10u);
  EXPECT_TRUE(std::is_sorted(tool.fractions.begin(), tool.fractions.end()));
  EXPECT_EQ(tool.threads, std::set<std::thread::id>{std::this_thread::get_id()});

  // A failure before the size is known leaves it at 0.
  tool.ResetCounters();
  tool.counters.sourceSize = 99;
  SetCurrentCryptTool(&tool);
  EXPECT_EQ(EncryptFileMapped("pw", dir.File("missing"), dir.File("b")), kCryptFileFailed);
  SetCurrentCryptTool(nullptr);
  EXPECT_EQ(tool.counters.sourceSize, 0);
}

// Work on another thread (the window saving a database while a file job runs)
// is not heard by the hook of the thread that installed it.
TEST(FileCrypt, HooksBelongToTheThreadThatInstalledThem) {
  TempDir dir;
  WriteFile(dir.File("a"), Pattern(static_cast<std::size_t>(3 * kMiB)));
  HookLog::bytes = 0;
  SetProgressHooks(nullptr, &HookLog::Hook);
  std::thread other([&] {
    EXPECT_EQ(CurrentBlockHook(), nullptr);
    EXPECT_EQ(EncryptFileMapped("pw", dir.File("a"), dir.File("b")), kCryptOk);
    std::uint8_t plain[64] = "a database image";
    EXPECT_EQ(CCipherEngine::EncryptMtoF("pw", plain, 16, sizeof plain, dir.File("c")), 0);
  });
  other.join();
  EXPECT_EQ(HookLog::bytes, 0);
  ASSERT_EQ(EncryptFileMapped("pw", dir.File("a"), dir.File("b")), kCryptOk);
  EXPECT_EQ(HookLog::bytes, CipherFileSize(3 * kMiB));
  ClearProgressHooks();
}

TEST(FileCrypt, MappedBlocksAtAnyOffset) {
  TempDir dir;
  const std::string content = Pattern(3 * 4096 + 100);
  WriteFile(dir.File("f"), content);
  const int fd = ::open(dir.File("f").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::string buffer(5000, '\0');
  ASSERT_TRUE(ReadMappedBlock(fd, 4000, buffer.data(), 5000));  // across a page boundary
  EXPECT_TRUE(buffer == content.substr(4000, 5000));
  ASSERT_TRUE(WriteMappedBlock(fd, 8190, "abcdef", 6));
  EXPECT_FALSE(ReadMappedBlock(fd, static_cast<std::int64_t>(content.size()) - 10, buffer.data(), 11));
  EXPECT_FALSE(WriteMappedBlock(fd, static_cast<std::int64_t>(content.size()), "x", 1));
  EXPECT_FALSE(ReadMappedBlock(fd, -1, buffer.data(), 1));
  ::close(fd);
  EXPECT_EQ(ReadFile(dir.File("f")).substr(8188, 10), content.substr(8188, 2) + "abcdef" + content.substr(8196, 2));
}

}  // namespace
}  // namespace quillet::tools
