/*
 * Connects the window to browser extension requests. The socket server hands each link's messages
 * to a BrowserSession for that link, made on its first message and dropped when the link closes;
 * the sessions call back into this object for trust, accounts, questions and saves. Integration
 * counts as on when any browser's host manifest is ours: Start reads that, listens if so, then
 * watches the settings folder so a switch made elsewhere starts or stops listening. The trust
 * store is cached per database path and format; DatabaseChanged, reached through the Relay after
 * the file follower on each path change, drops that cache and broadcasts lock or unlock notices.
 * Saves run through document_.Saving and then Settle, with the tree updated between them.
 */
#include "mainwnd/browser_commands.h"

#include <sodium.h>

#include <QFileInfo>
#include <algorithm>
#include <ctime>
#include <QTreeWidgetItem>

#include "app/browser_string_ids.h"
#include "browser/file_trust_store.h"
#include "browser/host_manifests.h"
#include "browser/settings_trust_store.h"
#include "browser/site_match.h"
#include "database/record_place.h"
#include "fs/folders.h"
#include "database/repeatable_changes.h"
#include "dialogs/browser_questions.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/main_menus.h"
#include "otp/account_code.h"
#include "mainwnd/tree_controller.h"
#include "passwords/password_generator.h"
#include "random/system_random.h"
#include "settings/module_path.h"
#include "settings/settings.h"
#include "text/code_page.h"

namespace quillet {
namespace {

// A lossy conversion, used only for names shown in questions, where an unconvertible character
// should not stop the question.
QString FromAnsi(const SecureString& text) { return QString::fromStdString(text::AnsiToUtf8Lossy(text)); }

// A secret that cannot be converted becomes an empty string, so one bad text empties that field
// rather than failing the whole answer.
std::string Utf8Of(const SecureString& ansi) {
  const std::optional<SecureString> utf8 = text::AnsiToUtf8Secret(ansi);
  return utf8 ? std::string(utf8->data(), utf8->size()) : std::string();
}

// An account's name for browsers: stable while it stays in its place in the lists.
std::string AccountUuid(const CategoryRecord& category, const AccountRecord& account) {
  // The seed joins category sequence, account sequence and both names with "/", e.g. category 3
  // "Mail" and account 7 "Work" give "3/7/Mail/Work"; a change to any of the four parts gives a
  // new id, and a browser still holding the old one then reaches AddLogin through UpdateLogin's
  // fallback.
  const std::string seed = std::to_string(category.sequence) + "/" + std::to_string(account.sequence) + "/" +
                           std::string(category.name.data(), category.name.size()) + "/" +
                           std::string(account.name.data(), account.name.size());
  // A 16-byte unkeyed generic hash (null key, zero length), so the same four parts always give the
  // same id across runs.
  unsigned char digest[16];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), nullptr,
                     0);
  // 32 hex digits plus the terminator sodium_bin2hex writes, so the returned string is exactly 32
  // characters.
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

struct FoundAccount {
  const CategoryRecord* category = nullptr;
  const AccountRecord* account = nullptr;
};

// The account a browser names by `uuid`; nulls when the lists hold none.
FoundAccount FindAccount(const PswDatabase& db, const std::string& uuid) {
  // Hashes every account until one matches, so each lookup costs one hash per account passed; the
  // first match is returned.
  for (const CategoryRecord& c : db.Categories()) {
    for (const AccountRecord& a : c.accounts) {
      if (AccountUuid(c, a) == uuid) return {&c, &a};
    }
  }
  return {};
}

// The longest start of `ansi` that fits `limit` bytes without cutting a character.
SecureString Fitted(SecureString ansi, std::size_t limit) {
  // Steps one whole character at a time with CharLength, so a multi-byte character is never split.
  // With limit 5 and character lengths 1, 1, 2, 2: end goes 1, 2, 4, then 6 > 5 stops it and 4
  // bytes are kept. Empty input stays empty.
  std::size_t end = 0;
  while (end < ansi.size()) {
    const std::size_t next = end + text::CharLength(ansi, end);
    if (next > limit) break;
    end = next;
  }
  ansi.resize(end);
  return ansi;
}

// One line per manifest change, the browser's name and, when it failed, the reason; the joined
// lines fill the turned-on or turned-off message.
QString ChangeLines(const ResourceSet& res, const std::vector<browser::ManifestChange>& changes) {
  QStringList lines;
  for (const browser::ManifestChange& change : changes) {
    const QString browserName = QString::fromStdString(change.place.browser);
    lines << (change.done
                  ? res.String(string_id::kBrowserPlaceDone).arg(browserName)
                  : res.String(string_id::kBrowserPlaceFailed).arg(browserName, QString::fromStdString(change.why)));
  }
  return lines.join('\n');
}

}  // namespace

