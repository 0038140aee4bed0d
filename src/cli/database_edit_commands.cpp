// The database commands that change records: add-category, add-account, edit,
// rename, rm, move-up, move-down. Each reads everything it needs first (texts are
// checked before the password is asked for, a remark read from standard input once
// it is read; a refused text changes nothing), then opens the database under its
// write lock, makes its change and writes the whole file at once.

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <vector>

#include "database_session.h"
#include "input_text.h"
#include "otp/totp.h"

namespace quillet::cli {
namespace {

// A text option in the code page, checked for its field; false after a message.
bool TakeText(const std::string& utf8, RecordField field, SecureString& out) {
  // `out` is assigned only when both the conversion and the field's check pass, so a refused text
  // leaves it as it was.
  const auto ansi = FromTerminal(utf8, FieldName(field));
  if (!ansi || !CheckText(field, *ansi)) return false;
  out.assign(*ansi);
  return true;
}

// Reads an account's password (typed twice on the terminal) in the code page.
std::optional<SecureString> ReadAccountPassword(const CliContext& context, const std::string& account) {
  // ReadNew asks twice on the terminal but takes a single line from standard input.
  const auto typed = context.passwords.ReadNew("Password for account " + account, "Repeat the account password");
  if (!typed) return std::nullopt;
  // The same conversion as a database password's: UTF-8 to the code page, wiped.
  auto ansi = KeyTextFromUtf8(*typed);
  // Both refusals give nullopt. The invalid-UTF-8 branch prints its message and falls through to
  // return the empty `ansi`.
  if (!ansi) {
    Fail("the account's password is not valid UTF-8");
  } else if (!CheckText(RecordField::kPassword, *ansi)) {
    return std::nullopt;
  }
  return ansi;
}

// An extra field given on the command line: its name and value in the code page.
struct GivenField {
  SecureString name;
  SecureString value;
};

// The options that set an account's optional texts.
struct FieldOptions {
  // The texts as typed, in UTF-8, before TakeText converts them.
  std::string user, url, remark;
  bool askPassword = false;
  bool askRemark = false;
  bool askOtp = false;
  bool removeOtp = false;
  std::vector<std::string> fields, askFields, removeFields;
  // Kept so that count() can tell an option given with an empty value from one not given. For
  // example, edit with --url "" replaces the URL with the converted empty text, while leaving out
  // --url keeps the old one.
  CLI::Option* userOption = nullptr;
  CLI::Option* urlOption = nullptr;
  CLI::Option* remarkOption = nullptr;
  // What the options gave, in the code page: set by Apply, the asked values by
  // ReadAskedSecrets.
  std::vector<GivenField> setFields, askedFields;
  std::vector<SecureString> removedFields;
  SecureString otpInput;

