#include "exchange/keepass_xml_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "database/records.h"
#include "exchange/folder_category.h"
#include "exchange/xml_reader.h"
#include "exchange/xml_text_nodes.h"
#include "otp/totp.h"
#include "text/code_page.h"

namespace quillet::exchange {
namespace {

constexpr std::string_view kRootElement = "KeePassFile";
constexpr std::string_view kTextKeys[] = {"Title", "UserName", "Password", "URL", "Notes"};
constexpr std::string_view kNullUuid = "AAAAAAAAAAAAAAAAAAAAAA==";

// A group path of more UTF-8 bytes than this is longer than a category name in the
// code page too (no character takes less than 2/3 of its UTF-8 bytes there), so
// paths are not built beyond it: a deeply nested file costs no more memory for them.
std::size_t PathLimit(const RecordLimits& limits) { return 2 * limits.categoryName; }

// A text of more UTF-8 bytes than this is longer than the longest field (the remark)
// in the code page too, so it is never copied.
std::size_t TextLimit(const RecordLimits& limits) { return limits.remark * 3 / 2; }

// The length of all the text inside an element.
std::size_t TextSize(pugi::xml_node element) {
  std::size_t size = 0;
  ForEachTextNode(element, [&size](pugi::xml_node text) { size += std::strlen(text.value()); });
  return size;
}

// All the text inside an element, UTF-8 as the document holds it.
SecureString TextOf(pugi::xml_node element) {
  SecureString utf8;
  ForEachTextNode(element, [&utf8](pugi::xml_node text) { utf8 += text.value(); });
  return utf8;
}

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The bytes a base64 text stands for; nothing when the text is not base64.
std::optional<SecureString> DecodeBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  SecureString bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const int digit = Base64Digit(text[i]);
    if (digit < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    if (++count == 4) {
      bytes += static_cast<char>(bits >> 16);
      bytes += static_cast<char>(bits >> 8);
      bytes += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count == 3) {
    bytes += static_cast<char>(bits >> 10);
    bytes += static_cast<char>(bits >> 2);
  } else if (count == 2) {
    bytes += static_cast<char>(bits >> 4);
  }
  return bytes;
}

// Whether bytes read as text: UTF-8 without control characters other than line breaks and TAB.
bool IsText(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) return false;
  }
  return text::Utf8ToAnsiSecret(bytes).has_value();
}

// The field of the database a KeePass string goes to: the remark for every string
// without a field of its own.
RecordField FieldOfKey(std::size_t k) {
  constexpr RecordField kFields[] = {RecordField::kName, RecordField::kAccount, RecordField::kPassword,
                                     RecordField::kUrl, RecordField::kRemark};
  return k < std::size(kFields) ? kFields[k] : RecordField::kRemark;
}

// Whether a string of an entry holds a one-time code's secret or settings, under the
// names KeePass programs and their plug-ins give them.
bool IsOtpKey(std::string_view key) {
  return key == "otp" || key.starts_with("TOTP ") || key.starts_with("TimeOtp-") || key.starts_with("HmacOtp-");
}

// What the Protected="True" values of a file look like.
struct ProtectedValues {
  bool anyNotBase64 = false;   // a value that no inner stream could have written: the file is in the clear
  bool anyCipherLike = false;  // base64 of bytes that are not text
  void Look(std::string_view value) {
    if (value.empty() || anyNotBase64) return;
    const std::optional<SecureString> bytes = DecodeBase64(value);
    if (!bytes) {
      anyNotBase64 = true;
    } else if (!IsText(*bytes)) {
      anyCipherLike = true;
    }
  }
  bool Enciphered() const { return anyCipherLike && !anyNotBase64; }
};

class Reader {
 public:
  Reader(const FolderRule& rule, ParsedFile& out) : rule_(rule), out_(out) {}

  void ReadTree(pugi::xml_node root, std::string_view recycleBin) {
    // The root group's own entries go to its name.
    AppendToPath(root.child("Name"), false);
    ReadEntries(root, false);
    path_.clear();
    pathTooLong_ = false;
    struct Frame {
      pugi::xml_node nextChild;  // the next subgroup to visit
      std::size_t pathSize;      // the path as it was before this group's name was added
      bool pathTooLong;
      bool recycled;
    };
    std::vector<Frame> stack{{root.child("Group"), 0, false, false}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      const pugi::xml_node group = top.nextChild;
      if (!group) {
        path_.resize(top.pathSize);
        pathTooLong_ = top.pathTooLong;
        stack.pop_back();
        continue;
      }
      top.nextChild = group.next_sibling("Group");
      const bool recycled = top.recycled || (!recycleBin.empty() && recycleBin == group.child_value("UUID"));
      const Frame frame{group.child("Group"), path_.size(), pathTooLong_, recycled};
      AppendToPath(group.child("Name"), stack.size() > 1);
      ReadEntries(group, recycled);
      stack.push_back(frame);
    }
  }