BrowserCommands::BrowserCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                                 MainMenus& menus, std::function<void()> lock)
    : QObject(&context.window),
      context_(context),
      document_(document),
      tree_(tree),
      menus_(menus),
      lock_(std::move(lock)),
      server_(this) {
  // operator[] leaves an empty slot for a new link, filled on the first message, so each link
  // keeps its own session state; the handler returns that session's reply.
  server_.SetHandler([this](int link, const std::string& message) {
    auto& session = sessions_[link];
    if (!session) session = std::make_unique<browser::BrowserSession>(*this);
    return session->Handle(message);
  });
  // A closed link's session goes with it; a reconnecting browser starts with a new session.
  server_.SetClosedHandler([this](int link) { sessions_.erase(link); });
}

BrowserCommands::~BrowserCommands() {
  // Cleared before Close, so links closed during destruction no longer erase from sessions_ while
  // this object is being torn down.
  server_.SetClosedHandler({});
  server_.Close();
}

void BrowserCommands::Register(CommandRegistry& commands) {
  commands.Add(command::kBrowserIntegration, [this] { OnIntegration(); });
  commands.Add(command::kBrowserConnections, [this] { OnConnections(); });
}

void BrowserCommands::Follow(DocumentListener& follower) {
  // The relay becomes the document's listener in the follower's place, so the follower hears every
  // notice only through it from now on.
  relay_ = std::make_unique<Relay>(*this, follower);
  document_.SetListener(relay_.get());
}

void BrowserCommands::Start() {
  // IntegrationOn is read afresh from the manifests on each call, so the menu text and the cached
  // flag agree here.
  ShowIntegrationState();
  integrationOn_ = IntegrationOn();
  if (integrationOn_) Listen();
  // The settings are rewritten through a rename: the folder's change signal sees it.
  const std::string folder = CSettings::SettingsDirectory();
  // The folder is made first because the watcher cannot watch a path that does not exist yet.
  fs::CreateFolders(folder, 0700);
  settingsWatch_.addPath(QString::fromStdString(folder));
  // Any change in the folder fires this; FollowIntegration compares with the cached flag, so
  // signals that do not flip the state do nothing.
  connect(&settingsWatch_, &QFileSystemWatcher::directoryChanged, this, [this] { FollowIntegration(); });
}

void BrowserCommands::FollowIntegration() {
  const bool on = IntegrationOn();
  if (on == integrationOn_) return;
  integrationOn_ = on;
  ShowIntegrationState();
  if (on) {
    Listen();
  } else {
    StopListening();
  }
}

void BrowserCommands::StopListening() {
  // The server closes before the sessions are cleared, so no message reaches a session being
  // destroyed.
  server_.Close();
  sessions_.clear();
}

std::string BrowserCommands::ProxyPath() { return CModulePath::GetDirectory() + "quillet-proxy"; }

bool BrowserCommands::IntegrationOn() const {
  // True as soon as one browser's manifest is ours; manifests belonging to another program, or
  // none, count as off.
  for (const browser::ManifestStatus& status : browser::ManifestStatuses(ProxyPath())) {
    if (status.state == browser::ManifestState::kOurs) return true;
  }
  return false;
}

