// The browser host's core: the framing, the nonce rule, which accounts a site gets,
// the protocol's answers as the extension reads them (a client made here with
// libsodium plays the extension), the trust kept in the settings, and the manifests.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "browser/box_crypto.h"
#include "browser/browser_session.h"
#include "browser/host_manifests.h"
#include "browser/native_frame.h"
#include "browser/settings_trust_store.h"
#include "browser/site_match.h"
#include "test_support.h"

namespace quillet::browser {
namespace {

using nlohmann::json;

// Dereferences EncodeFrame's optional unchecked, so callers must keep bodies within
// kMaxFrameBytes.
std::string Frame(std::string_view body) { return *EncodeFrame(body); }

// Feeds the same three-frame stream in pieces of 1 byte, 3 bytes and all at once. The reader
// buffers partial input, and Next drains each complete frame, including the empty body. A final
// Pending of 0 shows no bytes are left over.
TEST(NativeFrame, WholeMessagesComeOutHoweverTheBytesArrive) {
  const std::string stream = Frame(R"({"action":"a"})") + Frame("") + Frame(R"({"b":2})");
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, stream.size()}) {
    FrameReader reader;
    std::vector<std::string> got;
    std::string body;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.Feed(std::string_view(stream).substr(at, piece));
      while (reader.Next(body) == FrameReader::Result::kFrame) got.push_back(body);
    }
    EXPECT_EQ(got, (std::vector<std::string>{R"({"action":"a"})", "", R"({"b":2})"})) << "pieces of " << piece;
    EXPECT_EQ(reader.Pending(), 0u);
  }
}

// A body of exactly kMaxFrameBytes passes both ways. One byte more is refused by EncodeFrame and
// by the reader's length check.
TEST(NativeFrame, ALengthBeyondTheLimitBreaksTheStreamForGood) {
  const std::string largest(kMaxFrameBytes, 'x');
  FrameReader reader;
  std::string body;
  reader.Feed(Frame(largest));
  ASSERT_EQ(reader.Next(body), FrameReader::Result::kFrame);
  EXPECT_EQ(body.size(), kMaxFrameBytes);

  EXPECT_FALSE(EncodeFrame(largest + "x"));
  std::string header(4, '\0');
  const std::uint32_t tooLong = kMaxFrameBytes + 1;
  // Writes the length prefix in host byte order, the same 4-byte header the reader parses here.
  std::memcpy(header.data(), &tooLong, 4);
  reader.Feed(header + "garbage");
  EXPECT_EQ(reader.Next(body), FrameReader::Result::kTooLarge);
  reader.Feed(Frame("{}"));
  // A valid frame fed after the oversized header still yields kTooLarge, so the reader never
  // recovers.
  EXPECT_EQ(reader.Next(body), FrameReader::Result::kTooLarge);
}

TEST(BoxCrypto, TheAnswerNonceIsTheRequestNoncePlusOneLittleEndian) {
  struct Case {
    std::vector<std::uint8_t> low;  // the first bytes; the rest are zero
    std::vector<std::uint8_t> expected;
  };
  // Byte 0 is incremented first and carries upward. For example, ff ff 07 becomes 00 00 08, and
  // every byte after the expected ones must stay zero.
  const Case cases[] = {
      {{0x00}, {0x01}},
      {{0xfe, 0x00}, {0xff, 0x00}},
      {{0xff, 0x00}, {0x00, 0x01}},
      {{0xff, 0xff, 0x07}, {0x00, 0x00, 0x08}},
  };
  for (const Case& c : cases) {
    Nonce nonce{};
    std::copy(c.low.begin(), c.low.end(), nonce.begin());
    const Nonce next = IncrementedNonce(nonce);
    EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), next.begin()));
    EXPECT_TRUE(std::all_of(next.begin() + c.expected.size(), next.end(), [](auto b) { return b == 0; }));
  }
  Nonce top;
  top.fill(0xff);
  const Nonce wrapped = IncrementedNonce(top);
  // All-0xff wraps to all zero, with no error.
  EXPECT_TRUE(std::all_of(wrapped.begin(), wrapped.end(), [](auto b) { return b == 0; }));
}

