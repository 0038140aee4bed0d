// The file tool commands (encrypt-file, decrypt-file, md5).
#include "cli_context.h"

namespace quillet::cli {

void RegisterFileCommands(CLI::App&, CliContext&) {}

}  // namespace quillet::cli
