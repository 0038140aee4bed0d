// Feeds arbitrary bytes as a browser's message to a session whose window holds one
// account, after a key exchange, and checks that every answer is JSON with an action.
// The message is tried plain and, boxed under the exchanged keys, as the inner request.

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "browser/browser_session.h"

namespace {

using namespace quillet::browser;

// A trust store that keeps nothing: it reports one fixed connection named "fuzz", accepts every
// add, remove and access change, and answers every site with kAsk, so the session runs without a
// database.
class Store : public TrustStore {
 public:
  std::string DatabaseHash() override { return std::string(64, 'a'); }
  std::vector<BrowserConnection> Connections() override {
    return {{"fuzz", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}};
  }
  bool AddConnection(const BrowserConnection&) override { return true; }
  bool RemoveConnection(std::string_view) override { return true; }
  SiteAccess Access(std::string_view) override { return SiteAccess::kAsk; }
  bool SetAccess(std::string_view, SiteAccess) override { return true; }
};

// A window holding a single account with a URL. It connects under the same name "fuzz" that the
// store lists, grants site access for this time only and refuses every login to save.
class Window : public BrowserWindow {
 public:
  TrustStore* Trust() override { return &store; }
  std::optional<std::string> AskConnect(std::string_view) override { return "fuzz"; }
  std::vector<BrowserAccount> Accounts() override {
    std::vector<BrowserAccount> out(1);
    out[0].uuid = "u";
    out[0].name = "n";
    out[0].url = "https://example.com";
    return out;
  }
  SiteAnswer AskSiteAccess(std::string_view, std::string_view, const std::vector<const BrowserAccount*>&) override {
    return SiteAnswer::kThisTime;
  }
  SaveResult SaveLogin(const LoginToSave&) override { return SaveResult::kRefused; }
  std::string GeneratePassword() override { return "p"; }
  void Lock() override {}
  void AskUnlock() override {}
  Store store;
};

// An empty answer passes. Any other answer must parse as a JSON object with an "action" member, or
// the run aborts so the fuzzer keeps the input; a parse failure gives a value that is not an
// object.
void CheckAnswer(const std::string& answer) {
  if (answer.empty()) return;
  const auto doc = nlohmann::json::parse(answer, nullptr, false);
  if (!doc.is_object() || !doc.contains("action")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Window window;
  // First pass: the raw bytes as a plain message to a fresh session.
  BrowserSession session(window);
  CheckAnswer(session.Handle(text));

  // A fixed seed gives the same client key pair in every run, so a failing input reproduces.
  unsigned char pub[32], sec[32];
  crypto_box_seed_keypair(pub, sec, reinterpret_cast<const unsigned char*>("0123456789abcdef0123456789abcdef"));
  Nonce nonce{};
  const nlohmann::json exchange = {{"action", "change-public-keys"},
                                   {"publicKey", ToBase64(pub, 32)},
                                   {"nonce", ToBase64(nonce)},
                                   {"clientID", "c"}};
  const auto answer = nlohmann::json::parse(session.Handle(exchange.dump()), nullptr, false);
  // The exchange's answer must carry the session's 32-byte public key in Base64, or the boxed pass
  // cannot be built.
  const auto server = FixedFromBase64<32>(answer.value("publicKey", ""));
  if (!server) std::abort();
  // Room for the input plus the authenticator that crypto_box_easy adds.
  std::string box(size + crypto_box_MACBYTES, '\0');
  if (crypto_box_easy(reinterpret_cast<unsigned char*>(box.data()), data, size, nonce.data(), server->data(), sec) !=
      0) {
    return 0;
  }
  // The outer action is the input's own string "action" when it parses as an object with one,
  // otherwise "get-logins".
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  const std::string action = parsed.is_object() && parsed.contains("action") && parsed["action"].is_string()
                                 ? parsed["action"].get<std::string>()
                                 : "get-logins";
  // Second pass: the input, boxed under the client's secret key and the session's public key, goes
  // as the Base64 "message" with the nonce and client ID used in the exchange.
  const nlohmann::json request = {{"action", action},
                                  {"message", ToBase64(reinterpret_cast<const std::uint8_t*>(box.data()), box.size())},
                                  {"nonce", ToBase64(nonce)},
                                  {"clientID", "c"}};
  CheckAnswer(session.Handle(request.dump()));
  return 0;
}
