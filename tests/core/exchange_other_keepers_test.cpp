// Exchange with other password keepers: the folder columns of tables, KeePass XML
// read (groups, extra strings, history, recycle bin, enciphered values, hostile
// documents) and written, comma-separated tables written.

#include <functional>
#include <set>

#include <pugixml.hpp>

#include "database_test_support.h"
#include "exchange/csv_reader.h"
#include "exchange/csv_writer.h"
#include "exchange/import_file.h"
#include "exchange/import_session.h"
#include "exchange/keepass_xml_reader.h"
#include "exchange/keepass_xml_writer.h"
#include "exchange_test_support.h"
#include "text/code_page.h"

namespace quillet::exchange {
namespace {

using test::Entries;
using test::Str;
using test::Texts;

// Imported texts are compared in code-page bytes. The conversion result is dereferenced unchecked,
// so only text the code page can hold is passed here.
std::string Ansi(const char* utf8) { return *text::Utf8ToAnsi(utf8); }

TEST(CsvFolders, EachManagersFolderColumnNamesTheCategory) {
  // byFolder takes each row's folder column as the category and uses "file" when that column is
  // empty. oneCategory, with false, puts every row into "Web" whatever its folder says.
  const FolderRule byFolder{SecureString("file")};
  const FolderRule oneCategory{SecureString("Web"), false};
  const std::string longFolder(33, 'f');
  const struct {
    const char* what;
    std::string csv;
    const FolderRule& rule;
    std::string entries;
    std::size_t folderTooLong = 0;
  } cases[] = {
      {"folder; an empty one goes to the file's category",
       "folder,favorite,type,name,notes,login_uri,login_username,login_password\nWork,,login,a,,,u,p\n,,login,b,,,,\n",
       byFolder, "Work|a|u|p||\nfile|b||||\n"},
      {"grouping", "url,username,password,extra,name,grouping,fav\nhttp://x,u,p,,a,Social,0\n", byFolder,
       "Social|a|u|p|http://x|\n"},
      {"group: the path below the root group, the root group alone for its own entries",
       "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n\"Root\",\"top\",\"\",\"\",\"\",\"\"\n"
       "\"Root/Work/Sub\",\"a\",\"u\",\"p\",\"\",\"n\"\n",
       byFolder, "Root|top||||\nWork/Sub|a|u|p||n\n"},
      {"vault", "name,url,email,username,password,note,totp,createTime,modifyTime,vault\na,,e,u,p,,,1,2,Personal\n",
       byFolder, "Personal|a|u|p||\n"},
      {"category, in Chinese",
       "username,username2,username3,title,password,note,url,category,otpSecret\nu,,,a,p,,,邮箱,\n", byFolder,
       Ansi("邮箱") + "|a|u|p||\n"},
      {"a named category takes every row", "folder,name\nWork,a\n,b\n", oneCategory, "Web|a||||\nWeb|b||||\n"},
      {"a folder name over the limit is not cut", "folder,name\n" + longFolder + ",a\n" + longFolder.substr(1) + ",b\n",
       byFolder, "\xA1\xAD" + longFolder.substr(3) + "|a||||\n" + longFolder.substr(1) + "|b||||\n", 1},
      {"a table of folders alone is no table of accounts", "folder\nWork\n", byFolder, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedFile file;
    const ReadStatus status = ParseCsv(c.csv, c.rule, file);
    // A case with no expected entries must be refused as kNotExchangeFile. This includes the table
    // of a folder column alone, since it holds no account column.
    EXPECT_EQ(status, c.entries.empty() ? ReadStatus::kNotExchangeFile : ReadStatus::kOk);
    EXPECT_EQ(Entries(file), c.entries);
    // folderTooLong counts the rows whose folder had to be shortened to fit a category name.
    EXPECT_EQ(file.folderTooLong, c.folderTooLong);
  }
}

// The same entries in every format give the same result: a nameless entry takes
// its URL's host (else its user name), a recycle bin stays out (KeePass XML by its
// UUID, a KeePassXC table by the bin's name in any of its languages), and each is
// noted; what an account cannot hold is counted, and one-time code secrets and
// Bitwarden's own fields are kept as remark lines (the secrets counted too).
TEST(SameResult, EveryFormatTakesNamelessAndRecycledEntriesAlike) {
  // Both entries of the root group "Root" lack a title. The subgroup's UUID equals Meta's
  // RecycleBinUUID, so its entry "old" is left out. The first entry also carries a tag, an icon,
  // an "otp" string and an attachment reference, none of which an account holds. That gives the
  // case's counts: otp 1, others 3, and one entry with fields moved into its remark.
  const std::string kp =
      "<KeePassFile><Meta><RecycleBinUUID>YmluYmluYmluYmluYmluYg==</RecycleBinUUID></Meta><Root><Group>"
      "<Name>Root</Name><Entry><IconID>3</IconID><Tags>a</Tags><String><Key>Title</Key><Value/></String>"
      "<String><Key>URL</Key><Value>https://shop.example/x</Value></String>"
      "<String><Key>UserName</Key><Value>u</Value></String><String><Key>otp</Key><Value>otpauth://x</Value></String>"
      "<Binary><Key>f</Key><Value Ref=\"0\"/></Binary></Entry>"
      "<Entry><String><Key>UserName</Key><Value>bob</Value></String></Entry>"
      "<Group><UUID>YmluYmluYmluYmluYmluYg==</UUID><Name>Papierkorb</Name>"
      "<Entry><String><Key>Title</Key><Value>old</Value></String></Entry></Group></Group></Root></KeePassFile>";
  const struct {
    const char* what;
    std::string bytes;
    ImportFormat format;
    std::size_t otp = 0, others = 0, fieldsInRemark = 0;
    const char* remark = "";
  } cases[] = {
      {"tab-separated", "Root\r\n\t\tu\t\thttps://shop.example/x\t\r\n\t\tbob\t\t\t\r\n", ImportFormat::kTabSeparated},
      {"XML",
       "<VEXIL><CLASS><TITLE>Root</TITLE><DATA><ITEM><NAME/><ACCOUNT>u</ACCOUNT><PASSWORD/>"
       "<URL>https://shop.example/x</URL><REMARK/></ITEM><ITEM><NAME/><ACCOUNT>bob</ACCOUNT><PASSWORD/><URL/>"
       "<REMARK/></ITEM></DATA></CLASS></VEXIL>",
       ImportFormat::kXml},
      {"KeePass XML", kp, ImportFormat::kKeePassXml, 1, 3, 1, "otp: otpauth://x"},
      {"KeePassXC's table",
       "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\n"
       "\"Root\",\"\",\"u\",\"\",\"https://shop.example/x\",\"\",\"otpauth://x\"\n\"Root\",\"\",\"bob\",\"\",\"\",\"\",\"\"\n"
       "\"Root/Papierkorb/Sub\",\"old\",\"\",\"\",\"\",\"\",\"\"\n",
       ImportFormat::kCsv, 1, 0, 1, "TOTP: otpauth://x"},
      {"Bitwarden's table",
       "folder,name,fields,login_uri,login_username,login_password,login_totp\n"
       "Root,,PIN: 1,https://shop.example/x,u,,JBSW\nRoot,,,,bob,,\n",
       ImportFormat::kCsv, 1, 0, 1, "PIN: 1\nlogin_totp: JBSW"},
  };
  // Each format is read from a file with its format given, then merged into a new database and
  // committed. All cases end with the single category "Root": the recycled entry is the only one
  // outside it, and it is left out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteFile(dir.File("in"), c.bytes);
    ParsedFile file;
    ASSERT_EQ(ReadImportFile(dir.File("in"), c.format, FolderRule{SecureString("file")}, file), ReadStatus::kOk);
    PswDatabase db;
    ASSERT_EQ(db.Create(dir.File("db.psw"), SecureString("pw")), 0);
    ImportSession session(db);
    session.MergeAll(file);
    ASSERT_EQ(session.Commit(), 0);
    ASSERT_EQ(db.Categories().size(), 1u);
    std::string accounts;
    for (const AccountRecord& a : db.Categories().front().accounts) {
      accounts += Str(a.name) + "|" + Str(a.account) + "|" + Str(a.url) + "|" + Str(a.remark) + ";";
    }
    // The first entry is named after its URL's host and the second after its user name, since it
    // has no URL. The remark holds only the lines each format could not put in a field.
    EXPECT_EQ(accounts, "shop.example|u|https://shop.example/x|" + std::string(c.remark) + ";bob|bob||;");
    std::string notes;
    for (const ImportNote& n : session.Report().notes) notes += DescribeImportNote(n) + "\n";
    std::string bin;
    // For the XML file, the recycle-bin note names the bin group. For the table, it names the full
    // path below the root group, "Papierkorb/Sub".
    if (c.format == ImportFormat::kKeePassXml) bin = "Papierkorb / old: left out: in the recycle bin\n";
    if (c.bytes.find("Root/Papierkorb") != std::string::npos)
      bin = "Papierkorb/Sub / old: left out: in the recycle bin\n";
    EXPECT_EQ(notes, bin + (c.format == ImportFormat::kTabSeparated ? "line 2: " : "") +
                         "Root / (no title): taken under the title \"shop.example\", made from its URL or user name\n" +
                         (c.format == ImportFormat::kTabSeparated ? "line 3: " : "") +
                         "Root / (no title): taken under the title \"bob\", made from its URL or user name\n");
    const auto& r = session.Report();
    // unheld is an array indexed by the number of each Unheld kind. Only the XML file has an
    // attachment, a tag and an icon, one each, which gives its 3.
    EXPECT_EQ(r.unheld[static_cast<int>(Unheld::kOtpSecrets)], c.otp);
    EXPECT_EQ(r.unheld[static_cast<int>(Unheld::kAttachments)] + r.unheld[static_cast<int>(Unheld::kTags)] +
                  r.unheld[static_cast<int>(Unheld::kIcons)],
              c.others);
    EXPECT_EQ(r.fieldsInRemark, c.fieldsInRemark);
    // AllKept is false in every case, the two plain formats included, where the only notes are the
    // titles made from URL or user name.
    EXPECT_FALSE(r.AllKept());
  }
}

// A KeePass file as another keeper exports it: nested groups, entries of the root
// group, extra strings, history, a recycle bin with a subgroup, an empty group.
const char* const kKeePassFile = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<KeePassFile>
	<Meta>
		<Generator>Other</Generator>
		<RecycleBinUUID>UmVjeWNsZUJpblV1aWQxMg==</RecycleBinUUID>
	</Meta>
	<Root>
		<Group>
			<UUID>Um9vdEdyb3VwVXVpZDEyMw==</UUID>
			<Name>Passwords</Name>
			<Entry>
				<String><Key>Notes</Key><Value/></String>
				<String><Key>Password</Key><Value ProtectInMemory="True"/></String>
				<String><Key>Title</Key><Value>top</Value></String>
				<String><Key>UserName</Key><Value>root</Value></String>
			</Entry>
			<Group>
				<Name>Work</Name>
				<Entry>
					<String><Key>Title</Key><Value>mail</Value></String>
					<String><Key>UserName</Key><Value>me</Value></String>
					<String><Key>Password</Key><Value ProtectInMemory="True"> p&amp;w "x" </Value></String>
					<String><Key>URL</Key><Value>https://m.example/?a=1&amp;b=2</Value></String>
					<String><Key>Notes</Key><Value>line1
line2</Value></String>
					<String><Key>PIN</Key><Value ProtectInMemory="True">1234</Value></String>
					<String><Key>Title</Key><Value>second title</Value></String>
					<History>
						<Entry><String><Key>Title</Key><Value>mail</Value></String></Entry>
						<Entry><String><Key>Title</Key><Value>mail</Value></String></Entry>
					</History>
				</Entry>
				<Group>
					<Name>子</Name>
					<Entry>
						<String><Key>Title</Key><Value>中文</Value></String>
						<String><Key>Password</Key><Value Protected="True">plain!</Value></String>
					</Entry>
				</Group>
			</Group>
			<Group>
				<UUID>UmVjeWNsZUJpblV1aWQxMg==</UUID>
				<Name>Recycle Bin</Name>
				<Entry><String><Key>Title</Key><Value>gone</Value></String></Entry>
				<Group><Name>Inside</Name><Entry><String><Key>Title</Key><Value>gone too</Value></String></Entry></Group>
			</Group>
			<Group><Name>Empty</Name></Group>
			<Entry><String><Key>Title</Key><Value>last</Value></String></Entry>
		</Group>
		<DeletedObjects/>
	</Root>
</KeePassFile>
)";

TEST(KeePassImport, GroupsBecomeCategoryPathsAndExtraStringsGoToTheRemark) {
  // Trace of the expected entries. The root group "Passwords" is the category of its own entries,
  // listed before any subgroup's entries, although "last" comes after the subgroups in the
  // document. An empty Notes or Password gives an empty field. For mail, the first Title wins, the
  // password keeps its spaces, quotes and "&", and PIN and the second Title follow the notes as
  // "Key: value" lines. "Work/子" is the path below the root. A Protected value that is plain text
  // is read as it stands.
  const std::string expected =
      "Passwords|top|root|||\nPasswords|last||||\n"
      "Work|mail|me| p&w \"x\" |https://m.example/?a=1&b=2|line1\nline2\nPIN: 1234\n"
      "Title: second title\n" +
      Ansi("Work/子") + "|" + Ansi("中文") + "||plain!||\n";
  ParsedFile file;
  ASSERT_EQ(ParseKeePassXml(kKeePassFile, FolderRule{SecureString("file")}, file), ReadStatus::kOk);
  EXPECT_EQ(Entries(file), expected);
  // The two History entries are not imported but counted. Both the bin's own entry and the one in
  // its subgroup "Inside" count as recycled. The group "Empty" adds nothing.
  EXPECT_EQ(file.history, 2u);
  EXPECT_EQ(file.recycled, 2u);

  // Read as XML, the document element decides; a named category takes every account.
  test::TempDir dir;
  const std::string path = dir.File("export.xml");
  test::WriteFile(path, kKeePassFile);
  ParsedFile read;
  // Read with the XML format, the KeePassFile root sends the file to the same reader, so the
  // entries match.
  ASSERT_EQ(ReadImportFile(path, ImportFormat::kXml, FolderRule{SecureString("file")}, read), ReadStatus::kOk);
  EXPECT_EQ(Entries(read), expected);
  // With false, every entry goes into the named category "One", whatever its group.
  ASSERT_EQ(ReadImportFile(path, ImportFormat::kKeePassXml, FolderRule{SecureString("One"), false}, read),
            ReadStatus::kOk);
  for (const ImportEntry& e : read.entries) EXPECT_EQ(Str(e.category), "One");
  EXPECT_EQ(read.entries.size(), 4u);

  ImportReport report;
  {
    // The database was never created or opened. MergeAll alone fills the report, and the session
    // ends without Commit.
    PswDatabase db;
    ImportSession session(db);
    session.MergeAll(file);
    report = session.Report();
  }
  EXPECT_EQ(report.added, 4u);
  const std::string text = DescribeImportReport(report);
  // DescribeImportReport gives history and recycle-bin counts lines of their own.
  EXPECT_NE(text.find("older versions left out (history): 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("left out from the recycle bin: 2\n"), std::string::npos) << text;
}

TEST(KeePassImport, LongGroupPathsAndRemarksAreNeverCut) {
  // The notes are 760 bytes. An extra string goes after them as "\nKey: value", so the limit of
  // 768 is met or passed depending on its value's length.
  const std::string notes(760, 'n');
  const auto entry = [](const std::string& title, const std::string& notes, const std::string& extra) {
    return "<Entry><String><Key>Title</Key><Value>" + title + "</Value></String><String><Key>Notes</Key><Value>" +
           notes + "</Value></String>" + extra + "</Entry>";
  };
  const std::string shortExtra = "<String><Key>k</Key><Value>v</Value></String>";     // "\nk: v": 765 bytes
  const std::string longExtra = "<String><Key>k</Key><Value>value</Value></String>";  // 769 bytes
  std::string nested;
  // Forty nested groups named "g" under R give a path of forty g's, 79 bytes, far over 32.
  for (int i = 0; i < 40; ++i) nested += "<Group><Name>g</Name>";
  nested += entry("deep", "", "");
  for (int i = 0; i < 40; ++i) nested += "</Group>";
  // The 33-byte group is shortened to the mark plus its last 30 bytes, and both of its entries
  // count as too long a folder. The 32-byte group stays whole. The deep entry makes the third
  // shortened path.
  const std::string xml = "<KeePassFile><Root><Group><Name>R</Name><Group><Name>" + std::string(33, 'c') + "</Name>" +
                          entry("fits", notes, shortExtra) + entry("over", notes, longExtra) + "</Group><Group><Name>" +
                          std::string(32, 'c') + "</Name>" + entry("exact", "", "") + "</Group>" + nested +
                          "</Group></Root></KeePassFile>";
  ParsedFile file;
  ASSERT_EQ(ParseKeePassXml(xml, FolderRule{SecureString("file")}, file), ReadStatus::kOk);
  EXPECT_EQ(file.folderTooLong, 3u);
  ASSERT_EQ(file.entries.size(), 4u);
  // A path too long keeps its deepest groups after a "…".
  std::string deepest = "\xA1\xAD";
  for (int i = 0; i < 15; ++i) deepest += "/g";
  EXPECT_EQ(Str(file.entries[0].category), "\xA1\xAD" + std::string(30, 'c'));
  EXPECT_EQ(Str(file.entries[2].category), std::string(32, 'c'));
  EXPECT_EQ(Str(file.entries[3].category), deepest);
  PswDatabase db;
  ImportSession session(db);
  // Neither remark is cut. "fits" makes 760+5=765 bytes and is added; "over" makes 760+9=769 and
  // is refused as kTooLong. That leaves three additions out of four entries.
  session.MergeAll(file);
  EXPECT_EQ(session.Report().added, 3u);
  EXPECT_EQ(session.Report().notTaken[static_cast<int>(NotTakenReason::kTooLong)], 1u);
  EXPECT_EQ(Str(db.Categories().front().accounts.front().remark), notes + "\nk: v");
  EXPECT_NE(DescribeImportReport(session.Report()).find("longer than 32 bytes: 3\n"), std::string::npos);
}

TEST(KeePassImport, EncipheredProtectedValuesAreRefusedPlainOnesRead) {
  // Wraps given String elements in a minimal file: one entry titled "t" in the root group "R".
  const auto file = [](const std::string& strings) {
    return "<KeePassFile><Root><Group><Name>R</Name><Entry><String><Key>Title</Key><Value>t</Value></String>" +
           strings + "</Entry></Group></Root></KeePassFile>";
  };
  const auto value = [](const char* attribute, const char* text) {
    return std::string("<String><Key>Password</Key><Value ") + attribute + "=\"True\">" + text + "</Value></String>";
  };
  const char* const cipher = "x5f0lNV2Zb8=";  // eight bytes that are no text, as an inner stream leaves them
  const struct {
    const char* what;
    std::string xml;
    ReadStatus status;
  } cases[] = {
      {"every protected value is base64 of binary bytes", file(value("Protected", cipher) + value("Protected", "")),
       ReadStatus::kEncryptedValues},
      {"a protected value that no stream writes: the file is in the clear",
       file(value("Protected", cipher) + "<String><Key>PIN</Key><Value Protected=\"True\">12 34</Value></String>"),
       ReadStatus::kOk},
      {"base64 of text is text", file(value("Protected", "aGVsbG8=")), ReadStatus::kOk},
      {"protected in memory only", file(value("ProtectInMemory", cipher)), ReadStatus::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedFile parsed;
    EXPECT_EQ(ParseKeePassXml(c.xml, FolderRule{}, parsed), c.status);
    // Entries are left exactly when the file was accepted.
    EXPECT_EQ(parsed.entries.empty(), c.status != ReadStatus::kOk);
  }
}

TEST(KeePassImport, RefusesWhatIsNoKeePassFile) {
  const struct {
    const char* what;
    std::string xml;
    ReadStatus status;
  } cases[] = {
      {"our own XML", "<VEXIL><CLASS><TITLE>C</TITLE><DATA/></CLASS></VEXIL>", ReadStatus::kNotExchangeFile},
      {"no root group", "<KeePassFile><Meta/></KeePassFile>", ReadStatus::kNotExchangeFile},
      {"truncated", "<KeePassFile><Root><Group><Name>R</Name><Entry>", ReadStatus::kCannotLoad},
      {"a root group without entries", "<KeePassFile><Root><Group><Name>R</Name></Group></Root></KeePassFile>",
       ReadStatus::kOk},
  };
  for (const auto& c : cases) {
    ParsedFile file;
    EXPECT_EQ(ParseKeePassXml(c.xml, FolderRule{}, file), c.status) << c.what;
    EXPECT_TRUE(file.entries.empty()) << c.what;
  }
}

// The parser knows the five predefined entities only: a declared entity is never
// expanded, an external one never fetched. Its reference stays as text.
TEST(KeePassImport, EntitiesAreNeverExpandedNorFetched) {
  // Nine levels each refer ten times to the one below. Fully expanded, "&lol9;" would be 10^9
  // copies of the 30-byte base text, about 3×10^10 bytes. The last declaration names an external
  // file.
  std::string doctype = "<!DOCTYPE KeePassFile [<!ENTITY lol0 \"lollollollollollollollollollol\">";
  for (int i = 1; i < 10; ++i) {
    doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doctype += "&lol" + std::to_string(i - 1) + ";";
    doctype += "\">";
  }
  doctype += "<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>";
  const std::string xml = "<?xml version=\"1.0\"?>" + doctype +
                          "<KeePassFile><Root><Group><Name>R</Name><Entry><String><Key>Title</Key><Value>&lol9;"
                          "</Value></String><String><Key>Notes</Key><Value>&xxe;</Value></String></Entry></Group>"
                          "</Root></KeePassFile>";
  ParsedFile file;
  ASSERT_EQ(ParseKeePassXml(xml, FolderRule{}, file), ReadStatus::kOk);
  ASSERT_EQ(file.entries.size(), 1u);
  // Both references come through as their literal text, in the title and in the remark.
  EXPECT_EQ(Str(file.entries[0].texts.name), "&lol9;");
  EXPECT_EQ(Str(file.entries[0].texts.remark), "&xxe;");
}

// Groups nested far deeper than any path a category could hold: read without
// recursion, and every entry keeps the deepest groups that fit after a "…".
TEST(KeePassImport, DeeplyNestedGroups) {
  constexpr int kDepth = 20000;
  // Each of the 20000 nested groups holds one entry. The entry at index i sits i+1 groups below R,
  // so its path of i+1 g's is 2(i+1)-1 bytes long.
  std::string xml = "<KeePassFile><Root><Group><Name>R</Name>";
  for (int i = 0; i < kDepth; ++i)
    xml += "<Group><Name>g</Name><Entry><String><Key>Title</Key><Value>e</Value></String></Entry>";
  for (int i = 0; i < kDepth; ++i) xml += "</Group>";
  xml += "</Group></Root></KeePassFile>";
  ParsedFile file;
  ASSERT_EQ(ParseKeePassXml(xml, FolderRule{SecureString("file")}, file), ReadStatus::kOk);
  ASSERT_EQ(file.entries.size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(Str(file.entries[0].category), "g");
  // Index 15 has 16 g's, 31 bytes, which still fits. Index 16 would be 33 bytes, so it and every
  // deeper entry become the mark plus fifteen "/g", 32 bytes. That makes kDepth-16 shortened
  // paths.
  EXPECT_EQ(Str(file.entries[15].category), "g/g/g/g/g/g/g/g/g/g/g/g/g/g/g/g");  // 31 bytes
  std::string deepest = "\xA1\xAD";
  for (int i = 0; i < 15; ++i) deepest += "/g";
  EXPECT_EQ(Str(file.entries[16].category), deepest);
  EXPECT_EQ(Str(file.entries.back().category), deepest);
  EXPECT_EQ(file.folderTooLong, static_cast<std::size_t>(kDepth - 16));
}

// Into a database of the second format, other keepers' one-time codes become the
// code field and their own strings extra fields, protected as the file marks them;
// what no field can take stays a remark line, and a secret no code is made from is
// counted.
TEST(KeePassImport, SecondFormatTakesCodesAndStringsAsFields) {
  // kFormat2Limits makes the reader fill the one-time code and the extra fields of an account
  // instead of the remark.
  const FolderRule rule{SecureString("file"), true, kFormat2Limits};
  const auto entry = [](const std::string& strings) {
    return "<KeePassFile><Root><Group><Name>R</Name><Entry><String><Key>Title</Key><Value>t</Value></String>" +
           strings + "</Entry></Group></Root></KeePassFile>";
  };
  const std::string uri = "otpauth://totp/Bank:me?secret=JBFHX9CSUMMI2IFV&amp;digits=8";
  struct Case {
    const char* what;
    std::string strings;
    std::string code;    // the code field
    std::string fields;  // "name=value;" ("*=" protected)
    std::string remark;
    std::size_t otpKept;
  };
  // Case by case. The otp URI becomes the code with "&amp;" decoded. PIN and Code are protected
  // fields; Branch is a plain field in the code page. The older seed and settings pair gives a URI
  // with the seed's spaces removed, labeled with the title "t", and period 30 with 6 digits when
  // the settings are missing. Settings "30;S" or a counter-based URI give no code: the strings
  // stay fields and one secret is counted. A second string under a name already used, and a string
  // with an empty name, go to the remark.
  const Case cases[] = {
      {"an otp URI and strings",
       "<String><Key>otp</Key><Value ProtectInMemory=\"True\">" + uri +
           "</Value></String><String><Key>PIN</Key><Value ProtectInMemory=\"True\">12</Value></String>"
           "<String><Key>Branch</Key><Value>北区</Value></String><String><Key>Code</Key><Value Protected=\"True\">"
           "x</Value></String>",
       "otpauth://totp/Bank:me?secret=JBFHX9CSUMMI2IFV&digits=8", "PIN*=12;Branch=" + Ansi("北区") + ";Code*=x;", "",
       0},
      {"the older pair",
       "<String><Key>TOTP Settings</Key><Value>60;8</Value></String>"
       "<String><Key>TOTP Seed</Key><Value>JBSW Y3DP EHPK 3PXP</Value></String>",
       "otpauth://totp/t?secret=JBFHX9CSUMMI2IFV&period=60&digits=8", "", "", 0},
      {"the pair without settings", "<String><Key>TOTP Seed</Key><Value>JBFHX9CSUMMI2IFV</Value></String>",
       "otpauth://totp/t?secret=JBFHX9CSUMMI2IFV&period=30&digits=6", "", "", 0},
      {"a game platform's codes",
       "<String><Key>TOTP Seed</Key><Value>JBSWY3DP</Value></String>"
       "<String><Key>TOTP Settings</Key><Value>30;S</Value></String>",
       "", "TOTP Seed=JBSWY3DP;TOTP Settings=30;S;", "", 1},
      {"a counter-based code", "<String><Key>otp</Key><Value>otpauth://hotp/x?secret=JBSWY3DP</Value></String>", "",
       "otp=otpauth://hotp/x?secret=JBSWY3DP;", "", 1},
      {"a second string of a name and an empty one",
       "<String><Key>a</Key><Value>1</Value></String><String><Key>a</Key><Value>2</Value></String>"
       "<String><Key></Key><Value>3</Value></String>",
       "", "a=1;", "a: 2\n: 3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedFile file;
    ASSERT_EQ(ParseKeePassXml(entry(c.strings), rule, file), ReadStatus::kOk);
    ASSERT_EQ(file.entries.size(), 1u);
    const AccountTexts& t = file.entries[0].texts;
    EXPECT_EQ(Str(t.oneTimeCode), c.code);
    std::string fields;
    for (const ExtraField& f : t.fields) fields += Str(f.name) + (f.isProtected ? "*=" : "=") + Str(f.value) + ";";
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(Str(t.remark), c.remark);
    // The count checked here is of secrets no code was made from, hence 1 only in the two cases
    // that leave no code.
    EXPECT_EQ(file.unheld[static_cast<int>(Unheld::kOtpSecrets)], c.otpKept);
    EXPECT_EQ(file.fieldsInRemark, c.remark.empty() ? 0u : 1u);
  }

  // A table's login_totp likewise; a bare secret gets the account's name as its label.
  test::TempDir dir;
  // A bare secret under login_totp becomes a URI labeled with the row's name "site". A value of
  // another scheme makes no code: it stays a remark line and is counted as one secret.
  test::WriteFile(dir.File("bw.csv"),
                  "folder,name,fields,login_uri,login_username,login_password,login_totp\n"
                  ",site,,https://s.example,u,p,JBFHX9CSUMMI2IFV\n,other,,,,,steam://ABC\n");
  ParsedFile table;
  ASSERT_EQ(ReadImportFile(dir.File("bw.csv"), ImportFormat::kCsv, rule, table), ReadStatus::kOk);
  ASSERT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(Str(table.entries[0].texts.oneTimeCode), "otpauth://totp/site?secret=JBFHX9CSUMMI2IFV");
  EXPECT_EQ(Str(table.entries[1].texts.remark), "login_totp: steam://ABC");
  EXPECT_EQ(table.unheld[static_cast<int>(Unheld::kOtpSecrets)], 1u);
}

class OtherKeepersExport : public ::testing::Test {
 protected:
  // The fixture holds a category in Chinese with two accounts. "home" has a comma, quote, <, & and
  // > in its password, "&" in its URL, and a CR LF plus Chinese text in its remark; "work" has
  // only a name. It also holds an empty category and a category named "A/B" whose account name has
  // spaces on both sides.
  void SetUp() override {
    ASSERT_EQ(db.Create(dir.File("db.psw"), SecureString("pw")), 0);
    const CategoryRecord& mail = *db.AddCategory(Ansi("邮箱")).record;
    ASSERT_EQ(
        db.AddAccount(mail, Texts("home", "me", "p,\"<&>", "http://m/?a=1&b=2", "l1\r\nl2 " + Ansi("中文"))).message,
        0);
    ASSERT_EQ(db.AddAccount(mail, Texts("work")).message, 0);
    db.AddCategory("Empty");
    const CategoryRecord& bank = *db.AddCategory("A/B").record;
    ASSERT_EQ(db.AddAccount(bank, Texts(" spaced ", "", "x")).message, 0);
  }
  test::TempDir dir;
  PswDatabase db;
};

// Categories come back as groups: "A/B" is B inside A, and the category named like
// the root group (as the import names the root's own entries) is the root group.
TEST_F(OtherKeepersExport, KeePassXmlNestsGroupPathsAndGivesFreshUuids) {
  // Entries of the category "Root" become the root group's own entries. The category "A" joins the
  // group A that "A/B" already calls for.
  ASSERT_EQ(db.AddAccount(*db.AddCategory("Root").record, Texts("top")).message, 0);
  ASSERT_EQ(db.AddAccount(*db.AddCategory("A").record, Texts("in A")).message, 0);
  // Passing a fixed time lets every timestamp in the output be compared below.
  const SecureString bytes = FormatKeePassXml(WholeDatabase(db), 1767323045);  // 2026-01-02 03:04:05 UTC
  // The remark's CR is written as the reference &#13;, so XML line-end handling cannot turn CR LF
  // into LF, while the Chinese text is written as raw UTF-8.
  EXPECT_NE(Str(bytes).find("<Value>l1&#13;\nl2 中文</Value>"), std::string::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size()));
  const pugi::xml_node file = doc.child("KeePassFile");
  EXPECT_STREQ(file.child("Meta").child_value("Generator"), "Quillet");
  const pugi::xml_node root = file.child("Root").child("Group");
  EXPECT_STREQ(root.child_value("Name"), "Root");

  // There are ten UUIDs: the root, the groups for the Chinese category, "Empty", A and B, and the
  // five entries. Each is 24 base64 characters ending in "==", which is the form of 16 bytes, and
  // all differ from one another.
  std::set<std::string> uuids;
  std::size_t nodes = 0;
  for (const pugi::xpath_node& n : doc.select_nodes("//UUID")) {
    const std::string uuid = n.node().child_value();
    EXPECT_EQ(uuid.size(), 24u);
    EXPECT_EQ(uuid.substr(22), "==");
    uuids.insert(uuid);
    ++nodes;
  }
  EXPECT_EQ(nodes, 10u);  // the root, four groups, five entries
  EXPECT_EQ(uuids.size(), nodes);
  // Every Times child except Expires and UsageCount must hold the time passed to FormatKeePassXml.
  for (const pugi::xpath_node& n : doc.select_nodes("//Times/*[not(self::Expires or self::UsageCount)]")) {
    EXPECT_STREQ(n.node().child_value(), "2026-01-02T03:04:05Z");
  }
  // Each group's entries, then its subgroups, in document order.
  std::function<std::string(pugi::xml_node)> outline = [&outline](pugi::xml_node group) {
    std::string out = std::string(group.child_value("Name")) + "[";
    bool subgroupSeen = false;
    for (pugi::xml_node child : group.children()) {
      if (std::string_view(child.name()) == "Group") {
        subgroupSeen = true;
        out += outline(child);
      } else if (std::string_view(child.name()) == "Entry") {
        EXPECT_FALSE(subgroupSeen) << "an entry after a subgroup";
        for (pugi::xml_node string : child.children("String")) {
          const pugi::xml_node value = string.child("Value");
          out += std::string(string.child_value("Key")) + "=" + value.child_value() +
                 (value.attribute("ProtectInMemory").as_bool() ? "*" : "") + ";";
        }
        out += "/";
      }
    }
    return out + "]";
  };
  // Every Password is written with ProtectInMemory, even an empty one. Group A sits where "A/B"
  // first called for it, after "Empty", though the category A was added last. The empty category
  // still becomes an empty group.
  EXPECT_EQ(outline(root),
            "Root[Title=top;UserName=;Password=*;URL=;Notes=;/"
            "邮箱[Title=home;UserName=me;Password=p,\"<&>*;URL=http://m/?a=1&b=2;Notes=l1\r\nl2 中文;/"
            "Title=work;UserName=;Password=*;URL=;Notes=;/]Empty[]"
            "A[Title=in A;UserName=;Password=*;URL=;Notes=;/B[Title= spaced ;UserName=;Password=x*;URL=;Notes=;/]]]");

  // Read back, the groups are the categories again.
  ParsedFile read;
  // Read back, the root group's entries take the root's name "Root" again, B is read as the path
  // "A/B", and the empty group adds nothing.
  ASSERT_EQ(ParseKeePassXml(Str(bytes), FolderRule{SecureString("file")}, read), ReadStatus::kOk);
  std::string categories;
  for (const ImportEntry& e : read.entries) categories += Str(e.category) + ":" + Str(e.texts.name) + ";";
  EXPECT_EQ(categories, "Root:top;" + Ansi("邮箱") + ":home;" + Ansi("邮箱") + ":work;A:in A;A/B: spaced ;");
}

// Extra fields and the code go out as strings of the entry, protected as they are,
// the code as "otp"; a field named like another string gets a number. Read back into
// the second format they are the same fields again.
TEST(OtherKeepersExportFields, KeePassXmlWritesFieldsAndTheCodeBack) {
  test::TempDir dir;
  PswDatabase db;
  // The key cost is set before Create, so the new second-format file uses the kdf floor.
  db.SetNewKeyCost(vault::kKdfFloor);
  ASSERT_EQ(db.Create(dir.File("v2.psw"), SecureString("pw"), DatabaseFormat::kFormat2), 0);
  AccountTexts texts = Texts("bank", "me", "pw");
  SetExtraField(texts, "PIN", "12", true);
  SetExtraField(texts, "Title", "clash", false);
  SetExtraField(texts, "otp", "clash too", false);
  texts.oneTimeCode.assign("otpauth://totp/bank?secret=JBFHX9CSUMMI2IFV&digits=8");
  ASSERT_EQ(db.AddAccount(*db.AddCategory("Root").record, texts).message, 0);
  const SecureString bytes = FormatKeePassXml(WholeDatabase(db), 1767323045);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size()));
  std::string strings;
  for (const pugi::xpath_node& n : doc.select_nodes("//Entry/String")) {
    const pugi::xml_node value = n.node().child("Value");
    strings += std::string(n.node().child_value("Key")) + (value.attribute("ProtectInMemory").as_bool() ? "*" : "") +
               "=" + value.child_value() + ";";
  }
  // The five standard strings come first, then the fields in their order, then the code as a
  // protected "otp" string. The fields named "Title" and "otp" clash with those strings and get "
  // (2)".
  EXPECT_EQ(strings,
            "Title=bank;UserName=me;Password*=pw;URL=;Notes=;PIN*=12;Title (2)=clash;otp (2)=clash too;"
            "otp*=otpauth://totp/bank?secret=JBFHX9CSUMMI2IFV&digits=8;");

  ParsedFile read;
  // Read back into the second format, the code is the same. The three fields keep their
  // protection, and the added number stays part of a field's name.
  ASSERT_EQ(ParseKeePassXml(Str(bytes), FolderRule{SecureString("file"), true, kFormat2Limits}, read), ReadStatus::kOk);
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(Str(read.entries[0].texts.oneTimeCode), Str(texts.oneTimeCode));
  ASSERT_EQ(read.entries[0].texts.fields.size(), 3u);
  EXPECT_TRUE(read.entries[0].texts.fields[0].isProtected);
  EXPECT_EQ(Str(read.entries[0].texts.fields[1].name), "Title (2)");
}

TEST_F(OtherKeepersExport, CsvQuotesWhatNeedsIt) {
  // The header and the CR LF row endings are fixed. Only fields with a comma, a quote or a line
  // break are quoted, with their quotes doubled; spaces, <, & and > are not. The empty category
  // writes no row, where the XML export writes an empty group.
  EXPECT_EQ(Str(FormatCsv(WholeDatabase(db))),
            "folder,name,url,username,password,note\r\n"
            "邮箱,home,http://m/?a=1&b=2,me,\"p,\"\"<&>\",\"l1\r\nl2 中文\"\r\n"
            "邮箱,work,,,,\r\n"
            "A/B, spaced ,,,x,\r\n");
}

// What other keepers read comes back whole: every format, every scope, adds nothing.
TEST_F(OtherKeepersExport, ReimportingAddsNothing) {
  // Three scopes times three format pairs: the whole database, the first category, and that
  // category's first account. The XML export is read once with the format deduced from its root
  // and once named.
  const std::string before = test::Contents(db.Categories(), true);
  const CategoryRecord& mail = db.Categories().front();
  const std::pair<const char*, ExportContent> scopes[] = {{"all", WholeDatabase(db)},
                                                          {"category", OneCategory(mail)},
                                                          {"account", OneAccount(mail, mail.accounts.front())}};
  const std::pair<ExportFormat, ImportFormat> formats[] = {{ExportFormat::kKeePassXml, ImportFormat::kXml},
                                                           {ExportFormat::kKeePassXml, ImportFormat::kKeePassXml},
                                                           {ExportFormat::kCsv, ImportFormat::kCsv}};
  for (const auto& [scope, content] : scopes) {
    for (const auto& [exportFormat, importFormat] : formats) {
      SCOPED_TRACE(std::string(scope) + " " + std::to_string(static_cast<int>(exportFormat)) + " " +
                   std::to_string(static_cast<int>(importFormat)));
      // Each pass overwrites the same output file and merges it into the same database. Every
      // entry read must match a stored account exactly, so nothing is added or refused and the
      // contents stay as they were.
      const std::string path = dir.File("out");
      ASSERT_TRUE(WriteExportFile(path, content, exportFormat));
      ParsedFile file;
      ASSERT_EQ(ReadImportFile(path, importFormat, FolderRule{SecureString("file")}, file), ReadStatus::kOk);
      ImportSession session(db);
      session.MergeAll(file);
      // Commit returns 0 even when the session added nothing.
      EXPECT_EQ(session.Commit(), 0);
      EXPECT_EQ(session.Report().AddedTotal(), 0u);
      EXPECT_EQ(session.Report().NotTakenTotal(), 0u);
      EXPECT_EQ(session.Report().identical, file.entries.size());
      EXPECT_EQ(test::Contents(db.Categories(), true), before);
    }
  }
}

}  // namespace
}  // namespace quillet::exchange
