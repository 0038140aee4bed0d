// The file tool commands: encrypt-file, decrypt-file and md5.
#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "cli_context.h"
#include "fs/write_failure_text.h"
#include "interrupt_guard.h"
#include "text/code_page.h"
#include "tools/crypt_progress.h"
#include "tools/file_crypt.h"
#include "tools/md5.h"

namespace quillet::cli {
namespace {

// The progress texts of the file tool, in English.
constexpr const char* kStartPattern = "Start time: %s";
constexpr const char* kProgressPattern = "Progress: %d%%  Remaining: %s  End: %s";
constexpr const char* kEndPattern = "Done. Elapsed: %s  Data: %s";

const char* CryptResultMessage(int code) {
  switch (code) {
    case tools::kCryptOk:
      return "success";
    case tools::kCryptFileFailed:
      return "file operation failed";
    case tools::kCryptNoMemory:
      return "memory operation failed";
    case tools::kCryptBadData:
      return "bad data";
    default:
      return "encryption or decryption failed";
  }
}

// Shows the progress of a file job on standard error, one line rewritten in place,
// when standard error is a terminal; otherwise nothing.
class TerminalProgress : public tools::CryptProgressTarget {
 public:
  TerminalProgress() : shown_(::isatty(STDERR_FILENO) == 1) {}

  void ShowCryptProgress(Kind kind, double fraction, std::int64_t sourceSize) override {
    if (!shown_) return;
    const tools::LocalDateTime now = tools::LocalNow();
    switch (kind) {
      case Kind::kStart:
        Show(caption_.Start(kStartPattern, now));
        break;
      case Kind::kProgress:
        if (const auto text = caption_.Progress(kProgressPattern, now, fraction)) Show(*text);
        break;
      case Kind::kEnd:
        Show(caption_.End(kEndPattern, now, sourceSize));
        std::cerr << '\n';
        break;
    }
  }

 private:
  static void Show(const std::string& text) { std::cerr << "\r\x1b[K" << text << std::flush; }

