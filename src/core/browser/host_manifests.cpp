/*
 * Finds, writes and removes the native-messaging manifests that point browsers at the host
 * program. ManifestPlaces lists the files, and ManifestStatuses reads each one to tell ours
 * (naming proxyPath) from another program's. EnableManifests and DisableManifests act on those
 * statuses place by place. They report each outcome in a ManifestChange instead of stopping at the
 * first failure. Another program's manifest is renamed aside with kSavedSuffix and renamed back on
 * disable.
 */
#include "browser/host_manifests.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "fs/atomic_file.h"
#include "fs/folders.h"
#include "fs/read_file.h"
#include "settings/config_folder.h"
#include "settings/settings.h"

namespace quillet::browser {
namespace {

using nlohmann::json;

// Appended to a manifest path to name the file where another program's manifest is kept while ours
// is in place.
constexpr const char* kSavedSuffix = ".quillet-saved";

std::string Home() {
  const char* home = std::getenv("HOME");
  // Only an absolute HOME is used. Otherwise the result is empty and the Firefox place is not
  // listed.
  return home != nullptr && home[0] == '/' ? std::string(home) : std::string();
}

bool Exists(const std::string& path) {
  struct stat st {};
  // Uses lstat, so a symbolic link counts as present even when it points nowhere.
  return ::lstat(path.c_str(), &st) == 0;
}

// The program a manifest names; empty for one that does not read.
std::string ProgramOf(const std::string& path) {
  const fs::FileText file = fs::ReadFileText(path);
  if (file.error != 0) return {};
  // Parsed without exceptions: bad JSON becomes a discarded value, which is not an object, so the
  // result is empty.
  const json doc = json::parse(file.text, nullptr, false);
  if (!doc.is_object()) return {};
  const auto found = doc.find("path");
  return found != doc.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool WriteManifest(const ManifestPlace& place, const std::string& proxyPath, std::string& why) {
  // Missing folders are made with mode 0700, and the manifest is written atomically with mode
  // 0644. On either failure the errno text goes to `why`.
  if (!fs::CreateFolders(fs::FolderOf(place.path), 0700)) {
    why = std::strerror(errno);
    return false;
  }
  const std::string text = ManifestText(place, proxyPath);
  if (!fs::WriteFileAtomically(place.path, text.data(), text.size(), 0644)) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::vector<ManifestPlace> ManifestPlaces() {
  std::vector<ManifestPlace> places;
  const std::string file = std::string(kHostName) + ".json";
  if (const std::string home = Home(); !home.empty()) {
    places.push_back({"Firefox", home + "/.mozilla/native-messaging-hosts/" + file, true});
  }
  if (const std::string config = UserConfigHome(); !config.empty()) {
    places.push_back({"Chromium", config + "chromium/NativeMessagingHosts/" + file, false});
    places.push_back({"Chrome", config + "google-chrome/NativeMessagingHosts/" + file, false});
  }
  return places;
}

std::string ManifestText(const ManifestPlace& place, const std::string& proxyPath) {
  json doc = {
      {"name", kHostName}, {"description", "Quillet: logins for the browser"}, {"path", proxyPath}, {"type", "stdio"}};
  // The place marked firefox gets a list of allowed extensions; the other places get the two fixed
  // extension origins.
  if (place.firefox) {
    doc["allowed_extensions"] = {"keepassxc-browser@keepassxc.org"};
  } else {
    doc["allowed_origins"] = {"chrome-extension://oboonakemofpalcgghocfoadofidjkkk/",
                              "chrome-extension://pdffhmdngciaglkoonimfcmckehcpafo/"};
  }
  // Four-space indentation and a final newline.
  return doc.dump(4) + "\n";
}

std::vector<ManifestStatus> ManifestStatuses(const std::string& proxyPath) {
  std::vector<ManifestStatus> out;
  for (const ManifestPlace& place : ManifestPlaces()) {
    ManifestStatus status;
    status.place = place;
    // A kept-aside file is noted even when no manifest is there now.
    status.savedOther = Exists(place.path + kSavedSuffix);
    if (Exists(place.path)) {
      status.program = ProgramOf(place.path);
      // A manifest is ours only when the program it names equals proxyPath exactly. An unreadable
      // manifest gives an empty program and counts as another program's.
      status.state = status.program == proxyPath ? ManifestState::kOurs : ManifestState::kOther;
    }
    out.push_back(std::move(status));
  }
  return out;
}

std::vector<ManifestChange> EnableManifests(const std::string& proxyPath, bool replaceOthers) {
  std::vector<ManifestChange> out;
  for (const ManifestStatus& status : ManifestStatuses(proxyPath)) {
    ManifestChange change{status.place, false, {}};
    // An absent manifest or one of ours is simply written again; only another program's manifest
    // needs a decision.
    if (status.state == ManifestState::kOther) {
      if (!replaceOthers) {
        change.why = "another program's manifest is there: " +
                     (status.program.empty() ? std::string("(unreadable)") : status.program);
        out.push_back(std::move(change));
        continue;
      }
      // Keep the other program's file to put it back; an older kept file stays.
      const std::string saved = status.place.path + kSavedSuffix;
      // When a kept file already exists, the rename is skipped, and ours then overwrites the other
      // program's current manifest without keeping it.
      if (!status.savedOther && ::rename(status.place.path.c_str(), saved.c_str()) != 0) {
        change.why = std::strerror(errno);
        out.push_back(std::move(change));
        continue;
      }
    }
    // Reached for absent places, our own places and places whose manifest was moved aside; `done`
    // comes from the write.
    change.done = WriteManifest(status.place, proxyPath, change.why);
    out.push_back(std::move(change));
  }
  return out;
}

std::vector<ManifestChange> DisableManifests(const std::string& proxyPath) {
  std::vector<ManifestChange> out;
  for (const ManifestStatus& status : ManifestStatuses(proxyPath)) {
    // Starts as done: a place with nothing of ours and nothing kept has nothing to undo.
    ManifestChange change{status.place, true, {}};
    // Ours is unlinked first. When that fails, the kept file stays aside so it is not put over
    // ours.
    if (status.state == ManifestState::kOurs && ::unlink(status.place.path.c_str()) != 0) {
      change.done = false;
      change.why = std::strerror(errno);
    } else if (status.savedOther && status.state != ManifestState::kOther) {
      const std::string saved = status.place.path + kSavedSuffix;
      if (::rename(saved.c_str(), status.place.path.c_str()) != 0) {
        change.done = false;
        change.why = std::strerror(errno);
      }
    }
    out.push_back(std::move(change));
  }
  return out;
}

// Stores 1 or 0 under the section and key declared in the header.
void NoteIntegration(bool on) { CSettings().WriteInt(kIntegrationSection, kIntegrationKey, on ? 1 : 0); }

}  // namespace quillet::browser
