#pragma once
// The text of an INI file: sections in brackets, one key and value per line joined
// by an equals sign. Section and key names match without regard to ASCII case; the
// first section and the first key of a name win. Lines the reader does not use
// (comments, stray text) are kept as they are when the document is written back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class IniDocument {
 public:
  static IniDocument Parse(std::string_view text);

  // The value of a key, trimmed of blanks; nullopt when the section or key is absent.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  // Replaces the value of an existing key, or adds the key at the end of its section,
  // or adds the section with the key at the end of the document.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  std::string Serialize() const;

  // An integer value as the private-profile functions read it: an optional minus
  // sign and decimal digits, reading stops at the first other character, no digits
  // give 0; beyond 32 bits the value wraps.
  static int ParseInt(std::string_view value);

 private:
  struct Line {
    std::string text;          // the whole line as read or written, without its line break
    std::string section;       // for a section header: its name
    std::size_t keyBegin = 0;  // for a key line: where the key starts and ends,
    std::size_t keyEnd = 0;    //   and where its value starts
    std::size_t valueBegin = 0;
    enum Kind { kOther, kSection, kKey } kind = kOther;
  };
  static Line Classify(std::string text);
  // Index of the header of the first section of that name, or npos.
  std::size_t FindSection(std::string_view section) const;

  std::vector<Line> lines_;
};

}  // namespace quillet