TEST(SiteMatch, AnAccountServesOnlyItsOwnSite) {
  struct Case {
    const char* account;
    const char* page;
    bool serves;
  };
  // Host names compare without case and ignore a trailing dot. "*." matches subdomains and the
  // bare domain, but not a bare top-level label. An https account refuses http pages, while an
  // http account also serves https. A scheme-less account acts as https. Ports count, with 443
  // equal to none. User info is ignored. Unparseable, empty and non-web inputs never match.
  const Case cases[] = {
      {"https://example.com/login", "https://example.com/other?x=1", true},
      {"https://EXAMPLE.com", "https://example.COM.", true},
      {"https://example.com", "https://notexample.com", false},
      {"https://example.com", "https://example.com.evil.net", false},
      {"https://example.com", "https://login.example.com", false},
      {"https://*.example.com", "https://login.example.com", true},
      {"https://*.example.com", "https://example.com", true},
      {"https://*.example.com", "https://evilexample.com", false},
      {"https://*.com", "https://example.com", false},
      {"https://example.com", "http://example.com", false},
      {"http://example.com", "https://example.com", true},
      {"http://example.com", "http://example.com", true},
      {"example.com", "https://example.com", true},
      {"example.com", "http://example.com", false},
      {"http://127.0.0.1:8123/login", "http://127.0.0.1:8123/", true},
      {"http://127.0.0.1:8123/", "http://127.0.0.1:8124/", false},
      {"http://127.0.0.1/", "http://127.0.0.1:8123/", false},
      {"https://example.com:443", "https://example.com/", true},
      {"https://user@example.com", "https://example.com", true},
      {"https://[::1]:8443", "https://[::1]:8443/x", true},
      {"ftp://example.com", "ftp://example.com", false},
      {"", "https://example.com", false},
      {"https://example.com", "", false},
      {"https://exa mple.com", "https://exa mple.com", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AccountServesPage(c.account, c.page), c.serves) << c.account << " for " << c.page;
  }
}

// ---- The protocol, with this test as the extension ----------------------------------

class MemoryStore : public TrustStore {
 public:
  std::string DatabaseHash() override { return std::string(64, 'd'); }
  std::vector<BrowserConnection> Connections() override { return connections; }
  bool AddConnection(const BrowserConnection& c) override {
    connections.push_back(c);
    return true;
  }
  bool RemoveConnection(std::string_view) override { return false; }
  SiteAccess Access(std::string_view site) override {
    // The contains check keeps operator[] from inserting an entry on a plain lookup.
    return sites.contains(std::string(site)) ? sites[std::string(site)] : SiteAccess::kAsk;
  }
  bool SetAccess(std::string_view site, SiteAccess access) override {
    sites[std::string(site)] = access;
    return true;
  }
  std::vector<BrowserConnection> connections;
  std::map<std::string, SiteAccess> sites;
};

// A scripted BrowserWindow that records each question it is asked and returns answers the test can
// change.
class FakeWindow : public BrowserWindow {
 public:
  // Lock clears open, after which Trust returns null; the locked-database test then expects code
  // "1" for every request.
  TrustStore* Trust() override { return open ? &store : nullptr; }
  std::optional<std::string> AskConnect(std::string_view fingerprint) override {
    ++connectQuestions;
    // The session must offer a fingerprint of exactly 19 characters.
    EXPECT_EQ(fingerprint.size(), 19u);
    return connectName;
  }
  std::vector<BrowserAccount> Accounts() override {
    std::vector<BrowserAccount> out(3);
    out[0] = Account("1", "mail", "ann", "pw-mail", "https://mail.example.com/");
    out[1] = Account("2", "site", "bob", "pw-site", "https://example.com/login");
    out[2] = Account("3", "other", "cy", "pw-other", "https://other.net/");
    // Only account "2" carries a one-time code.
    out[1].totp = "287082";
    return out;
  }
  SiteAnswer AskSiteAccess(std::string_view, std::string_view site,
                           const std::vector<const BrowserAccount*>& accounts) override {
    askedSites.push_back(std::string(site));
    // Records how many accounts the window was shown, so tests can check filtering happened before
    // asking.
    askedAccounts = accounts.size();
    return siteAnswer;
  }
  SaveResult SaveLogin(const LoginToSave& login) override {
    savedLogin = login.login;
    savedUrl = login.url;
    return saveResult;
  }
  std::string GeneratePassword() override { return "generated"; }
  void Lock() override { open = false; }
  void AskUnlock() override { ++unlockAsks; }

