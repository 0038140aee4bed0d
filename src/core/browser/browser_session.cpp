/*
 * Runs the browser extension's protocol for one browser. Handle parses each JSON message.
 * change-public-keys makes a Client with a fresh key pair stored under its clientID. Every other
 * listed action must come from such a client, decrypt under its keys and repeat its outer action
 * inside. The window's TrustStore, fetched per request, must exist for any of these. associate or
 * test-associate binds the client to a connection and the current database hash, and the remaining
 * actions need that binding. Errors go out plain through ErrorAnswer.
 */
#include "browser/browser_session.h"

#include <sodium.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <nlohmann/json.hpp>

#include "browser/site_match.h"

namespace quillet::browser {
namespace {

using nlohmann::json;

// More clients than a browser ever makes in one connection (one per start of the
// extension); beyond it the oldest key pairs go.
constexpr std::size_t kMaxClients = 16;
constexpr std::size_t kMaxClientIdBytes = 256;

// Zeroes the bytes before clearing, since clear alone leaves the old characters in the string's
// buffer.
void Wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

// A missing key and a non-string value both give an empty string, so callers treat absent,
// wrong-typed and empty fields alike.
std::string Text(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The code travels as decimal text, for example kNoLoginsFound as "15". A non-empty requestID is
// echoed so the extension can match the error to its request.
std::string ErrorAnswer(const std::string& action, ErrorCode code, const json& request) {
  json answer = {{"action", action}, {"errorCode", std::to_string(static_cast<int>(code))}, {"error", ErrorText(code)}};
  if (const std::string requestId = Text(request, "requestID"); !requestId.empty()) answer["requestID"] = requestId;
  return answer.dump();
}

}  // namespace

BrowserAccount::~BrowserAccount() {
  Wipe(password);
  Wipe(totp);
}
LoginToSave::~LoginToSave() { Wipe(password); }

struct BrowserSession::Client {
  BoxKeyPair keys;
  PublicKey peer{};
  // Taken from a counter that only grows, so the smallest value marks the client keyed longest
  // ago; eviction relies on this.
  std::uint64_t order = 0;
  // The connection this client proved at associate or test-associate, and the
  // database it holds for: nothing else is given before.
  std::string connection;
  std::string databaseHash;
  // The accounts given to this client by get-logins, after the site's answer: the only
  // ones whose one-time code it may ask for by uuid.
  std::set<std::string> served;
};

BrowserSession::BrowserSession(BrowserWindow& window) : window_(window) {}
BrowserSession::~BrowserSession() = default;

std::string ErrorText(ErrorCode code) {
  switch (code) {
    case ErrorCode::kDatabaseNotOpened:
      return "Database not opened";
    case ErrorCode::kDatabaseHashNotReceived:
      return "Database hash not available";
    case ErrorCode::kClientPublicKeyNotReceived:
      return "Client public key not received";
    case ErrorCode::kCannotDecryptMessage:
      return "Cannot decrypt message";
    case ErrorCode::kTimeoutOrNotConnected:
      return "Timeout or not connected";
    case ErrorCode::kActionCancelledOrDenied:
      return "Action cancelled or denied";
    case ErrorCode::kPublicKeyNotFound:
      return "Message encryption failed";
    case ErrorCode::kAssociationFailed:
      return "Association failed";
    case ErrorCode::kKeyChangeFailed:
      return "Key change was not successful";
    case ErrorCode::kEncryptionKeyUnrecognized:
      return "Encryption key is not recognized";
    case ErrorCode::kNoSavedDatabasesFound:
      return "No saved databases found";
    case ErrorCode::kIncorrectAction:
      return "Incorrect action";
    case ErrorCode::kEmptyMessageReceived:
      return "Empty message received";
    case ErrorCode::kNoUrlProvided:
      return "No URL provided";
    case ErrorCode::kNoLoginsFound:
      return "No logins found";
    case ErrorCode::kUnknown:
      break;
  }
  return "Unknown error";
}

// Hashes the decoded key to an 8-byte BLAKE2b digest (crypto_generichash). It writes 16 upper-case
// hex digits with a space before every second byte after the first, for example "1A2B 3C4D 5E6F
// 7081". Text that is not Base64 gives an empty string.
std::string KeyFingerprint(std::string_view keyBase64) {
  const auto key = FromBase64(keyBase64);
  if (!key) return {};
  unsigned char digest[8];
  crypto_generichash(digest, sizeof digest, key->data(), key->size(), nullptr, 0);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < sizeof digest; ++i) {
    if (i > 0 && i % 2 == 0) out += ' ';
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string BrowserSession::SiteOf(std::string_view url) {
  const auto site = ParseSiteAddress(url);
  // Wildcard hosts and text without "://" name no site, so they yield an empty string.
  if (!site || site->host.starts_with("*.") || url.find("://") == std::string_view::npos) return {};
  const int port = site->port != 0 ? site->port : (site->scheme == "http" ? 80 : 443);
  const bool v6 = site->host.find(':') != std::string::npos;
  return site->scheme + "://" + (v6 ? "[" + site->host + "]" : site->host) + ":" + std::to_string(port);
}

std::string BrowserSession::NoWindowAnswer(std::string_view text) {
  const json request = json::parse(text, nullptr, false);
  if (!request.is_object()) return ErrorAnswer("", ErrorCode::kDatabaseNotOpened, json::object());
  return ErrorAnswer(Text(request, "action"), ErrorCode::kDatabaseNotOpened, request);
}

std::string BrowserSession::LockedNotice() { return json{{"action", "database-locked"}}.dump(); }
std::string BrowserSession::UnlockedNotice() { return json{{"action", "database-unlocked"}}.dump(); }

std::string BrowserSession::Handle(std::string_view text) {
  if (text.empty()) return ErrorAnswer("", ErrorCode::kEmptyMessageReceived, json::object());
  const json request = json::parse(text, nullptr, false);
  if (!request.is_object()) return ErrorAnswer("", ErrorCode::kIncorrectAction, json::object());
  const std::string action = Text(request, "action");
  const auto fail = [&](ErrorCode code) { return ErrorAnswer(action, code, request); };

  // Notices carry no request, so no answer is due, and the empty string says so.
  if (action == "database-locked" || action == "database-unlocked") return {};

  const std::string clientId = Text(request, "clientID");
  const auto nonce = FixedFromBase64<kBoxNonceBytes>(Text(request, "nonce"));

  if (action == "change-public-keys") {
    const auto peer = FixedFromBase64<kBoxKeyBytes>(Text(request, "publicKey"));
    if (!peer) return fail(ErrorCode::kClientPublicKeyNotReceived);
    if (!nonce || clientId.empty() || clientId.size() > kMaxClientIdBytes) return fail(ErrorCode::kKeyChangeFailed);
    // This is a function-local static, so every BrowserSession in the process draws order values
    // from the one counter.
    static std::uint64_t counter = 0;
    // A clientID already present is replaced without eviction; only a new one past kMaxClients
    // pushes out the entry with the smallest order.
    if (clients_.size() >= kMaxClients && !clients_.contains(clientId)) {
      auto oldest = clients_.begin();
      for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if (it->second->order < oldest->second->order) oldest = it;
      }
      clients_.erase(oldest);
    }
    auto client = std::make_unique<Client>();
    client->peer = *peer;
    client->order = ++counter;
    const std::string ourKey = ToBase64(client->keys.Public());
    // Assigning over an existing clientID drops its old Client, so its key pair, association and
    // served accounts are gone and it must associate again.
    clients_[clientId] = std::move(client);
    return json{{"action", action},
                {"version", kProtocolVersion},
                {"publicKey", ourKey},
                {"nonce", ToBase64(IncrementedNonce(*nonce))},
                {"success", "true"}}
        .dump();
  }

  static const char* const kActions[] = {"get-databasehash",  "associate", "test-associate", "get-logins",
                                         "generate-password", "set-login", "lock-database",  "get-totp"};
  // Checked before the client lookup, so an unknown action gets kIncorrectAction even from an
  // unknown client.
  if (std::find(std::begin(kActions), std::end(kActions), action) == std::end(kActions)) {
    return fail(ErrorCode::kIncorrectAction);
  }

  const auto found = clients_.find(clientId);
  if (found == clients_.end()) return fail(ErrorCode::kClientPublicKeyNotReceived);
  Client& client = *found->second;
  if (!nonce) return fail(ErrorCode::kCannotDecryptMessage);
  std::optional<std::string> plain = client.keys.Open(Text(request, "message"), *nonce, client.peer);
  if (!plain) return fail(ErrorCode::kCannotDecryptMessage);
  json inner = json::parse(*plain, nullptr, false);
  // The decrypted text may hold a password (set-login), so it is wiped as soon as it is parsed.
  Wipe(*plain);
  if (!inner.is_object()) return fail(ErrorCode::kCannotDecryptMessage);
  // The inner action must equal the outer one, so a box sealed for one action is never handled as
  // another.
  if (Text(inner, "action") != action) return fail(ErrorCode::kIncorrectAction);

  TrustStore* trust = window_.Trust();
  if (trust == nullptr) {
    // triggerUnlock is compared as the text "true", not a JSON boolean. The request is refused as
    // not opened either way.
    if (Text(request, "triggerUnlock") == "true") window_.AskUnlock();
    return fail(ErrorCode::kDatabaseNotOpened);
  }
  const std::string hash = trust->DatabaseHash();
  // The answer nonce is the request nonce plus one; for example a nonce starting 0xFF, 0x00
  // becomes 0x00, 0x01.
  const Nonce answerNonce = IncrementedNonce(*nonce);

  // The boxed answer; `fields` may hold secrets, so the text is wiped once sealed.
  const auto answer = [&](json fields) {
    fields["action"] = action;
    fields["version"] = kProtocolVersion;
    fields["success"] = "true";
    fields["nonce"] = ToBase64(answerNonce);
    std::string innerText = fields.dump();
    std::string sealed = client.keys.Seal(innerText, answerNonce, client.peer);
    Wipe(innerText);
    json outer = {{"action", action}, {"message", sealed}, {"nonce", ToBase64(answerNonce)}};
    if (const std::string requestId = Text(request, "requestID"); !requestId.empty()) outer["requestID"] = requestId;
    return outer.dump();
  };
  // Both the connection name and its identity key must match one stored connection; empty values
  // never match.
  const auto knownConnection = [&](const std::string& id, const std::string& key) {
    if (id.empty() || key.empty()) return false;
    for (const BrowserConnection& c : trust->Connections()) {
      if (c.id == id && c.idKey == key) return true;
    }
    return false;
  };
  // Compared with the current database hash, so a client bound while another database was open
  // counts as unassociated and must test-associate again.
  const bool associated = !client.connection.empty() && client.databaseHash == hash;

  if (action == "get-databasehash") return answer({{"hash", hash}});

  if (action == "associate") {
    const std::string key = Text(inner, "key");
    const std::string idKey = Text(inner, "idKey");
    // The key field must be this client's own public key as received at change-public-keys, and
    // idKey must be 32 bytes of Base64.
    if (key != ToBase64(client.peer) || !FixedFromBase64<kBoxKeyBytes>(idKey)) {
      return fail(ErrorCode::kAssociationFailed);
    }
    const std::optional<std::string> name = window_.AskConnect(KeyFingerprint(idKey));
    if (!name || name->empty()) return fail(ErrorCode::kActionCancelledOrDenied);
    // The question may have taken long: the database may be gone meanwhile.
    trust = window_.Trust();
    if (trust == nullptr) return fail(ErrorCode::kDatabaseNotOpened);
    if (!trust->AddConnection({*name, idKey})) return fail(ErrorCode::kAssociationFailed);
    client.connection = *name;
    client.databaseHash = trust->DatabaseHash();
    return answer({{"hash", client.databaseHash}, {"id", *name}});
  }

  if (action == "test-associate") {
    const std::string id = Text(inner, "id");
    if (!knownConnection(id, Text(inner, "key"))) return fail(ErrorCode::kAssociationFailed);
    client.connection = id;
    client.databaseHash = hash;
    return answer({{"hash", hash}, {"id", id}});
  }

  if (!associated) return fail(ErrorCode::kAssociationFailed);

  if (action == "get-logins") {
    const std::string url = Text(inner, "url");
    if (url.empty()) return fail(ErrorCode::kNoUrlProvided);
    const std::string site = SiteOf(url);
    if (site.empty()) return fail(ErrorCode::kNoLoginsFound);
    const std::vector<BrowserAccount> accounts = window_.Accounts();
    std::vector<const BrowserAccount*> serving;
    for (const BrowserAccount& account : accounts) {
      if (AccountServesPage(account.url, url)) serving.push_back(&account);
    }
    if (serving.empty()) return fail(ErrorCode::kNoLoginsFound);
    // The site's stored answer decides before any password goes into the reply; kAsk puts the
    // question along with the accounts that would be sent.
    switch (trust->Access(site)) {
      case SiteAccess::kDeny:
        return fail(ErrorCode::kActionCancelledOrDenied);
      case SiteAccess::kAllow:
        break;
      case SiteAccess::kAsk: {
        const SiteAnswer said = window_.AskSiteAccess(client.connection, site, serving);
        // AskSiteAccess may block like AskConnect above, so trust is fetched again.
        trust = window_.Trust();
        if (trust == nullptr) return fail(ErrorCode::kDatabaseNotOpened);
        // kDeny is stored so later requests for the site are refused without asking; kThisTime
        // allows this request only and stores nothing.
        if (said == SiteAnswer::kDeny) {
          trust->SetAccess(site, SiteAccess::kDeny);
          return fail(ErrorCode::kActionCancelledOrDenied);
        }
        if (said == SiteAnswer::kAlways) trust->SetAccess(site, SiteAccess::kAllow);
        break;
      }
    }
    json entries = json::array();
    for (const BrowserAccount* account : serving) {
      entries.push_back({{"login", account->login},
                         {"name", account->name},
                         {"password", account->password},
                         {"uuid", account->uuid},
                         {"group", account->category},
                         {"expired", "false"},
                         {"stringFields", json::array()}});
      if (!account->totp.empty()) entries.back()["totp"] = account->totp;
      // Recorded so that get-totp serves only these uuids to this client.
      client.served.insert(account->uuid);
    }
    const std::size_t count = entries.size();
    return answer({{"hash", hash}, {"id", client.connection}, {"count", count}, {"entries", std::move(entries)}});
  }

  if (action == "get-totp") {
    // Only for an account this client was given for its site: a uuid alone would
    // otherwise hand out any account's code without the site's answer.
    const std::string uuid = Text(inner, "uuid");
    if (client.served.count(uuid) == 0) return fail(ErrorCode::kActionCancelledOrDenied);
    for (const BrowserAccount& account : window_.Accounts()) {
      // The code is read fresh from Accounts(), so it is the code for this moment; an account
      // without one answers an empty totp.
      if (account.uuid == uuid) return answer({{"totp", account.totp}});
    }
    return fail(ErrorCode::kNoLoginsFound);
  }

  if (action == "generate-password") {
    std::string password = window_.GeneratePassword();
    if (password.empty()) return fail(ErrorCode::kActionCancelledOrDenied);
    std::string out = answer({{"password", password}});
    Wipe(password);
    return out;
  }

  if (action == "set-login") {
    LoginToSave login;
    login.connection = client.connection;
    login.login = Text(inner, "login");
    login.password = Text(inner, "password");
    login.url = Text(inner, "url");
    login.uuid = Text(inner, "uuid");
    if (login.url.empty()) return fail(ErrorCode::kNoUrlProvided);
    switch (window_.SaveLogin(login)) {
      case SaveResult::kCreated:
      case SaveResult::kUpdated:
        return answer({{"error", "success"}, {"hash", hash}});
      case SaveResult::kRefused:
        return fail(ErrorCode::kActionCancelledOrDenied);
      case SaveResult::kFailed:
        return fail(ErrorCode::kUnknown);
    }
  }

  if (action == "lock-database") {
    // Sealed before Lock, from values read while the database was still open.
    std::string out = answer(json::object());
    window_.Lock();
    return out;
  }

  return fail(ErrorCode::kIncorrectAction);
}

}  // namespace quillet::browser