void BrowserCommands::ShowIntegrationState() {
  menus_.SetCommandText(
      command::kBrowserIntegration,
      context_.res.String(IntegrationOn() ? string_id::kBrowserIntegrationOn : string_id::kBrowserIntegrationOff));
}

void BrowserCommands::Listen() {
  std::string why;
  // A failed listen is only reported; integrationOn_ keeps what the manifests say.
  if (!server_.Listen(why))
    context_.Tell(string_id::kBrowserCannotListen,
                  context_.res.String(string_id::kBrowserCannotListen).arg(QString::fromStdString(why)));
}

// On: our manifest in every browser's folder, another program's replaced only when the
// person says so. Off: ours removed, theirs put back, the connections closed.
void BrowserCommands::OnIntegration() {
  const std::string proxy = ProxyPath();
  if (IntegrationOn()) {
    const auto changes = browser::DisableManifests(proxy);
    StopListening();
    // Read back rather than set to false: a manifest that could not be removed leaves the
    // integration on.
    integrationOn_ = IntegrationOn();
    browser::NoteIntegration(false);
    ShowIntegrationState();
    context_.Tell(string_id::kBrowserTurnedOff,
                  context_.res.String(string_id::kBrowserTurnedOff).arg(ChangeLines(context_.res, changes)));
    return;
  }
  // A single flag for all browsers: one Ok to any other program's manifest lets EnableManifests
  // replace every other program's manifest. Cancel is the default answer.
  bool replace = false;
  for (const browser::ManifestStatus& status : browser::ManifestStatuses(proxy)) {
    if (status.state != browser::ManifestState::kOther) continue;
    const QString text = context_.res.String(string_id::kBrowserReplaceOther)
                             .arg(QString::fromStdString(status.place.browser), QString::fromStdString(status.program));
    if (context_.ui.AskOkCancel(&context_.window, string_id::kBrowserReplaceOther, text,
                                UiServices::DefaultButton::kCancel)) {
      replace = true;
    }
  }
  const auto changes = browser::EnableManifests(proxy, replace);
  // Read back, as for turning off; Listen runs even when no manifest could be written.
  integrationOn_ = IntegrationOn();
  browser::NoteIntegration(true);
  ShowIntegrationState();
  Listen();
  context_.Tell(string_id::kBrowserTurnedOn,
                context_.res.String(string_id::kBrowserTurnedOn).arg(ChangeLines(context_.res, changes)));
}

void BrowserCommands::OnConnections() {
  browser::TrustStore* trust = Trust();
  // Without an open database there is no trust store to list.
  if (trust == nullptr) return context_.Tell(string_id::kBrowserNoDatabase);
  QStringList names;
  for (const browser::BrowserConnection& c : trust->Connections()) names << QString::fromStdString(c.id);
  if (names.isEmpty()) return context_.Tell(string_id::kBrowserNoConnections);
  BrowserConnectionsDialog dialog(
      context_.res, names,
      [this](const QString& name) {
        // The store is fetched again on each removal, because the database may have changed while
        // the dialog ran its event loop.
        browser::TrustStore* store = Trust();
        return store != nullptr && store->RemoveConnection(name.toStdString());
      },
      &context_.window);
  dialog.exec();
}

void BrowserCommands::DatabaseChanged() {
  const bool open = document_.IsOpen();
  // The cached store is dropped when the database closes or its path or format differs; Trust
  // rebuilds it lazily on the next request.
  if (!open || document_.Database().Path() != trustPath_ || document_.Database().Format() != trustFormat_) {
    trust_.reset();
    trustPath_.clear();
  }
  // Notices go out only on a change of open state; wasOpen_ starts false, so the first open
  // broadcasts the unlocked notice.
  if (open != wasOpen_) {
    server_.Broadcast(open ? browser::BrowserSession::UnlockedNotice() : browser::BrowserSession::LockedNotice());
  }
  wasOpen_ = open;
}