  static BrowserAccount Account(const char* uuid, const char* name, const char* login, const char* password,
                                const char* url) {
    BrowserAccount a;
    a.uuid = uuid;
    a.category = "web";
    a.name = name;
    a.login = login;
    a.password = password;
    a.url = url;
    return a;
  }

  MemoryStore store;
  bool open = true;
  std::optional<std::string> connectName = "laptop firefox";
  SiteAnswer siteAnswer = SiteAnswer::kThisTime;
  SaveResult saveResult = SaveResult::kCreated;
  int connectQuestions = 0;
  int unlockAsks = 0;
  std::vector<std::string> askedSites;
  std::size_t askedAccounts = 0;
  std::string savedLogin, savedUrl;
};

// The extension's side: its key pair, the window's key, the messages it makes.
class Extension {
 public:
  // Makes two key pairs. The first seals the boxes; the public half of the second is sent as the
  // identity key at association.
  explicit Extension(BrowserSession& session) : session_(session) {
    crypto_box_keypair(pub_, sec_);
    crypto_box_keypair(idPub_, idSec_);
  }

  // Sends the public key and a fresh nonce in plain JSON. It checks the answer's nonce is the
  // request nonce plus one. It keeps the session's key only if it decodes to 32 bytes; otherwise
  // server_ stays zeroed.
  json ExchangeKeys() {
    const Nonce nonce = RandomNonce();
    const json answer = json::parse(session_.Handle(json{
        {"action", "change-public-keys"},
        {"publicKey", ToBase64(pub_, 32)},
        {"nonce", ToBase64(nonce)},
        {"clientID", clientId}}.dump()));
    EXPECT_EQ(answer.value("nonce", ""), ToBase64(IncrementedNonce(nonce)));
    if (auto key = FixedFromBase64<32>(answer.value("publicKey", ""))) server_ = *key;
    return answer;
  }

  // Sends `inner` boxed; the outer answer, and the inner one opened into `opened`
  // (after checking both nonces) when the answer is boxed.
  json Send(json inner, json* opened = nullptr, const unsigned char* sealWith = nullptr) {
    const Nonce nonce = RandomNonce();
    const std::string plain = inner.dump();
    // A box is the plaintext plus crypto_box_MACBYTES of authentication tag.
    std::vector<unsigned char> box(plain.size() + crypto_box_MACBYTES);
    const int sealed = crypto_box_easy(box.data(), reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                       nonce.data(), server_.data(), sealWith != nullptr ? sealWith : sec_);
    (void)sealed;  // a box for a key never exchanged fails, and the session must refuse it
    const json answer = json::parse(session_.Handle(json{
        {"action", inner["action"]},
        {"message", ToBase64(box.data(), box.size())},
        {"nonce", ToBase64(nonce)},
        {"clientID", clientId}}.dump()));
    // Every answer, error or not, must echo the request's action.
    EXPECT_EQ(answer.value("action", ""), inner["action"]);
    if (answer.contains("message")) {
      const std::string expected = ToBase64(IncrementedNonce(nonce));
      EXPECT_EQ(answer.value("nonce", ""), expected);
      const auto sealed = FromBase64(answer["message"].get<std::string>());
      const auto answerNonce = FixedFromBase64<24>(answer["nonce"].get<std::string>());
      std::string out(sealed->size() - crypto_box_MACBYTES, '\0');
      // Opens with the session's exchanged public key and this extension's secret key; 0 means the
      // box authenticated.
      EXPECT_EQ(crypto_box_open_easy(reinterpret_cast<unsigned char*>(out.data()), sealed->data(), sealed->size(),
                                     answerNonce->data(), server_.data(), sec_),
                0);
      const json innerAnswer = json::parse(out);
      // The inner answer repeats the incremented nonce and reports success as the string "true".
      EXPECT_EQ(innerAnswer.value("nonce", ""), expected);
      EXPECT_EQ(innerAnswer.value("success", ""), "true");
      if (opened != nullptr) *opened = innerAnswer;
    }
    return answer;
  }

