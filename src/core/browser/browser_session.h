#pragma once
// One browser's conversation with the window: the extension's protocol, message by
// message. The session keeps the key pairs it made for the browser's clients and asks
// the window (BrowserWindow) for everything that touches the database or needs a
// person's answer. It answers every request with exactly one message (or none for a
// notice), and gives nothing of the database while none is open.
//
// Plain messages: {"action":"change-public-keys","publicKey","nonce","clientID"};
// every other request is {"action","message","nonce","clientID"} where "message" is
// a crypto_box of the JSON request under the client's key and the nonce. An answer
// is boxed under the request's nonce plus one and carries that nonce outside and
// inside; errors are plain {"action","errorCode","error"} with the codes below.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/box_crypto.h"
#include "browser/trust_store.h"

namespace quillet::browser {

// The protocol's error codes.
enum class ErrorCode : int {
  kUnknown = 0,
  kDatabaseNotOpened = 1,
  kDatabaseHashNotReceived = 2,
  kClientPublicKeyNotReceived = 3,
  kCannotDecryptMessage = 4,
  kTimeoutOrNotConnected = 5,
  kActionCancelledOrDenied = 6,
  kPublicKeyNotFound = 7,
  kAssociationFailed = 8,
  kKeyChangeFailed = 9,
  kEncryptionKeyUnrecognized = 10,
  kNoSavedDatabasesFound = 11,
  kIncorrectAction = 12,
  kEmptyMessageReceived = 13,
  kNoUrlProvided = 14,
  kNoLoginsFound = 15,
};

// The version the extension is told. It switches the extension's features by this
// number (the identity key at associate, the password generator), so it names the
// protocol level we speak, not this program's release.
inline constexpr const char* kProtocolVersion = "2.7.0";

// An account as a browser sees it; texts in UTF-8.
struct BrowserAccount {
  std::string uuid;  // stable for the account while its category and name stay
  std::string category;
  std::string name;
  std::string login;
  std::string password;
  std::string url;
  std::string totp;  // the one-time code of this moment; empty when the account has none
  ~BrowserAccount();
};

struct LoginToSave {
  std::string connection;  // the name of the connection that asks
  std::string login;
  std::string password;
  std::string url;
  std::string uuid;  // the account to update; empty for a new one
  ~LoginToSave();
};

enum class SiteAnswer { kThisTime, kAlways, kDeny };
enum class SaveResult { kCreated, kUpdated, kRefused, kFailed };

// What the session needs of the program that holds the database.
class BrowserWindow {
 public:
  virtual ~BrowserWindow() = default;
  // The open database's trust, or null while no database is open (or it is locked).
  virtual TrustStore* Trust() = 0;
  // Asks the person whether to connect the browser whose identity key's fingerprint
  // is given; the name given to the connection, or nullopt when refused.
  virtual std::optional<std::string> AskConnect(std::string_view fingerprint) = 0;
  // The open database's accounts.
  virtual std::vector<BrowserAccount> Accounts() = 0;
  // Asks whether `site` may have the passwords of `accounts` (all of which serve it).
  virtual SiteAnswer AskSiteAccess(std::string_view connection, std::string_view site,
                                   const std::vector<const BrowserAccount*>& accounts) = 0;
  // Asks where to put a new login, or whether to update an account, then saves.
  virtual SaveResult SaveLogin(const LoginToSave& login) = 0;
  virtual std::string GeneratePassword() = 0;
  virtual void Lock() = 0;
  // The browser asked for the database: the window comes forward to be unlocked.
  virtual void AskUnlock() = 0;
};

class BrowserSession {
 public:
  explicit BrowserSession(BrowserWindow& window);
  ~BrowserSession();

  // The answer to one message (UTF-8 JSON); empty when none is due.
  std::string Handle(std::string_view request);

  // The plain notices the window sends every connected browser.
  static std::string LockedNotice();
  static std::string UnlockedNotice();

  // The answer to `request` when no window runs to take it: "database not opened".
  static std::string NoWindowAnswer(std::string_view request);

  // "scheme://host:port" of a page's URL, the unit site answers are kept for; empty
  // for a URL that names no site.
  static std::string SiteOf(std::string_view url);

 private:
  struct Client;
  BrowserWindow& window_;
  std::map<std::string, std::unique_ptr<Client>> clients_;
};

std::string ErrorText(ErrorCode code);
// The fingerprint shown for an identity key: its first bytes' digest, grouped hex.
std::string KeyFingerprint(std::string_view keyBase64);

}  // namespace quillet::browser
