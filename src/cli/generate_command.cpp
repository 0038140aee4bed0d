// The generate command: random passwords from the same generator as the window's
// "构造密码", drawing on the system's generator and, like the window by default, holding
// a character of each class asked for.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "cli_context.h"
#include "passwords/password_generator.h"
#include "random/system_random.h"

namespace quillet::cli {

void RegisterGenerateCommand(CLI::App& app, CliContext& context) {
  struct Options {
    int length = passwords::kDefaultLength;
    int count = 1;
    bool anyMix = false;
    passwords::CharacterClasses classes;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand(
      "generate",
      "Print random passwords, one a line, each holding at least one character of every class asked for. Without a "
      "class option: digits, lower and upper case letters");
  cmd->add_option("--length", o->length, "Characters per password (1-32, default 16)")
      ->check(CLI::Range(passwords::kMinLength, passwords::kMaxLength));
  cmd->add_flag("--digits", o->classes.digits, "Digits 0-9");
  cmd->add_flag("--lower", o->classes.lowercase, "Lower case letters a-z");
  cmd->add_flag("--upper", o->classes.uppercase, "Upper case letters A-Z");
  cmd->add_flag("--other", o->classes.other, "The 32 punctuation marks of ASCII (no space)");
  cmd->add_flag("--no-each-class", o->anyMix,
                "Do not insist on one character of each class: every character drawn from all of them alike");
  cmd->add_option("--count", o->count, "How many passwords (default 1)")->check(CLI::Range(1, 1000000));
  cmd->callback([o, &context] {
    const passwords::CharacterClasses classes = o->classes.Any() ? o->classes : passwords::kDefaultClasses;
    // Every character draws its randomness from system_random::Next through this callable.
    const RandomSource draw = [] { return system_random::Next(); };
    for (int i = 0; i < o->count; ++i) {
      // The last argument asks for one character of each chosen class unless --no-each-class was
      // given.
      const SecureString password = passwords::MakePassword(classes, o->length, draw, !o->anyMix);
      // The password is written with its size rather than as a C string, so exactly its bytes are
      // output, followed by a line break.
      std::cout.write(password.data(), static_cast<std::streamsize>(password.size())) << '\n';
    }
    std::cout.flush();
    // Checking the stream after the flush catches a write that failed for any of the passwords.
    context.exitStatus = std::cout ? kExitOk : Fail("cannot write to standard output");
  });
}

}  // namespace quillet::cli