  json Associate(json* opened) {
    // Sends the box public key as "key" and the identity public key as "idKey".
    return Send({{"action", "associate"}, {"key", ToBase64(pub_, 32)}, {"idKey", IdKey()}}, opened);
  }
  std::string IdKey() const { return ToBase64(idPub_, 32); }

  std::string clientId = "client-1";

 private:
  BrowserSession& session_;
  unsigned char pub_[32], sec_[32], idPub_[32], idSec_[32];
  PublicKey server_{};
};

// Returns an empty string when the answer carries no errorCode.
std::string ErrorOf(const json& answer) { return answer.value("errorCode", ""); }

TEST(BrowserSession, KeyExchangeThenDatabaseHashAsTheExtensionChecksThem) {
  FakeWindow window;
  BrowserSession session(window);
  Extension extension(session);
  const json keys = extension.ExchangeKeys();
  EXPECT_EQ(keys.value("success", ""), "true");
  EXPECT_EQ(keys.value("version", ""), kProtocolVersion);

  json inner;
  const json answer = extension.Send({{"action", "get-databasehash"}}, &inner);
  // The hash comes from MemoryStore's fixed value, so it shows the session asked the window's
  // store.
  EXPECT_EQ(inner.value("hash", ""), std::string(64, 'd'));
  EXPECT_FALSE(answer.contains("errorCode"));
}

TEST(BrowserSession, MessagesThatCannotBeReadAreRefusedWithTheirCodes) {
  FakeWindow window;
  BrowserSession session(window);
  Extension extension(session);
  // Empty input gets "13", while text that is not JSON gets "12".
  EXPECT_EQ(ErrorOf(json::parse(session.Handle(""))), "13");
  EXPECT_EQ(ErrorOf(json::parse(session.Handle("{not json"))), "12");
  // A request before the key exchange, from a client the session does not know.
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "get-databasehash"}})), "3");
  // A public key that does not decode to 32 bytes is refused with the same "3".
  EXPECT_EQ(
      ErrorOf(json::parse(session.Handle(
          R"({"action":"change-public-keys","publicKey":"short","nonce":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","clientID":"c"})"))),
      "3");
  extension.ExchangeKeys();
  // Sealed with a key the session never saw.
  unsigned char otherPub[32], otherSec[32];
  crypto_box_keypair(otherPub, otherSec);
  // A box from the right client but sealed with an unknown key gets "4".
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "get-databasehash"}}, nullptr, otherSec)), "4");
  // An unknown action gets "12", the same code as unparseable input.
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "no-such-action"}})), "12");
  // Another client's boxes do not open under this client's keys.
  Extension second(session);
  second.clientId = "client-2";
  second.ExchangeKeys();
  // The second client's exchange under its own clientID leaves the first client's keys working, so
  // its request gets no error.
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "get-databasehash"}})), "");
}