// A second-format file keeps its own trust (what the settings still kept for it moves
// in, once); a first-format one has it kept in the settings, by path.
browser::TrustStore* BrowserCommands::Trust() {
  if (!document_.IsOpen()) return nullptr;
  const PswDatabase& db = document_.Database();
  // The cache is reused only while path and format both still match the open database.
  if (trust_ && trustPath_ == db.Path() && trustFormat_ == db.Format()) return trust_.get();
  trustPath_ = db.Path();
  trustFormat_ = db.Format();
  if (trustFormat_ != DatabaseFormat::kFormat2) {
    // Stores other than second format keep trust in the settings, keyed by the database path.
    trust_ = std::make_unique<browser::SettingsTrustStore>(trustPath_);
    return trust_.get();
  }
  auto inFile = std::make_unique<browser::FileTrustStore>(
      document_.Database(), [this](const browser::FileTrustStore::Edit& edit) {
        // The repeatable form re-applies the edit and yields no message once the database is no
        // longer second format.
        const DatabaseChange change = [edit](PswDatabase& on) -> std::optional<int> {
          if (on.Format() != DatabaseFormat::kFormat2) return std::nullopt;
          return on.EditBrowserTrust(edit);
        };
        // The store may outlive the open state, so each edit checks again that a second-format
        // database is open before writing.
        if (!document_.IsOpen() || document_.Database().Format() != DatabaseFormat::kFormat2) return false;
        const int message = document_.Saving([&](PswDatabase& on) { return on.EditBrowserTrust(edit); });
        return document_.Settle(message, change);
      });
  browser::SettingsTrustStore kept(trustPath_);
  // Runs each time the file store is rebuilt for this path, moving what the settings kept for it
  // into the file.
  inFile->MoveFrom(kept);
  trust_ = std::move(inFile);
  return trust_.get();
}

std::optional<std::string> BrowserCommands::AskConnect(std::string_view fingerprint) {
  browser::TrustStore* trust = Trust();
  if (trust == nullptr) return std::nullopt;
  const QString suggested =
      context_.res.String(string_id::kBrowserCategory) + " " + QString::number(trust->Connections().size() + 1);
  const auto name =
      AskBrowserConnect(context_.res, &context_.window, QFileInfo(document_.FilePath()).fileName(),
                        QString::fromLatin1(fingerprint.data(), static_cast<int>(fingerprint.size())), suggested);
  // A cancelled question refuses the connection.
  if (!name) return std::nullopt;
  return name->toStdString();
}

std::vector<browser::BrowserAccount> BrowserCommands::Accounts() {
  std::vector<browser::BrowserAccount> out;
  if (!document_.IsOpen()) return out;
  for (const CategoryRecord& category : document_.Database().Categories()) {
    for (const AccountRecord& account : category.accounts) {
      // Accounts without an address are never offered to browsers.
      if (account.url.empty()) continue;
      browser::BrowserAccount& a = out.emplace_back();
      a.uuid = AccountUuid(category, account);
      a.category = Utf8Of(category.name);
      a.name = Utf8Of(account.name);
      a.login = Utf8Of(account.account);
      a.password = Utf8Of(account.password);
      a.url = Utf8Of(account.url);
      // A one-time code is computed at the current time for accounts whose settings parse, so each
      // call can give a different code.
      if (const otp::TotpParse code = otp::AccountTotp(account)) {
        const SecureString now = otp::TotpCode(*code.parameters, std::time(nullptr));
        a.totp.assign(now.data(), now.size());
      }
    }
  }
  return out;
}

browser::SiteAnswer BrowserCommands::AskSiteAccess(std::string_view connection, std::string_view site,
                                                   const std::vector<const browser::BrowserAccount*>& accounts) {
  QStringList names;
  for (const browser::BrowserAccount* a : accounts) {
    // Each line reads "category / name  (login)", so accounts with the same name stay
    // distinguishable.
    names << QString::fromStdString(a->category + " / " + a->name + "  (" + a->login + ")");
  }
  switch (quillet::AskSiteAccess(context_.res, &context_.window, QString::fromStdString(std::string(site)),
                                 QString::fromStdString(std::string(connection)), names)) {
    case SiteChoice::kOnce:
      return browser::SiteAnswer::kThisTime;
    case SiteChoice::kAlways:
      return browser::SiteAnswer::kAlways;
    case SiteChoice::kDeny:
      break;
  }
  // The deny case and any other value fall through to a refusal.
  return browser::SiteAnswer::kDeny;
}