  const ProtectedValues& Protected() const { return protected_; }

 private:
  void AppendToPath(pugi::xml_node name, bool separator) {
    if (pathTooLong_) return;
    if (path_.size() + TextSize(name) + 1 > PathLimit(rule_.limits)) {
      pathTooLong_ = true;
      return;
    }
    if (separator) path_ += '/';
    path_ += TextOf(name);
  }

  void ReadEntries(pugi::xml_node group, bool recycled) {
    for (pugi::xml_node entry : group.children("Entry")) {
      if (recycled) {
        ++out_.recycled;
        Note(NoteKind::kRecycleBin, entry);
        continue;
      }
      std::size_t versions = 0;
      for (pugi::xml_node old : entry.child("History").children("Entry")) {
        (void)old;
        ++versions;
      }
      out_.history += versions;
      if (versions != 0) Note(NoteKind::kHistory, entry).length = versions;
      const std::size_t folderTooLong = out_.folderTooLong;
      const std::optional<SecureString> category = CategoryOfGroup(group);
      if (out_.folderTooLong != folderTooLong && category) Note(NoteKind::kMoved, entry).detail = *category;
      ReadEntry(entry, category);
    }
  }

  std::optional<SecureString> CategoryOfGroup(pugi::xml_node group) {
    if (!pathTooLong_) return CategoryForFolder(path_, rule_, out_);
    if (!rule_.useFolders) return rule_.fileCategory;
    ++out_.folderTooLong;
    // The path was not built this deep: the deepest groups, read upwards from this
    // one as far as a category name could hold them (and a bounded number of levels).
    std::vector<std::string_view> names;
    std::size_t size = 0;
    for (pugi::xml_node g = group; g && names.size() < PathLimit(rule_.limits) && size <= PathLimit(rule_.limits);
         g = g.parent()) {
      if (std::string_view(g.name()) != "Group" || !g.parent().parent() ||
          std::string_view(g.parent().name()) == "Root") {
        break;  // the root group's name is no part of a path
      }
      names.push_back(g.child_value("Name"));
      size += names.back().size() + 1;
    }
    std::string tail = "/";  // something was left out before these
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      tail += *name;
      if (name + 1 != names.rend()) tail += '/';
    }
    const std::optional<SecureString> ansi = text::Utf8ToAnsiSecret(tail);
    if (!ansi) return std::nullopt;
    return DeepestGroups(*ansi);
  }

  // A note about `entry`, in the group being read.
  ImportNote& Note(NoteKind kind, pugi::xml_node entry) {
    ImportNote& note = out_.notes.emplace_back();
    note.kind = kind;
    note.group = ReportText(path_);
    if (pathTooLong_) note.group += "/…";
    for (pugi::xml_node string : entry.children("String")) {
      if (std::string_view(string.child_value("Key")) != kTextKeys[0]) continue;
      const pugi::xml_node value = string.child("Value");
      if (TextSize(value) <= TextLimit(rule_.limits)) note.title = ReportText(TextOf(value));
      break;
    }
    return note;
  }

  // Counts what the entry holds that an account cannot: none of it is taken.
  void CountUnheld(pugi::xml_node entry) {
    const auto count = [this](Unheld kind, bool held) {
      if (held) ++out_.unheld[static_cast<int>(kind)];
    };
    count(Unheld::kAttachments, static_cast<bool>(entry.child("Binary")));
    count(Unheld::kTags, *entry.child_value("Tags") != '\0');
    count(Unheld::kExpiry, entry.child("Times").child("Expires").text().as_bool());
    const std::string_view customIcon = entry.child_value("CustomIconUUID");
    count(Unheld::kIcons,
          entry.child("IconID").text().as_int() != 0 || (!customIcon.empty() && customIcon != kNullUuid));
  }

  void ReadEntry(pugi::xml_node entry, const std::optional<SecureString>& category) {
    CountUnheld(entry);
    std::array<SecureString, std::size(kTextKeys)> texts;
    std::array<bool, std::size(kTextKeys)> seen{};
    SecureString extra;  // "Key: Value" lines of the other strings
    // Where the database holds extra fields, the other strings become those (UTF-8 here).
    const bool toFields = rule_.limits.fieldCount != 0;
    std::vector<CustomString> customs;
    bool valid = category.has_value();
    for (pugi::xml_node string : entry.children("String")) {
      const pugi::xml_node valueNode = string.child("Value");
      const std::size_t keySize = TextSize(string.child("Key"));
      const std::size_t valueSize = TextSize(valueNode);
      const auto tooLong = [&](RecordField field, std::size_t length) {
        ++out_.tooLong;
        ImportNote& note = Note(NoteKind::kTooLong, entry);
        note.field = field;
        note.length = length;
        note.limit = FieldLimit(field, rule_.limits);
      };
      if (keySize > TextLimit(rule_.limits) || valueSize > TextLimit(rule_.limits)) {
        std::size_t k = 0;
        while (k < std::size(kTextKeys) && kTextKeys[k] != std::string_view(string.child_value("Key"))) ++k;
        tooLong(FieldOfKey(k), std::max(keySize, valueSize));
        return;
      }
      SecureString key = TextOf(string.child("Key"));
      std::size_t k = 0;
      while (k < std::size(kTextKeys) && (seen[k] || kTextKeys[k] != std::string_view(key))) ++k;
      if (k == std::size(kTextKeys) && !toFields && extra.size() + keySize + valueSize > TextLimit(rule_.limits)) {
        tooLong(RecordField::kRemark,
                extra.size() + keySize + valueSize);  // the remark could not hold the extra strings
        return;
      }
      SecureString value = TextOf(valueNode);
      if (valueNode.attribute("Protected").as_bool()) protected_.Look(value);
      if (k < std::size(kTextKeys)) {
        seen[k] = true;
        texts[k] = std::move(value);
      } else if (toFields) {
        const bool isProtected =
            valueNode.attribute("ProtectInMemory").as_bool() || valueNode.attribute("Protected").as_bool();
        customs.push_back({std::move(key), std::move(value), isProtected});
      } else {
        if (!extra.empty()) extra += '\n';
        extra += key;
        extra += ": ";
        extra += value;
      }
    }
    bool otpKept = false;  // a one-time code's secret kept without a code being made from it
    if (!toFields) {
      for (pugi::xml_node string : entry.children("String")) otpKept = otpKept || IsOtpKey(string.child_value("Key"));
    }
    SecureString oneTimeCode;
    ExtraFieldList extraFields;
    if (toFields) {
      oneTimeCode = TakeOneTimeCode(customs, texts[0]);
      if (!ToFields(customs, extraFields, extra, otpKept)) {
        ++out_.incomplete;
        Note(NoteKind::kInvalidText, entry).field = RecordField::kFieldValue;
        return;
      }
    }
    if (otpKept) ++out_.unheld[static_cast<int>(Unheld::kOtpSecrets)];
    SecureString& notes = texts[4];
    if (!extra.empty()) {
      ++out_.fieldsInRemark;
      if (!notes.empty()) notes += '\n';
      notes += extra;
    }
    ImportEntry result;
    SecureString* fields[] = {&result.texts.name, &result.texts.account, &result.texts.password, &result.texts.url,
                              &result.texts.remark};
    if (!valid) {  // a folder name that is not valid UTF-8
      ++out_.incomplete;
      Note(NoteKind::kInvalidText, entry).field = RecordField::kCategoryName;
      return;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      auto ansi = text::Utf8ToAnsiSecret(texts[i]);
      if (!ansi) {
        ++out_.incomplete;
        Note(NoteKind::kInvalidText, entry).field = FieldOfKey(i);
        return;
      }
      *fields[i] = std::move(*ansi);
    }
    result.texts.fields = std::move(extraFields);
    result.texts.oneTimeCode = std::move(oneTimeCode);
    result.category = *category;
    out_.entries.push_back(std::move(result));
  }

  // A string of an entry other than the five texts, as the file holds it (UTF-8).
  struct CustomString {
    SecureString key;
    SecureString value;
    bool isProtected = false;
  };

  // The entry's one-time code as an otpauth URI in the code page, taken out of
  // `customs`: the "otp" string where it is a time-based code's setup, else the older
  // "TOTP Seed" and "TOTP Settings" pair ("period;digits"). Empty, and `customs` as
  // they were, when neither makes a code.
  static SecureString TakeOneTimeCode(std::vector<CustomString>& customs, const SecureString& title) {
    const auto find = [&customs](std::string_view key) {
      return std::find_if(customs.begin(), customs.end(), [key](const CustomString& c) { return c.key == key; });
    };
    const std::optional<SecureString> label = text::Utf8ToAnsiSecret(title);
    if (const auto otp = find("otp"); otp != customs.end()) {
      otp::TotpSetup setup = otp::MakeTotpUri(otp->value, label ? std::string_view(*label) : std::string_view());
      if (setup.refusal == otp::TotpRefusal::kNone) {
        customs.erase(otp);
        return std::move(setup.uri);
      }
      return {};
    }
    const auto seed = find("TOTP Seed");
    if (seed == customs.end()) return {};
    const auto settings = find("TOTP Settings");
    std::string period = "30", digits = "6";
    if (settings != customs.end()) {
      const std::string_view text = settings->value;
      const std::size_t semicolon = text.find(';');
      if (semicolon == std::string_view::npos) return {};
      period = text.substr(0, semicolon);
      digits = text.substr(semicolon + 1);  // "S" for a game platform's own codes: not ours to make
    }
    otp::TotpSetup setup = otp::MakeTotpUri(seed->value, label ? std::string_view(*label) : std::string_view());
    if (setup.refusal != otp::TotpRefusal::kNone) return {};
    if (std::string_view(seed->value).find("://") == std::string_view::npos) {
      // A bare secret: the pair's period and digits join it.
      setup.uri += "&period=" + period + "&digits=" + digits;
      if (!otp::ParseTotp(setup.uri)) return {};
    }
    // The later of the two first, so that the other stays where it is.
    const auto seedAt = seed - customs.begin();
    const auto settingsAt = settings == customs.end() ? -1 : settings - customs.begin();
    if (settingsAt > seedAt) customs.erase(customs.begin() + settingsAt);
    customs.erase(customs.begin() + seedAt);
    if (settingsAt >= 0 && settingsAt < seedAt) customs.erase(customs.begin() + settingsAt);
    return std::move(setup.uri);
  }

  // The other strings as extra fields in the code page, in file order; a string that
  // cannot be one (a name empty, over its limit or taken already, a value over its
  // limit, more strings than an account holds) becomes a "Key: Value" line of `extra`
  // instead. `otpKept` is set when a one-time code's string stays. False when a text
  // is not valid UTF-8.
  bool ToFields(const std::vector<CustomString>& customs, ExtraFieldList& fields, SecureString& extra,
                bool& otpKept) const {
    for (const CustomString& c : customs) {
      std::optional<SecureString> key = text::Utf8ToAnsiSecret(c.key);
      std::optional<SecureString> value = text::Utf8ToAnsiSecret(c.value);
      if (!key || !value) return false;
      otpKept = otpKept || IsOtpKey(c.key);
      const bool fits =
          fields.size() < rule_.limits.fieldCount && !CheckRecordText(RecordField::kFieldName, *key, rule_.limits) &&
          !CheckRecordText(RecordField::kFieldValue, *value, rule_.limits) &&
          std::none_of(fields.begin(), fields.end(), [&key](const ExtraField& f) { return f.name == *key; });
      if (fits) {
        fields.push_back({std::move(*key), std::move(*value), c.isProtected});
        continue;
      }
      if (!extra.empty()) extra += '\n';
      extra += *key;
      extra += ": ";
      extra += *value;
    }
    return true;
  }

  const FolderRule& rule_;
  ParsedFile& out_;
  SecureString path_;
  bool pathTooLong_ = false;
  ProtectedValues protected_;
};

}  // namespace

bool IsKeePassDocument(const pugi::xml_document& doc) {
  return std::string_view(doc.document_element().name()) == kRootElement;
}

ReadStatus ReadKeePassDocument(const pugi::xml_document& doc, const FolderRule& rule, ParsedFile& out) {
  out = {};
  const pugi::xml_node file = doc.document_element();
  const pugi::xml_node root = file.child("Root").child("Group");
  if (!IsKeePassDocument(doc) || !root) return ReadStatus::kNotExchangeFile;
  std::string_view recycleBin = file.child("Meta").child_value("RecycleBinUUID");
  if (recycleBin == kNullUuid) recycleBin = {};
  Reader reader(rule, out);
  reader.ReadTree(root, recycleBin);
  if (reader.Protected().Enciphered()) {
    out = {};
    return ReadStatus::kEncryptedValues;
  }
  return ReadStatus::kOk;
}

ReadStatus ParseKeePassXml(std::string_view bytes, const FolderRule& rule, ParsedFile& out) {
  out = {};
  WipedXmlDocument doc;
  const ReadStatus status = LoadXmlDocument(bytes, doc);
  return status == ReadStatus::kOk ? ReadKeePassDocument(doc, rule, out) : status;
}

}  // namespace quillet::exchange