TEST(BrowserSession, ConnectingAsksTheWindowAndTheConnectionIsKept) {
  FakeWindow window;
  BrowserSession session(window);
  Extension extension(session);
  extension.ExchangeKeys();

  // With no name, AskConnect declines. The session answers "6" and stores nothing.
  window.connectName.reset();
  EXPECT_EQ(ErrorOf(extension.Associate(nullptr)), "6");
  EXPECT_TRUE(window.store.connections.empty());

  window.connectName = "laptop firefox";
  json inner;
  extension.Associate(&inner);
  EXPECT_EQ(inner.value("id", ""), "laptop firefox");
  EXPECT_EQ(inner.value("hash", ""), std::string(64, 'd'));
  ASSERT_EQ(window.store.connections.size(), 1u);
  EXPECT_EQ(window.store.connections[0].idKey, extension.IdKey());

  // A new start of the browser proves the connection with test-associate.
  BrowserSession later(window);
  Extension again(later);
  again.ExchangeKeys();
  EXPECT_EQ(ErrorOf(again.Send({{"action", "get-logins"}, {"url", "https://example.com/"}})), "8");
  EXPECT_EQ(ErrorOf(again.Send({{"action", "test-associate"}, {"id", "laptop firefox"}, {"key", "AAAA"}})), "8");
  EXPECT_EQ(
      ErrorOf(again.Send({{"action", "test-associate"}, {"id", "laptop firefox"}, {"key", extension.IdKey()}}, &inner)),
      "");
  EXPECT_EQ(inner.value("id", ""), "laptop firefox");
  // One question was declined and one accepted; the later session proved the connection without
  // asking.
  EXPECT_EQ(window.connectQuestions, 2);
}

TEST(BrowserSession, ASiteGetsOnlyItsOwnAccountsAndTheAnswersAreKept) {
  FakeWindow window;
  BrowserSession session(window);
  Extension extension(session);
  extension.ExchangeKeys();
  extension.Associate(nullptr);

  json inner;
  extension.Send({{"action", "get-logins"}, {"url", "https://example.com/login"}}, &inner);
  // mail.example.com and other.net are not served by this page, so only account "2" reaches the
  // window and the answer.
  ASSERT_EQ(inner["entries"].size(), 1u);
  EXPECT_EQ(inner["entries"][0].value("login", ""), "bob");
  EXPECT_EQ(inner["entries"][0].value("password", ""), "pw-site");
  EXPECT_EQ(window.askedSites, std::vector<std::string>{"https://example.com:443"});
  EXPECT_EQ(window.askedAccounts, 1u);

  // "This time" is asked again; "always" is kept; a denial too.
  window.siteAnswer = SiteAnswer::kAlways;
  extension.Send({{"action", "get-logins"}, {"url", "https://example.com/"}}, &inner);
  extension.Send({{"action", "get-logins"}, {"url", "https://example.com/"}}, &inner);
  EXPECT_EQ(window.askedSites.size(), 2u);
  EXPECT_EQ(inner["entries"].size(), 1u);

  // A denial is stored too. Switching the window's answer to kAlways still gets "6" with no new
  // question.
  window.siteAnswer = SiteAnswer::kDeny;
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "get-logins"}, {"url", "https://other.net/"}})), "6");
  window.siteAnswer = SiteAnswer::kAlways;
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "get-logins"}, {"url", "https://other.net/"}})), "6");
  EXPECT_EQ(window.askedSites.size(), 3u);

  // A site that no account names gets nothing and asks nothing; nor does a look-alike.
  for (const char* url : {"https://example.org/", "https://example.com.evil.net/", "http://example.com/", ""}) {
    const json answer = extension.Send({{"action", "get-logins"}, {"url", url}});
    EXPECT_FALSE(answer.contains("message")) << url;
    EXPECT_EQ(ErrorOf(answer), *url ? "15" : "14") << url;
  }
  EXPECT_EQ(window.askedSites.size(), 3u);
}