browser::SaveResult BrowserCommands::SaveLogin(const browser::LoginToSave& login) {
  if (!document_.IsOpen()) return browser::SaveResult::kFailed;
  // An empty id means the browser has no account for this login, so it is added as new.
  return login.uuid.empty() ? AddLogin(login) : UpdateLogin(login);
}

browser::SaveResult BrowserCommands::UpdateLogin(const browser::LoginToSave& login) {
  const AccountRecord* account = FindAccount(document_.Database(), login.uuid).account;
  // An id that no longer matches, e.g. after a rename, turns the update into an add.
  if (account == nullptr) return AddLogin(login);
  // Every other field is kept; only login and password are replaced.
  AccountTexts texts = *account;
  const auto user = text::Utf8ToAnsiSecret(login.login);
  const auto password = text::Utf8ToAnsiSecret(login.password);
  if (!user || !password) return browser::SaveResult::kFailed;
  texts.account = *user;
  texts.password = *password;
  // The texts are checked before the question, so the person is never asked to save texts the
  // database would reject.
  if (const auto problem = CheckAccountTexts(texts)) {
    context_.Tell(
        string_id::kBrowserSaveFailed,
        context_.res.String(string_id::kBrowserSaveFailed).arg(QString::fromStdString(DescribeTextProblem(*problem))));
    return browser::SaveResult::kFailed;
  }
  const QString site = QString::fromStdString(browser::BrowserSession::SiteOf(login.url));
  if (!AskLoginUpdate(context_.res, &context_.window, QString::fromStdString(login.connection), FromAnsi(account->name),
                      site)) {
    return browser::SaveResult::kRefused;
  }
  // The question ran the event loop: the database may have closed or been read again.
  if (!document_.IsOpen()) return browser::SaveResult::kFailed;
  // The account is found again, because the pointers from before the question may no longer point
  // into the lists.
  const FoundAccount found = FindAccount(document_.Database(), login.uuid);
  if (found.account == nullptr) return browser::SaveResult::kFailed;
  const CategoryRecord& c = *found.category;
  const AccountRecord& a = *found.account;
  // The place is taken before the edit, so the repeatable change addresses the account where it
  // stood.
  const AccountPlace place = PlaceOf(document_.Database(), c, a);
  const int message = document_.Saving([&](PswDatabase& db) { return db.EditAccount(c, a, texts); });
  if (QTreeWidgetItem* item = tree_.ItemOf(a)) tree_.RelabelItem(item, a.name);
  return document_.Settle(message, repeatable::EditAccount(place, texts)) ? browser::SaveResult::kUpdated
                                                                          : browser::SaveResult::kFailed;
}