  bool shown_;
  tools::CryptCaption caption_;
};

int RunFileJob(CliContext& context, bool encrypt, const std::string& source, const std::string& target, bool force) {
  // A wrong password is not always recognised, so an existing target is replaced only
  // when asked for: it could be replaced by garbage.
  struct stat st {};
  const bool targetExisted = ::lstat(target.c_str(), &st) == 0;
  if (!force && targetExisted) return Fail(target + " already exists; use --force to replace it");
  // A mistyped encryption password would lock the data away: on a terminal it is typed twice.
  const auto typed = encrypt ? context.passwords.ReadNew("Encryption password", "Repeat the encryption password")
                             : context.passwords.Read("Decryption password");
  if (!typed) return kExitFailure;
  // The key text is the password in the code page, as the desktop tool takes it.
  const auto password = TypedKeyText(*typed, true);
  if (!password) return kExitFailure;
  const std::string_view key(password->data(), password->size());

  TerminalProgress progress;
  // Ctrl+C stops the job and leaves no partial or temporary file behind.
  InterruptGuard interrupt;
  tools::FileCryptOptions options;
  options.stop = &interrupt.Flag();
  const int code = tools::RunCryptOperation(progress, encrypt, key, source, target, options);
  const int cause = errno;
  if (code == tools::kCryptStopped) {
    std::cerr << "quillet-cli: interrupted; '" << target << "' is as it was\n";
    return interrupt.ResendSignal();
  }

  if (code != tools::kCryptOk) {
    std::string message =
        std::string(encrypt ? "cannot encrypt '" : "cannot decrypt '") + source + "' into '" + target + "': ";
    if (code == tools::kCryptFileFailed && fs::LastWriteReport().outcome == fs::WriteOutcome::kFolderRefused) {
      return Fail(message + fs::DescribeWriteFailure(target, fs::LastWriteReport()));
    }
    message += CryptResultMessage(code);
    if (code == tools::kCryptFileFailed) message += SystemReason(cause);
    // A failed job never writes the target in place: it is left as it was, or not made.
    return Fail(message + (targetExisted ? "; '" + target + "' is as it was" : "; no file was made"));
  }
  return kExitOk;
}

struct Md5Request {
  std::string file;
  std::string text;
  bool lower = false;
  std::string check;
};

int RunMd5(const Md5Request& request, bool fromText, bool checking) {
  tools::Md5Digest digest{};
  if (fromText) {
    const auto textDigest = tools::Md5OfText(request.text);
    if (!textDigest) return Fail("the text is not valid UTF-8");
    digest = *textDigest;
  } else {
    switch (tools::Md5OfFile(request.file, digest)) {
      case tools::Md5FileResult::kOk:
        break;
      case tools::Md5FileResult::kCannotOpen:
        return Fail("cannot open the file '" + request.file + "'" + SystemReason(errno));
      case tools::Md5FileResult::kReadFailed:
      case tools::Md5FileResult::kStopped:
        return Fail("cannot read the file '" + request.file + "'" + SystemReason(errno));
    }
  }
  const std::string shown = tools::Md5Hex(digest, !request.lower);
  std::cout << shown << '\n';
  if (!checking) return kExitOk;

  // The check value is compared as the dialog compares it: in the code page.
  const std::string check = text::Utf8ToAnsi(request.check).value_or(request.check);
  const bool equal = tools::Md5Matches(shown, check);
  std::cout << (equal ? "Check result: MD5 == check value" : "Check result: MD5 != check value") << '\n';
  return equal ? kExitOk : kExitFailure;
}

}  // namespace

void RegisterFileCommands(CLI::App& app, CliContext& context) {
  struct Paths {
    std::string source;
    std::string target;
    bool force = false;
  };
  auto paths = std::make_shared<Paths>();

  CLI::App* encrypt = app.add_subcommand("encrypt-file", "Encrypt a file of any size into a cipher file");
  encrypt->add_option("SOURCE", paths->source, "The plain file")->required();
  encrypt->add_option("TARGET", paths->target, "The cipher file to write")->required();
  encrypt->add_flag("--force", paths->force, "Replace TARGET if it exists (its content is lost)");
  encrypt->callback([&context, paths] {
    context.exitStatus = RunFileJob(context, true, paths->source, paths->target, paths->force);
  });

  CLI::App* decrypt = app.add_subcommand("decrypt-file", "Decrypt a cipher file back into the plain file");
  decrypt->add_option("SOURCE", paths->source, "The cipher file")->required();
  decrypt->add_option("TARGET", paths->target, "The plain file to write (new files are private to you)")->required();
  decrypt->add_flag("--force", paths->force, "Replace TARGET if it exists (its content is lost)");
  decrypt->callback([&context, paths] {
    context.exitStatus = RunFileJob(context, false, paths->source, paths->target, paths->force);
  });

  auto request = std::make_shared<Md5Request>();
  CLI::App* md5 = app.add_subcommand("md5", "Print the MD5 digest of a file or of a text, and compare it");
  CLI::Option* file = md5->add_option("FILE", request->file, "The file to digest");
  CLI::Option* text =
      md5->add_option("--string", request->text, "Digest this text (its bytes in the GB18030 code page) instead");
  file->excludes(text);
  md5->add_flag("--lower", request->lower, "Lower-case hexadecimal digits (upper case by default)");
  CLI::Option* check =
      md5->add_option("--check", request->check,
                      "Compare the digest with this value (letter case ignored); exit status 1 when they differ");
  md5->callback([&context, request, file, text, check] {
    if (file->count() == 0 && text->count() == 0) throw CLI::RequiredError("FILE or --string");
    context.exitStatus = RunMd5(*request, text->count() != 0, check->count() != 0);
  });
}

}  // namespace quillet::cli