// A code goes with the logins a site was given, and by uuid only to the client that was
// given that account: never for an account of another site.
TEST(BrowserSession, OneTimeCodesOnlyForAccountsTheSiteWasGiven) {
  FakeWindow window;
  BrowserSession session(window);
  Extension extension(session);
  extension.ExchangeKeys();
  extension.Associate(nullptr);

  // Before get-logins has handed out account "2", a code for it is refused.
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "get-totp"}, {"uuid", "2"}})), "6");
  json inner;
  extension.Send({{"action", "get-logins"}, {"url", "https://example.com/login"}}, &inner);
  ASSERT_EQ(inner["entries"].size(), 1u);
  EXPECT_EQ(inner["entries"][0].value("totp", ""), "287082");
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "get-totp"}, {"uuid", "2"}}, &inner)), "");
  EXPECT_EQ(inner.value("totp", ""), "287082");
  // Account "1" and account "3" were never given to this client, and "" names no account, so all
  // are refused with "6".
  for (const char* uuid : {"1", "3", ""})
    EXPECT_EQ(ErrorOf(extension.Send({{"action", "get-totp"}, {"uuid", uuid}})), "6") << uuid;
}

TEST(BrowserSession, ALockedDatabaseGivesNothingAndAsksToBeUnlocked) {
  FakeWindow window;
  BrowserSession session(window);
  Extension extension(session);
  extension.ExchangeKeys();
  extension.Associate(nullptr);

  // lock-database succeeds and calls the window's Lock.
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "lock-database"}})), "");
  EXPECT_FALSE(window.open);
  // Each action, including test-associate, gets "1" and no boxed message while locked.
  for (const char* action : {"get-databasehash", "get-logins", "set-login", "generate-password", "test-associate"}) {
    const json answer = extension.Send({{"action", action}, {"url", "https://example.com/"}});
    EXPECT_EQ(ErrorOf(answer), "1") << action;
    EXPECT_FALSE(answer.contains("message")) << action;
  }
  // None of these requests carried triggerUnlock, so no unlock was asked.
  EXPECT_EQ(window.unlockAsks, 0);
  const Nonce nonce = RandomNonce();
  // triggerUnlock with an empty message must not reach AskUnlock either.
  session.Handle(json{
      {"action", "get-databasehash"},
      {"message", ""},
      {"nonce", ToBase64(nonce)},
      {"clientID", extension.clientId},
      {"triggerUnlock",
       "true"}}.dump());
  EXPECT_EQ(window.unlockAsks, 0);  // an unreadable message asks nothing either
  EXPECT_EQ(json::parse(BrowserSession::LockedNotice()).value("action", ""), "database-locked");
}

TEST(BrowserSession, SavingAndGeneratingGoThroughTheWindow) {
  FakeWindow window;
  BrowserSession session(window);
  Extension extension(session);
  extension.ExchangeKeys();
  // Saving before association is refused with "8".
  EXPECT_EQ(ErrorOf(extension.Send(
                {{"action", "set-login"}, {"login", "x"}, {"password", "y"}, {"url", "https://a.example/"}})),
            "8");
  extension.Associate(nullptr);

  json inner;
  extension.Send({{"action", "set-login"}, {"login", "x"}, {"password", "y"}, {"url", "https://a.example/"}}, &inner);
  // A successful save reports the string "success" in the error field, and the window received the
  // login.
  EXPECT_EQ(inner.value("error", ""), "success");
  EXPECT_EQ(window.savedLogin, "x");
  // The window refusing the save turns into "6".
  window.saveResult = SaveResult::kRefused;
  EXPECT_EQ(ErrorOf(extension.Send(
                {{"action", "set-login"}, {"login", "x"}, {"password", "y"}, {"url", "https://a.example/"}})),
            "6");
  // A save without a url gets "14", as get-logins does.
  EXPECT_EQ(ErrorOf(extension.Send({{"action", "set-login"}, {"login", "x"}, {"password", "y"}})), "14");

  extension.Send({{"action", "generate-password"}}, &inner);
  EXPECT_EQ(inner.value("password", ""), "generated");
}

