#pragma once
// IDs of the browser host's texts in the string tables: the "显示" items, the
// questions a browser's requests put to the person, and the messages about them.

namespace quillet::string_id {

inline constexpr int kBrowserIntegrationOn = 62600;
inline constexpr int kBrowserIntegrationOff = 62601;
inline constexpr int kBrowserConnectTitle = 62603;
inline constexpr int kBrowserConnectText = 62604;  // %1: database file, %2: key fingerprint
inline constexpr int kBrowserConnectionName = 62605;
inline constexpr int kBrowserConnect = 62606;
inline constexpr int kBrowserDeny = 62607;
inline constexpr int kBrowserSiteTitle = 62608;
inline constexpr int kBrowserSiteText = 62609;  // %1: site, %2: connection
inline constexpr int kBrowserThisTime = 62610;
inline constexpr int kBrowserAlways = 62611;
inline constexpr int kBrowserSaveTitle = 62612;
inline constexpr int kBrowserSaveText = 62613;    // %1: connection, %2: site, %3: user name
inline constexpr int kBrowserUpdateText = 62614;  // %1: connection, %2: account, %3: site
inline constexpr int kBrowserSave = 62615;
inline constexpr int kBrowserUpdate = 62616;
inline constexpr int kBrowserCategory = 62617;  // the default category of saved logins
inline constexpr int kBrowserConnectionsTitle = 62618;
inline constexpr int kBrowserRemoveConnection = 62619;
inline constexpr int kBrowserClose = 62620;
inline constexpr int kBrowserNoDatabase = 62621;
inline constexpr int kBrowserReplaceOther = 62622;  // %1: browser, %2: the other program
inline constexpr int kBrowserTurnedOn = 62623;      // %1: one line per browser
inline constexpr int kBrowserTurnedOff = 62624;     // %1: one line per browser
inline constexpr int kBrowserSaveFailed = 62625;    // %1: why
inline constexpr int kBrowserNoConnections = 62626;
inline constexpr int kBrowserPlaceDone = 62627;     // %1: browser
inline constexpr int kBrowserPlaceFailed = 62628;   // %1: browser, %2: why
inline constexpr int kBrowserCannotListen = 62629;  // %1: why

}  // namespace quillet::string_id
