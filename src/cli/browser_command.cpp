// The browser command: switches the browsers' access to the running window on and off
// by writing or removing the host manifests, as the window's "浏览器集成" does, for
// scripts and for desktops where the window is not at hand.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "browser/host_manifests.h"
#include "cli_context.h"
#include "settings/module_path.h"

namespace quillet::cli {
namespace {

void PrintChanges(const std::vector<browser::ManifestChange>& changes, int& status) {
  for (const browser::ManifestChange& change : changes) {
    std::cout << change.place.browser << ": " << (change.done ? "done" : "not changed, " + change.why) << " ("
              << change.place.path << ")\n";
    if (!change.done) status = kExitFailure;
  }
}

}  // namespace

void RegisterBrowserCommand(CLI::App& app, CliContext& context) {
  auto proxy = std::make_shared<std::string>(CModulePath::GetDirectory() + "quillet-proxy");
  auto replace = std::make_shared<bool>(false);
  CLI::App* cmd = app.add_subcommand("browser", "The browser extension's access to the running window");
  cmd->require_subcommand(1);
  cmd->add_option("--proxy", *proxy, "The host program the manifests name (default: quillet-proxy beside this one)");

  CLI::App* enable = cmd->add_subcommand(
      "enable", "Write the host manifests for Firefox, Chromium and Chrome; another program's manifest stays");
  enable->add_flag("--replace", *replace,
                   "Replace another program's manifest too; it is kept aside and put back by disable");
  // A running window sees the note in the settings and starts or stops listening.
  enable->callback([proxy, replace, &context] {
    PrintChanges(browser::EnableManifests(*proxy, *replace), context.exitStatus);
    browser::NoteIntegration(true);
  });

  cmd->add_subcommand("disable", "Remove our host manifests and put back what they replaced")
      ->callback([proxy, &context] {
        PrintChanges(browser::DisableManifests(*proxy), context.exitStatus);
        browser::NoteIntegration(false);
      });

  cmd->add_subcommand("status", "Show whose host manifest each browser finds")->callback([proxy] {
    for (const browser::ManifestStatus& s : browser::ManifestStatuses(*proxy)) {
      std::cout << s.place.browser << ": ";
      switch (s.state) {
        case browser::ManifestState::kAbsent:
          std::cout << "off";
          break;
        case browser::ManifestState::kOurs:
          std::cout << "on";
          break;
        case browser::ManifestState::kOther:
          std::cout << "another program's: " << (s.program.empty() ? "(unreadable)" : s.program);
          break;
      }
      if (s.savedOther) std::cout << " (another program's manifest kept aside)";
      std::cout << " (" << s.place.path << ")\n";
    }
  });
}

}  // namespace quillet::cli
