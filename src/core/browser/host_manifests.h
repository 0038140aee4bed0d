#pragma once
// The browsers find their native-messaging hosts through small JSON files, one per
// host name, in a folder per browser. Switching the integration on writes ours under
// the extension's host name for Firefox, Chromium and Chrome; a file there that names
// another program is left alone unless the caller says it may be replaced, and is then
// kept beside ours and put back when the integration is switched off.

#include <string>
#include <vector>

namespace quillet::browser {

inline constexpr const char* kHostName = "org.keepassxc.keepassxc_browser";

struct ManifestPlace {
  std::string browser;  // "Firefox", "Chromium", "Chrome"
  std::string path;     // the manifest file
  bool firefox = false;
};

// The three places, from $HOME and the user's configuration folder.
std::vector<ManifestPlace> ManifestPlaces();

enum class ManifestState {
  kAbsent,  // no manifest under the host name
  kOurs,    // ours, naming `proxyPath`
  kOther,   // another program's (or one that does not read)
};

struct ManifestStatus {
  ManifestPlace place;
  ManifestState state = ManifestState::kAbsent;
  std::string program;      // the program a manifest names, when it names one
  bool savedOther = false;  // another program's manifest is kept aside, to go back
};

// `proxyPath` is the absolute path of the host program.
std::vector<ManifestStatus> ManifestStatuses(const std::string& proxyPath);
// The manifest text for a place.
std::string ManifestText(const ManifestPlace& place, const std::string& proxyPath);

struct ManifestChange {
  ManifestPlace place;
  bool done = false;
  std::string why;  // when not done: what stopped it
};

// Writes ours in every place; another program's manifest is replaced (and kept aside)
// only with `replaceOthers`.
std::vector<ManifestChange> EnableManifests(const std::string& proxyPath, bool replaceOthers);
// Removes ours and puts back what was kept aside.
std::vector<ManifestChange> DisableManifests(const std::string& proxyPath);

// Notes in the settings (section "Browser", "Integration", 1 or 0) that the
// integration was switched on or off. A running window watches the settings folder
// and looks at the manifests again, so that switching it from elsewhere (quillet-cli)
// takes effect without a restart.
void NoteIntegration(bool on);
inline constexpr const char* kIntegrationSection = "Browser";
inline constexpr const char* kIntegrationKey = "Integration";

}  // namespace quillet::browser