  void Add(CLI::App* cmd) {
    userOption = cmd->add_option("--user", user, "The account (user name), at most 32 bytes");
    urlOption = cmd->add_option("--url", url, "The URL, at most 128 bytes");
    remarkOption = cmd->add_option("--remark", remark, "The remark, at most 768 bytes");
    cmd->add_flag("--ask-password", askPassword,
                  "Ask for the account's password (after the database password), at most 32 bytes");
    cmd->add_flag("--ask-remark", askRemark,
                  "Read the remark from standard input, all of it after the passwords (it may hold line breaks), "
                  "so that it does not show in the process list")
        ->excludes(remarkOption);
    CLI::Option* askOtpOption =
        cmd->add_flag("--ask-otp", askOtp,
                      "Read the one-time code's setup from standard input, one line after the passwords: an "
                      "otpauth://totp/ URI or a base32 secret (format 2)");
    cmd->add_option("--field", fields,
                    "Set an extra field NAME=VALUE, shown in clear (format 2; repeat for more fields)")
        ->option_text("NAME=VALUE")
        ->allow_extra_args(false);
    cmd->add_option("--ask-field", askFields,
                    "Set a protected extra field NAME, its value read from standard input, one line each after "
                    "the one-time code's (format 2; repeat for more fields)")
        ->option_text("NAME")
        ->allow_extra_args(false);
    // Only edit gets the removal options.
    if (cmd->get_name() == "edit") {
      cmd->add_option("--remove-field", removeFields, "Remove the extra field NAME (repeat for more fields)")
          ->option_text("NAME")
          ->allow_extra_args(false);
      // ApplyExtras clears the one-time code after setting it. Allowing both options together
      // would throw away the code just read.
      cmd->add_flag("--remove-otp", removeOtp, "Remove the one-time code's field")->excludes(askOtpOption);
    }
  }
  // Copies the given options into `texts` (extra fields and their names into
  // setFields, askedFields and removedFields); false after a message.
  bool Apply(AccountTexts& texts) {
    // Each text is taken only when its option was given. The && chain stops at the first refusal,
    // whose message has already been printed.
    if (!((userOption->count() == 0 || TakeText(user, RecordField::kAccount, texts.account)) &&
          (urlOption->count() == 0 || TakeText(url, RecordField::kUrl, texts.url)) &&
          (remarkOption->count() == 0 || TakeText(remark, RecordField::kRemark, texts.remark)))) {
      return false;
    }
    for (const std::string& given : fields) {
      // The split is at the first '=', so "k=a=b" gives the name "k" and the value "a=b". An input
      // without '=' is a usage error; "=v" gives an empty name, which TakeText checks.
      const std::size_t eq = given.find('=');
      if (eq == std::string::npos) throw CLI::ValidationError("--field", "give NAME=VALUE");
      // The entry is added before its texts are taken. On a refusal it stays half filled, but
      // Apply returns false and the command stops.
      GivenField& f = setFields.emplace_back();
      if (!TakeText(given.substr(0, eq), RecordField::kFieldName, f.name) ||
          !TakeText(given.substr(eq + 1), RecordField::kFieldValue, f.value))
        return false;
    }
    for (const std::string& name : askFields) {
      // Only the names are taken now; ReadAskedSecrets fills in the values after the passwords.
      if (!TakeText(name, RecordField::kFieldName, askedFields.emplace_back().name)) return false;
    }
    for (const std::string& name : removeFields) {
      if (!TakeText(name, RecordField::kFieldName, removedFields.emplace_back())) return false;
    }
    return true;
  }
  // With --ask-otp and --ask-field, reads the setup and the values from standard
  // input once the passwords are read (the setup checked, a bare secret made a URI
  // labelled `label`); false after a message.
  bool ReadAskedSecrets(const std::string& label) {
    if (askOtp) {
      const auto typed = ReadSecretLine("one-time code setup", "otpauth URI or base32 secret for " + label);
      if (!typed) return false;
      // When the label cannot be converted, an empty label is passed, so the setup itself is not
      // refused for it.
      const auto ansiLabel = FromTerminal(label, "account name");
      otp::TotpSetup setup = otp::MakeTotpUri(*typed, ansiLabel ? *ansiLabel : std::string());
      if (setup.refusal != otp::TotpRefusal::kNone) {
        Fail(std::string(otp::DescribeTotpRefusal(setup.refusal)) + "; nothing was changed");
        return false;
      }
      // The URI that MakeTotpUri built is checked against the one-time code field's limits, not
      // the text that was typed.
      if (!CheckText(RecordField::kOneTimeCode, setup.uri)) return false;
      otpInput = std::move(setup.uri);
    }
    // Values are read in the order the --ask-field options were given, one line each, after the
    // one-time code's line. Standard input must be fed in that order.
    for (GivenField& f : askedFields) {
      const std::string name = ToTerminal(f.name);
      auto typed = ReadSecretLine("value of the field " + name, "Value of the protected field " + name);
      if (!typed || !CheckText(RecordField::kFieldValue, *typed)) return false;
      f.value = std::move(*typed);
    }
    return true;
  }
  // Puts the extra fields and the one-time code given into `texts`: removals first,
  // then the fields set, in the order given.
  void ApplyExtras(AccountTexts& texts) const {
    // Removals come first, so "--remove-field x --field x=1" ends with x set. A name given to both
    // --field and --ask-field is set twice, the protected value last.
    for (const SecureString& name : removedFields) RemoveExtraField(texts, name);
    for (const GivenField& f : setFields) SetExtraField(texts, f.name, f.value, false);
    for (const GivenField& f : askedFields) SetExtraField(texts, f.name, f.value, true);
    if (askOtp) texts.oneTimeCode = otpInput;
    if (removeOtp) texts.oneTimeCode.clear();
  }
  // Whether the options change extra fields or the one-time code.
  bool changesExtras() const {
    return askOtp || removeOtp || !fields.empty() || !askFields.empty() || !removeFields.empty();
  }
  // With --ask-remark, reads the remark into `texts` once the passwords are read;
  // false after a message.
  bool ReadAskedRemark(AccountTexts& texts) const {
    // ReadRestOfInput takes everything left on standard input. That is why both commands call this
    // after ReadAskedSecrets: the remark must come last.
    if (!askRemark) return true;
    auto typed = ReadRestOfInput("remark");
    if (!typed || !CheckText(RecordField::kRemark, *typed)) return false;
    texts.remark = std::move(*typed);
    return true;
  }
  bool setsRemark() const { return remarkOption->count() != 0 || askRemark; }
  // Whether more input follows the database password.
  bool asksInput() const { return askPassword || askRemark || askOtp || !askFields.empty(); }
  bool any() const {
    // edit uses this, together with --name, to refuse a call that would change nothing.
    return userOption->count() + urlOption->count() != 0 || setsRemark() || askPassword || changesExtras();
  }
};

// Before more input is asked for (an account's password, a remark), whether the
// database opens with `key` and holds the category (and account) named: a wrong
// password or name is told before anything is typed. False after a message.
bool CheckBeforeAsking(const FieldOptions& fields, const SecureString& key, const std::string& path,
                       const std::string& category, const std::string* account = nullptr) {
  // With nothing more to read, no extra open is made, and the lookup inside ChangeDatabase's
  // callback finds a wrong name instead.
  if (!fields.asksInput()) return true;
  PswDatabase db;
  if (OpenDatabase(db, path, key) != kExitOk) return false;
  const CategoryRecord* found = FindCategory(db, category);
  // No message is printed here when a name is not found; only false is returned.
  if (found == nullptr || (account != nullptr && FindAccount(*found, *account) == nullptr)) return false;
  // A secret is not asked for where it could not be kept.
  if ((fields.askOtp || !fields.askFields.empty()) && db.Limits().fieldCount == 0) {
    Fail(path +
         " is in format 1, which holds no one-time code or extra fields; nothing was changed (quillet-cli "
         "upgrade moves it to format 2)");
    return false;
  }
  return true;
}

// The name is checked by TakeText before ChangeDatabase is called, so a refused name never reaches
// the database.
void RegisterAddCategory(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, name;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(app, "add-category", "Append a category", o->database);
  cmd->add_option("NAME", o->name, "Its name, 1 to 32 bytes (a Chinese character counts two)")->required();
  cmd->callback([o, &context] {
    SecureString name;
    if (!TakeText(o->name, RecordField::kCategoryName, name)) {
      context.exitStatus = kExitFailure;
      return;
    }
    context.exitStatus = ChangeDatabase(
        context, o->database, [&](PswDatabase& db) -> std::optional<int> { return db.AddCategory(name).message; });
  });
}

void RegisterAddAccount(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, category, name;
    FieldOptions fields;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(app, "add-account", "Append an account to a category", o->database);
  cmd->add_option("CATEGORY", o->category, "The category (the first of that name)")->required();
  cmd->add_option("NAME", o->name, "The account's name, 1 to 32 bytes")->required();
  o->fields.Add(cmd);
  cmd->callback([o, &context] {
    // Preset to failure for the early returns before ChangeDatabase sets the real status.
    context.exitStatus = kExitFailure;
    AccountTexts texts;
    // The name and all given texts are converted and checked before the password is read.
    if (!TakeText(o->name, RecordField::kName, texts.name) || !o->fields.Apply(texts)) return;
    const auto key = ReadPasswordOf(context, o->database);
    if (!key || !CheckBeforeAsking(o->fields, *key, o->database, o->category)) return;
    if (o->fields.askPassword) {
      auto password = ReadAccountPassword(context, o->name);
      if (!password) return;
      texts.password = std::move(*password);
    }
    // The secrets are read before the remark, because the remark takes the rest of standard input.
    if (!o->fields.ReadAskedSecrets(o->name) || !o->fields.ReadAskedRemark(texts)) return;
    // For a new account the extras go into the fresh texts here. edit applies them inside its
    // callback, to the account's current texts.
    o->fields.ApplyExtras(texts);
    context.exitStatus = ChangeDatabase(context, o->database, *key, [&](PswDatabase& db) -> std::optional<int> {
      // The category is looked up again in the database as opened under the lock. If it is gone,
      // the callback gives nullopt.
      const CategoryRecord* category = FindCategory(db, o->category);
      if (category == nullptr) return std::nullopt;
      return db.AddAccount(*category, texts).message;
    });
  });
}

void RegisterEdit(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, category, account, name;
    CLI::Option* nameOption = nullptr;
    FieldOptions fields;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd =
      AddDatabaseCommand(app, "edit", "Change an account's fields; the others stay as they are", o->database);
  cmd->add_option("CATEGORY", o->category, "The account's category (the first of that name)")->required();
  cmd->add_option("ACCOUNT", o->account, "The account (the first of that name in the category)")->required();
  o->nameOption = cmd->add_option("--name", o->name, "A new name, 1 to 32 bytes");
  o->fields.Add(cmd);
  cmd->callback([o, &context] {
    // Thrown before anything is read, so an edit that changes nothing fails as a usage error.
    if (o->nameOption->count() == 0 && !o->fields.any()) {
      throw CLI::ValidationError("edit",
                                 "give at least one of --name, --user, --url, --remark, --ask-remark, --ask-password, "
                                 "--ask-otp, --remove-otp, --field, --ask-field, --remove-field");
    }
    context.exitStatus = kExitFailure;
    // `given` holds only the new values. Each is copied into the account's texts below only when
    // its option was given.
    AccountTexts given;
    if ((o->nameOption->count() != 0 && !TakeText(o->name, RecordField::kName, given.name)) ||
        !o->fields.Apply(given)) {
      return;
    }
    const auto key = ReadPasswordOf(context, o->database);
    if (!key || !CheckBeforeAsking(o->fields, *key, o->database, o->category, &o->account)) return;
    if (o->fields.askPassword) {
      auto password = ReadAccountPassword(context, o->account);
      if (!password) return;
      given.password = std::move(*password);
    }
    if (!o->fields.ReadAskedSecrets(o->account) || !o->fields.ReadAskedRemark(given)) return;
    context.exitStatus = ChangeDatabase(context, o->database, *key, [&](PswDatabase& db) -> std::optional<int> {
      const CategoryRecord* category = FindCategory(db, o->category);
      const AccountRecord* account = category ? FindAccount(*category, o->account) : nullptr;
      if (account == nullptr) return std::nullopt;
      // The texts start as a copy of the account as it is under the lock, so every field not named
      // by an option keeps its stored value.
      AccountTexts texts = *account;
      if (o->nameOption->count() != 0) texts.name = given.name;
      if (o->fields.userOption->count() != 0) texts.account = given.account;
      if (o->fields.urlOption->count() != 0) texts.url = given.url;
      if (o->fields.setsRemark()) texts.remark = given.remark;
      // The password is replaced only with --ask-password, so an edit without it keeps the stored
      // password.
      if (o->fields.askPassword) texts.password = given.password;
      o->fields.ApplyExtras(texts);
      // EditAccount's result is returned as the message code, which ChangeDatabase turns into the
      // exit status.
      return db.EditAccount(*category, *account, texts);
    });
  });
}

void RegisterRename(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, category, name;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(app, "rename", "Rename a category", o->database);
  cmd->add_option("CATEGORY", o->category, "The category (the first of that name)")->required();
  cmd->add_option("NEWNAME", o->name, "Its new name, 1 to 32 bytes")->required();
  cmd->callback([o, &context] {
    context.exitStatus = kExitFailure;
    SecureString name;
    // Failure stays set when the new name is refused, and ChangeDatabase is never called.
    if (!TakeText(o->name, RecordField::kCategoryName, name)) return;
    context.exitStatus = ChangeDatabase(context, o->database, [&](PswDatabase& db) -> std::optional<int> {
      const CategoryRecord* category = FindCategory(db, o->category);
      if (category == nullptr) return std::nullopt;
      return db.RenameCategory(*category, name);
    });
  });
}

void RegisterRemove(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, category, account;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "rm", "Delete an account, or without ACCOUNT a category with all its accounts", o->database);
  cmd->add_option("CATEGORY", o->category, "The category (the first of that name)")->required();
  cmd->add_option("ACCOUNT", o->account, "The account (the first of that name in the category)");
  cmd->callback([o, &context, cmd] {
    context.exitStatus = ChangeDatabase(context, o->database, [&](PswDatabase& db) -> std::optional<int> {
      const CategoryRecord* category = FindCategory(db, o->category);
      if (category == nullptr) return std::nullopt;
      // Whether ACCOUNT was given decides between deleting the whole category and deleting one
      // account.
      if (cmd->count("ACCOUNT") == 0) return db.DeleteCategory(*category);
      const AccountRecord* account = FindAccount(*category, o->account);
      if (account == nullptr) return std::nullopt;
      return db.DeleteAccount(*category, *account).message;
    });
  });
}

// Shared by move-up and move-down. `direction` and `up` are captured by value, because the
// callback runs after this function returns.
void RegisterMove(CLI::App& app, CliContext& context, const char* name, MoveDirection direction) {
  struct Options {
    std::string database, category, account;
  };
  auto o = std::make_shared<Options>();
  const bool up = direction == MoveDirection::kUp;
  CLI::App* cmd = AddDatabaseCommand(app, name,
                                     up ? "Exchange an account, or without ACCOUNT a category, with the one before it"
                                        : "Exchange an account, or without ACCOUNT a category, with the one after it",
                                     o->database);
  cmd->add_option("CATEGORY", o->category, "The category (the first of that name)")->required();
  cmd->add_option("ACCOUNT", o->account, "The account (the first of that name in the category)");
  cmd->callback([o, &context, cmd, direction, up] {
    context.exitStatus = ChangeDatabase(context, o->database, [&](PswDatabase& db) -> std::optional<int> {
      const CategoryRecord* category = FindCategory(db, o->category);
      if (category == nullptr) return std::nullopt;
      // A move that is not made is reported on standard error. The message returned still goes to
      // ChangeDatabase, which decides the status.
      bool moved = false;
      int message = database_message::kNone;
      std::string what;
      if (cmd->count("ACCOUNT") == 0) {
        const auto result = db.MoveCategory(*category, direction);
        moved = result.moved;
        message = result.message;
        what = "category \"" + o->category + "\"";
      } else {
        const AccountRecord* account = FindAccount(*category, o->account);
        if (account == nullptr) return std::nullopt;
        const auto result = db.MoveAccount(*category, *account, direction);
        moved = result.moved;
        message = result.message;
        what = "account \"" + o->account + "\"";
      }
      // `up` picks the edge: the first entry cannot move up and the last cannot move down.
      if (!moved)
        std::cerr << "quillet-cli: the " << what << " is already " << (up ? "first" : "last") << "; nothing changed\n";
      return message;
    });
  });
}

}  // namespace

// The move commands are added last, move-up before move-down.
void RegisterEditCommands(CLI::App& app, CliContext& context) {
  RegisterAddCategory(app, context);
  RegisterAddAccount(app, context);
  RegisterEdit(app, context);
  RegisterRename(app, context);
  RegisterRemove(app, context);
  RegisterMove(app, context, "move-up", MoveDirection::kUp);
  RegisterMove(app, context, "move-down", MoveDirection::kDown);
}

}  // namespace quillet::cli