browser::SaveResult BrowserCommands::AddLogin(const browser::LoginToSave& login) {
  const auto site = browser::ParseSiteAddress(login.url);
  AccountTexts texts;
  const auto user = text::Utf8ToAnsiSecret(login.login);
  const auto password = text::Utf8ToAnsiSecret(login.password);
  const auto url = text::Utf8ToAnsiSecret(login.url);
  // The account is named after the site's host, or after the whole address when it does not parse,
  // cut to the name limit in whole characters.
  const auto name = text::Utf8ToAnsiSecret(site ? site->host : login.url);
  if (!user || !password || !url || !name) return browser::SaveResult::kFailed;
  texts.account = *user;
  texts.password = *password;
  texts.url = *url;
  texts.name = Fitted(*name, kMaxAccountNameLength);
  if (const auto problem = CheckAccountTexts(texts)) {
    context_.Tell(
        string_id::kBrowserSaveFailed,
        context_.res.String(string_id::kBrowserSaveFailed).arg(QString::fromStdString(DescribeTextProblem(*problem))));
    return browser::SaveResult::kFailed;
  }
  QStringList categories;
  for (const CategoryRecord& c : document_.Database().Categories()) categories << FromAnsi(c.name);
  // The person may pick an existing category or type a new name.
  const auto chosen = AskLoginCategory(context_.res, &context_.window, QString::fromStdString(login.connection),
                                       QString::fromStdString(browser::BrowserSession::SiteOf(login.url)),
                                       QString::fromStdString(login.login), categories);
  if (!chosen) return browser::SaveResult::kRefused;
  if (!document_.IsOpen()) return browser::SaveResult::kFailed;
  const auto categoryName = text::Utf8ToAnsiSecret(chosen->toStdString());
  if (!categoryName || CheckCategoryName(*categoryName)) {
    // A failed conversion reports the empty name's problem; otherwise the chosen name's problem is
    // reported.
    context_.Tell(string_id::kBrowserSaveFailed, context_.res.String(string_id::kBrowserSaveFailed)
                                                     .arg(QString::fromStdString(DescribeTextProblem(
                                                         *CheckCategoryName(categoryName.value_or(SecureString()))))));
    return browser::SaveResult::kFailed;
  }

  const CategoryRecord* category = nullptr;
  for (const CategoryRecord& c : document_.Database().Categories()) {
    // With duplicate names the last matching category wins.
    if (c.name == *categoryName) category = &c;
  }
  if (category == nullptr) {
    // A missing category is added and saved first; the lists are then searched again for it after
    // Settle.
    const Added<CategoryRecord> added =
        document_.Saving([&](PswDatabase& db) { return db.AddCategory(std::string_view(*categoryName)); });
    tree_.AddCategoryItem(*added.record);
    if (!document_.Settle(added.message, repeatable::AddCategory(*categoryName))) return browser::SaveResult::kFailed;
    // Searched again rather than using added.record, so the pointer comes from the lists as they
    // stand after Settle.
    for (const CategoryRecord& c : document_.Database().Categories()) {
      if (c.name == *categoryName) category = &c;
    }
    if (category == nullptr) return browser::SaveResult::kFailed;
  }
  // The place is taken before the account is added, for the repeatable change.
  const CategoryPlace place = PlaceOf(document_.Database(), *category);
  const Added<AccountRecord> added = document_.Saving([&](PswDatabase& db) { return db.AddAccount(*category, texts); });
  // Only a category that has a tree item gets the new account's item.
  if (category->treeItem != nullptr) {
    tree_.AddAccountItem(static_cast<QTreeWidgetItem*>(category->treeItem), *added.record);
  }
  return document_.Settle(added.message, repeatable::AddAccount(place, texts)) ? browser::SaveResult::kCreated
                                                                               : browser::SaveResult::kFailed;
}

std::string BrowserCommands::GeneratePassword() {
  const CSettings settings;
  passwords::CharacterClasses classes;
  classes.digits = settings.GetNum() != 0;
  classes.lowercase = settings.GetLowercase() != 0;
  classes.uppercase = settings.GetUppercase() != 0;
  classes.other = settings.GetOther() != 0;
  // With no class chosen in the settings the defaults are used rather than failing.
  if (!classes.Any()) classes = passwords::kDefaultClasses;
  // The length is clamped to the generator's range, e.g. 0 becomes kMinLength.
  const int length = std::clamp(settings.GetLength(), passwords::kMinLength, passwords::kMaxLength);
  const RandomSource draw = [] { return system_random::Next(); };
  // The last argument passes on the settings' each-class flag.
  const SecureString password = passwords::MakePassword(classes, length, draw, settings.GetEachClass() != 0);
  return Utf8Of(password);
}

void BrowserCommands::Lock() {
  // Without a lock function given at construction this does nothing.
  if (lock_) lock_();
}

void BrowserCommands::AskUnlock() {
  QWidget& window = context_.window;
  // Only brings the window forward; the unlock itself is left to the person.
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
}

}  // namespace quillet
