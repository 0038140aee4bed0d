// quillet-cli: the command-line front end over Quillet's core, for scripts.
// Data goes to standard output; prompts and errors to standard error. Exit status:
// 0 success, 1 failure, 2 usage error, 3 database busy.

#include <CLI/CLI.hpp>

#include <csignal>
#include <exception>
#include <iostream>

#include "cli_context.h"
#include "secure/process_guard.h"

int main(int argc, char** argv) {
  quillet::GuardProcess();
  using namespace quillet::cli;
  // A file size limit (ulimit -f) makes a write fail with EFBIG and the usual
  // message, instead of killing the process in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);

  CLI::App app{"Quillet: keep passwords in an encrypted database file, from the command line."};
  app.name("quillet-cli");
  app.require_subcommand(1, 1);
  app.fallthrough();

  CliContext context;
  app.add_flag("--password-stdin", context.passwordFromStdin,
               "Read passwords from standard input, one line each, instead of the terminal");
  app.add_option("--wait", context.lockWaitSeconds,
                 "How many seconds a command that changes a database waits while another program writes it "
                 "(default 10); then it fails with exit status 3")
      ->check(CLI::Range(0.0, 86400.0))
      ->option_text("SECONDS");

  RegisterDatabaseCommands(app, context);
  RegisterExchangeCommands(app, context);
  RegisterFileCommands(app, context);
  RegisterGenerateCommand(app, context);
  RegisterBrowserCommand(app, context);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitUsage;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return context.exitStatus;
}