// ---- What is kept ----------------------------------------------------------------------

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsTrustStore, KeepsEachDatabasesTrustEncipheredAndApart) {
  test::TempDir dir;
  // Points the store's settings at a temporary directory so the test writes nothing outside it.
  ScopedEnv settings("QUILLET_SETTINGS_DIR", dir.path().string());
  SettingsTrustStore first("/data/first.psw");
  SettingsTrustStore second("/data/second.psw");
  const std::string hash = first.DatabaseHash();
  EXPECT_EQ(hash.size(), 64u);
  // The hash is 64 characters and stable across instances for the same path, and a different path
  // gives a different hash.
  EXPECT_EQ(SettingsTrustStore("/data/first.psw").DatabaseHash(), hash);
  EXPECT_NE(second.DatabaseHash(), hash);

  ASSERT_TRUE(first.AddConnection({"work laptop", "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U="}));
  EXPECT_TRUE(first.SetAccess("https://example.com:443", SiteAccess::kAllow));
  EXPECT_EQ(first.Connections().size(), 1u);
  // Trust is kept per database: the second store sees none of the first's connection or site
  // access.
  EXPECT_TRUE(second.Connections().empty());
  EXPECT_EQ(first.Access("https://example.com:443"), SiteAccess::kAllow);
  EXPECT_EQ(second.Access("https://example.com:443"), SiteAccess::kAsk);

  std::string file;
  // Reads every file in the settings directory into one string, then checks that no name, key
  // prefix, site or hash appears in the clear.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    file += test::ReadFile(entry.path().string());
  for (const char* plain : {"work laptop", "S2V5", "example.com", hash.c_str()}) {
    EXPECT_EQ(file.find(plain), std::string::npos) << plain;
  }
  EXPECT_TRUE(first.RemoveConnection("work laptop"));
  // Removing a connection that is already gone returns false.
  EXPECT_FALSE(first.RemoveConnection("work laptop"));
  EXPECT_TRUE(first.Connections().empty());
}

TEST(HostManifests, AnotherProgramsManifestIsReplacedOnlyWhenAllowedAndComesBack) {
  test::TempDir home;
  ScopedEnv homeEnv("HOME", home.path().string());
  // HOME and XDG_CONFIG_HOME point into the temporary directory, so every manifest place lands
  // there.
  ScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config"));
  const std::string proxy = "/opt/quillet/bin/quillet-proxy";
  const std::vector<ManifestPlace> places = ManifestPlaces();
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].path, home.File(".mozilla/native-messaging-hosts/org.keepassxc.keepassxc_browser.json"));

  const std::string other = R"({"name":"org.keepassxc.keepassxc_browser","path":"/usr/bin/other-host","type":"stdio"})";
  std::filesystem::create_directories(std::filesystem::path(places[1].path).parent_path());
  // Plants another program's manifest in the second place.
  std::ofstream(places[1].path) << other;

  // Without permission to replace, the second place is skipped. Its reason names the other
  // program's path, and its file is left byte for byte.
  const auto changes = EnableManifests(proxy, false);
  EXPECT_TRUE(changes[0].done);
  EXPECT_FALSE(changes[1].done);
  EXPECT_NE(changes[1].why.find("/usr/bin/other-host"), std::string::npos);
  EXPECT_TRUE(changes[2].done);
  EXPECT_EQ(test::ReadFile(places[1].path), other);
  const json firefox = json::parse(test::ReadFile(places[0].path));
  EXPECT_EQ(firefox.value("path", ""), proxy);
  EXPECT_EQ(firefox["allowed_extensions"][0], "keepassxc-browser@keepassxc.org");

  // With permission the second place is taken over, and its status becomes kOurs.
  EXPECT_TRUE(EnableManifests(proxy, true)[1].done);
  EXPECT_EQ(ManifestStatuses(proxy)[1].state, ManifestState::kOurs);

  // Disabling removes the manifests in the first and third places, and puts the other program's
  // manifest back in the second.
  for (const ManifestChange& change : DisableManifests(proxy)) EXPECT_TRUE(change.done) << change.why;
  EXPECT_FALSE(std::filesystem::exists(places[0].path));
  EXPECT_FALSE(std::filesystem::exists(places[2].path));
  EXPECT_EQ(test::ReadFile(places[1].path), other);
}

}  // namespace
}  // namespace quillet::browser
