// The database commands (new, ls, show, add-category, ...).
#include "cli_context.h"

namespace quillet::cli {

void RegisterDatabaseCommands(CLI::App&, CliContext&) {}

}  // namespace quillet::cli
