#include "exchange/keepass_xml_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "exchange/xml_text_nodes.h"
#include "random/system_random.h"

namespace quillet::exchange {
namespace {

// 16 random bytes in base64, as KeePass files write their UUIDs.
std::string RandomUuid(SystemRandom& random) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<std::uint8_t, 18> bytes{};  // 16 random, 2 zero to complete the last group of three
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(random.NextByte());
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t bits = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(bits >> shift) & 63];
  }
  out.resize(22);
  return out + "==";
}

// The names KeePass programs give a new database's root group (its window, its
// command line). The import names the category of the root group's own entries after
// that group, so the first category of such a name is the root group again; without
// one, the root group takes the first of these names.
constexpr std::string_view kRootGroupNames[] = {"Root", "Passwords"};

bool IsRootGroupName(std::string_view name) {
  return std::find(std::begin(kRootGroupNames), std::end(kRootGroupNames), name) != std::end(kRootGroupNames);
}

// Whether a category name reads as a path of groups: "/" between names, none empty.
bool IsGroupPath(std::string_view name) {
  return name.find('/') != std::string_view::npos && name.front() != '/' && name.back() != '/' &&
         name.find("//") == std::string_view::npos;
}

std::string IsoTime(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

class Writer {
 public:
  explicit Writer(std::time_t now) : time_(IsoTime(now)) {}

  pugi::xml_node Group(pugi::xml_node parent, const char* utf8Name) {
    pugi::xml_node group = parent.append_child("Group");
    Text(group, "UUID", RandomUuid(random_).c_str());
    Text(group, "Name", utf8Name);
    Times(group);
    Text(group, "IsExpanded", "True");
    return group;
  }

  // The group for a category at `path` below the root, made on the way as needed
  // (groups of one name under one parent are one group).
  pugi::xml_node GroupAt(pugi::xml_node root, std::string_view path) {
    pugi::xml_node group = root;
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t slash = std::min(path.find('/', start), path.size());
      const std::string name(path.substr(start, slash - start));
      pugi::xml_node child = group.find_child(
          [&name](pugi::xml_node n) { return std::string_view(n.name()) == "Group" && name == n.child_value("Name"); });
      group = child ? child : Group(group, name.c_str());
      start = slash + 1;
    }
    return group;
  }

  void Entry(pugi::xml_node group, const AccountRecord& account) {
    // A group's entries come before its subgroups.
    const pugi::xml_node firstSubgroup = group.child("Group");
    pugi::xml_node entry =
        firstSubgroup ? group.insert_child_before("Entry", firstSubgroup) : group.append_child("Entry");
    Text(entry, "UUID", RandomUuid(random_).c_str());
    Times(entry);
    const std::pair<const char*, const SecureString*> strings[] = {{"Title", &account.name},
                                                                   {"UserName", &account.account},
                                                                   {"Password", &account.password},
                                                                   {"URL", &account.url},
                                                                   {"Notes", &account.remark}};
    for (const auto& [key, text] : strings)
      String(entry, ExportedUtf8(SecureString(key)), *text, text == &account.password);
    // The second format's additions, as KeePass programs keep them: each extra field a
    // string of its own, the one-time code the "otp" string.
    // Keys are unique within an entry: a field named like one of the others gets a number.
    std::vector<SecureString> keys = {SecureString("Title"), SecureString("UserName"), SecureString("Password"),
                                      SecureString("URL"), SecureString("Notes")};
    if (!account.oneTimeCode.empty()) keys.emplace_back("otp");
    for (const ExtraField& field : account.fields) {
      SecureString key = ExportedUtf8(field.name);
      for (int n = 2; std::find(keys.begin(), keys.end(), key) != keys.end(); ++n) {
        key = ExportedUtf8(field.name);
        key.append(" (").append(std::to_string(n)).append(")");
      }
      String(entry, key, field.value, field.isProtected);
      keys.push_back(std::move(key));
    }
    if (!account.oneTimeCode.empty()) String(entry, SecureString("otp"), account.oneTimeCode, true);
  }

  // A String element with its Key and Value (the value from the code page).
  static void String(pugi::xml_node entry, const SecureString& utf8Key, const SecureString& text, bool isProtected) {
    pugi::xml_node string = entry.append_child("String");
    Text(string, "Key", utf8Key.c_str());
    const SecureString utf8 = ExportedUtf8(text);
    pugi::xml_node value = Text(string, "Value", utf8.c_str());
    if (isProtected) value.append_attribute("ProtectInMemory").set_value("True");
  }

  static pugi::xml_node Text(pugi::xml_node parent, const char* name, const char* text) {
    pugi::xml_node element = parent.append_child(name);
    if (*text != '\0') element.append_child(pugi::node_pcdata).set_value(text);
    return element;
  }

 private:
  void Times(pugi::xml_node parent) {
    pugi::xml_node times = parent.append_child("Times");
    for (const char* name : {"CreationTime", "LastModificationTime", "LastAccessTime", "ExpiryTime"}) {
      Text(times, name, time_.c_str());
    }
    Text(times, "Expires", "False");
    Text(times, "UsageCount", "0");
    Text(times, "LocationChanged", time_.c_str());
  }

  const std::string time_;
  SystemRandom random_;
};

}  // namespace

SecureString FormatKeePassXml(const ExportContent& content, std::time_t now) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  declaration.append_attribute("standalone").set_value("yes");
  pugi::xml_node file = doc.append_child("KeePassFile");
  pugi::xml_node meta = file.append_child("Meta");
  Writer::Text(meta, "Generator", "Quillet");
  pugi::xml_node protection = meta.append_child("MemoryProtection");
  for (const char* name : {"ProtectTitle", "ProtectUserName", "ProtectPassword", "ProtectURL", "ProtectNotes"}) {
    Writer::Text(protection, name, std::string_view(name) == "ProtectPassword" ? "True" : "False");
  }
  Writer writer(now);
  const auto rootPart = std::find_if(content.begin(), content.end(), [](const ExportedCategory& part) {
    return IsRootGroupName(std::string_view(part.category->name));
  });
  const std::string rootName(rootPart != content.end() ? std::string_view(rootPart->category->name)
                                                       : kRootGroupNames[0]);
  pugi::xml_node root = writer.Group(file.append_child("Root"), rootName.c_str());
  for (auto part = content.begin(); part != content.end(); ++part) {
    const SecureString name = ExportedUtf8(part->category->name);
    const std::string_view path(name);
    pugi::xml_node group;
    if (part == rootPart) {
      group = root;
    } else if (IsGroupPath(path) || path.find('/') == std::string_view::npos) {
      group = writer.GroupAt(root, path);
    } else {  // a name with an empty part between its "/"s stays one group of that name
      group = writer.Group(root, name.c_str());
    }
    ForEachAccount(*part, [&](const AccountRecord& account) { writer.Entry(group, account); });
  }
  SecureString out;
  SecureXmlWriter output(out);
  doc.save(output, "\t", pugi::format_indent, pugi::encoding_utf8);
  WipeDocumentTexts(doc);
  return out;
}

}  // namespace quillet::exchange
