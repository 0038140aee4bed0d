// Export: the bytes of both exchange formats, the scopes, the file's mode, and
// that export then import of the same database adds nothing.

#include <sys/stat.h>

#include <filesystem>

#include "database_test_support.h"
#include "exchange/export_format.h"
#include "exchange/import_file.h"
#include "exchange/import_session.h"
#include "exchange/tab_reader.h"
#include "text/code_page.h"

namespace quillet::exchange {
namespace {

using test::Contents;
using test::Str;
using test::Texts;

class Export : public ::testing::Test {
 protected:
  // Each test starts from an empty database in its own temporary folder.
  void SetUp() override { ASSERT_EQ(db.Create(dir.File("db.psw"), SecureString("pw")), 0); }
  // Finds the category or adds it, so several accounts can share a category and a call alone adds
  // an empty one.
  const CategoryRecord& Category(const std::string& name) {
    const CategoryRecord* found = db.FindCategoryByName(name);
    return found != nullptr ? *found : *db.AddCategory(name).record;
  }
  void Account(const std::string& category, const AccountTexts& texts) {
    ASSERT_EQ(db.AddAccount(Category(category), texts).message, 0);
  }
  test::TempDir dir;
  PswDatabase db;
};

TEST_F(Export, TabSeparatedBytesForEachShapeOfDatabase) {
  // An empty database still gives one CR LF line ending.
  EXPECT_EQ(Str(FormatTabSeparated(WholeDatabase(db))), "\r\n");

  Account("Mail", Texts("home", "me", "pw1", "http://m", "note"));
  Account("Mail", Texts("work", "w", "pw2"));  // empty URL and remark: two TABs after the password
  Category("Empty");
  // A category line holds its name; each account follows on a line starting with a TAB, its five
  // texts TAB-separated, every line ending in CR LF.
  EXPECT_EQ(Str(FormatTabSeparated(WholeDatabase(db))),
            "Mail\r\n\thome\tme\tpw1\thttp://m\tnote\r\n\twork\tw\tpw2\t\t\r\nEmpty\r\n");

  const CategoryRecord& mail = *db.FindCategoryByName("Mail");
  EXPECT_EQ(Str(FormatTabSeparated(OneCategory(mail))),
            "Mail\r\n\thome\tme\tpw1\thttp://m\tnote\r\n\twork\tw\tpw2\t\t\r\n");
  // One account is written under its category's line: here "work", the last account in "Mail".
  EXPECT_EQ(Str(FormatTabSeparated(OneAccount(mail, mail.accounts.back()))), "Mail\r\n\twork\tw\tpw2\t\t\r\n");

  // No quoting: a line break in a remark is written as it is.
  Account("Notes", Texts("n", "", "", "", "line1\r\nline2"));
  // Taken after "Notes" is added: categories Mail, Empty and Notes, accounts home, work and n, so
  // 3 of each.
  const ExportContent all = WholeDatabase(db);
  EXPECT_EQ(Str(FormatTabSeparated(OneCategory(*db.FindCategoryByName("Notes")))),
            "Notes\r\n\tn\t\t\t\tline1\r\nline2\r\n");
  const ExportSummary summary = Summarize(all);
  EXPECT_EQ(summary.categories, 3u);
  EXPECT_EQ(summary.accounts, 3u);
}

// The texts tab-separated text is said not to keep are exactly those that do not
// come back from it: each case is exported alone, read back, and compared.
TEST_F(Export, TabSeparatedLossesNameExactlyTheTextsThatDoNotComeBack) {
  struct Case {
    const char* what;
    const char* category;
    AccountTexts texts;
    // The fields TabSeparatedLosses should name, in the order it names them.
    std::vector<RecordField> lost;
  };
  // TABs, CR LF pairs and a control byte are losses; a lone LF or lone CR, even at the start or
  // end of a text, comes back intact.
  const Case cases[] = {
      {"TAB in a password", "C", Texts("a", "u", "pa\tss", "http://u", "note"), {RecordField::kPassword}},
      {"TAB ending a remark", "C", Texts("a", "", "", "", "note\t"), {RecordField::kRemark}},
      {"TAB in the name and the URL", "C", Texts("\ta", "", "", "x\ty"), {RecordField::kName, RecordField::kUrl}},
      {"CR LF in a remark", "C", Texts("a", "", "", "", "one\r\ntwo"), {RecordField::kRemark}},
      {"CR LF in a user name", "C", Texts("a", "me\r\n"), {RecordField::kAccount}},
      {"a control byte", "C", Texts("a", "", "\x01"), {RecordField::kPassword}},
      {"TAB in the category name", "C\tD", Texts("a"), {RecordField::kCategoryName}},
      {"LF alone", "C", Texts("a", "", "", "", "one\ntwo"), {}},
      {"CR alone, and a CR ending the remark", "C", Texts("a", "", "", "", "one\rtwo\r"), {}},
      {"LF starting texts, CR ending the name", "C\r", Texts("a\r", "\nme", "", "", "\nx"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PswDatabase one;
    // Each case gets its own one-account database under the same path, so only that case is
    // exported.
    ASSERT_EQ(one.Create(dir.File("one.psw"), SecureString("pw")), 0);
    const CategoryRecord& category = *one.AddCategory(c.category).record;
    ASSERT_EQ(one.AddAccount(category, c.texts).message, 0);
    const std::vector<TabSeparatedLoss> losses = TabSeparatedLosses(WholeDatabase(one));
    std::vector<RecordField> lost;
    for (const TabSeparatedLoss& loss : losses) lost.push_back(loss.field);
    EXPECT_EQ(lost, c.lost);

    ParsedFile file;
    const ReadStatus status = ParseTabSeparated(FormatTabSeparated(WholeDatabase(one)), file);
    // Coming back means exactly one entry, no notes, and the category and all five texts equal to
    // those stored.
    const bool back =
        status == ReadStatus::kOk && file.entries.size() == 1 && file.notes.empty() &&
        Str(file.entries[0].category) == c.category && Str(file.entries[0].texts.name) == Str(c.texts.name) &&
        Str(file.entries[0].texts.account) == Str(c.texts.account) &&
        Str(file.entries[0].texts.password) == Str(c.texts.password) &&
        Str(file.entries[0].texts.url) == Str(c.texts.url) && Str(file.entries[0].texts.remark) == Str(c.texts.remark);
    EXPECT_EQ(back, c.lost.empty());
  }
}

TEST_F(Export, XmlIsOneLineOfUtf8WithEscapedTexts) {
  EXPECT_EQ(Str(FormatXml(WholeDatabase(db))), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VEXIL/>");
  // The category name is stored converted from UTF-8 by Utf8ToAnsi, yet the XML below holds it as
  // UTF-8, so the export converts it back.
  const std::string chinese = *text::Utf8ToAnsi("邮箱");
  Account(chinese, Texts("a<b&c", "", "p>\"'", "", "x\r\ny"));
  Category("E");
  // <, & and > are escaped while quotes stay; CR becomes &#13; and LF stays as it is; empty texts
  // and an empty category become self-closing elements.
  EXPECT_EQ(Str(FormatXml(WholeDatabase(db))),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VEXIL><CLASS><TITLE>邮箱</TITLE><DATA><ITEM>"
            "<NAME>a&lt;b&amp;c</NAME><ACCOUNT/><PASSWORD>p&gt;\"'</PASSWORD><URL/><REMARK>x&#13;\ny</REMARK>"
            "</ITEM></DATA></CLASS><CLASS><TITLE>E</TITLE><DATA/></CLASS></VEXIL>");
}

TEST_F(Export, FileIsOwnerOnlyAndReplacedWhole) {
  Account("C", Texts("a", "u", "secret"));
  const std::string path = dir.File("out.txt");
  // An existing file with other content and mode 0644 shows the export replaces the content and
  // sets the mode, not just creating a new file.
  test::WriteFile(path, "old content");
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(WriteExportFile(path, WholeDatabase(db), ExportFormat::kTabSeparated));
  EXPECT_EQ(test::ReadFile(path), "C\r\n\ta\tu\tsecret\t\t\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits from st_mode, leaving only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder that does not exist: nothing is written, and that is reported.
  EXPECT_FALSE(WriteExportFile(dir.File("missing/out.txt"), WholeDatabase(db), ExportFormat::kXml));
}

// Export then import of the same database, every scope and both formats, adds nothing.
TEST_F(Export, ReimportingAnExportAddsNothing) {
  // The remark mixes characters XML must escape with a semicolon and quotes, to check that both
  // formats give it back unchanged.
  Account("Mail", Texts("home", "me", "pw1", "http://m", "note; \"quoted\" & <more>"));
  Account("Mail", Texts("dup", "x"));
  Account("Mail", Texts("dup", "y"));  // two accounts of one name: either one matches
  // A user name of two spaces and a remark with spaces at both ends check that the texts are not
  // trimmed on the way back.
  Account(*text::Utf8ToAnsi("银行"), Texts(*text::Utf8ToAnsi("卡"), "  ", "<&>", "", "  spaced  "));
  Category("Empty");
  // Taken with sequence numbers, so the import must not even renumber records.
  const std::string before = Contents(db.Categories(), true);
  const CategoryRecord& mail = *db.FindCategoryByName("Mail");
  const std::pair<const char*, ExportContent> scopes[] = {{"all", WholeDatabase(db)},
                                                          {"category", OneCategory(mail)},
                                                          {"account", OneAccount(mail, mail.accounts.front())}};
  for (const auto& [scope, content] : scopes) {
    for (const ExportFormat format : {ExportFormat::kTabSeparated, ExportFormat::kXml}) {
      SCOPED_TRACE(std::string(scope) + (format == ExportFormat::kXml ? " xml" : " tsv"));
      // Each round rewrites the same file "out".
      const std::string path = dir.File("out");
      ASSERT_TRUE(WriteExportFile(path, content, format));
      ParsedFile file;
      ASSERT_EQ(ReadImportFile(path, format == ExportFormat::kXml ? ImportFormat::kXml : ImportFormat::kTabSeparated,
                               {}, file),
                ReadStatus::kOk);
      ImportSession session(db);
      session.MergeAll(file);
      EXPECT_EQ(session.Commit(), 0);
      // Every entry matches an existing record, so the merge adds nothing and gives no category a
      // suffix.
      EXPECT_EQ(session.Report().AddedTotal(), 0u);
      EXPECT_TRUE(session.Report().suffixedCategories.empty());
      if (format == ExportFormat::kXml) {
        EXPECT_EQ(session.Report().NotTakenTotal(), 0u);
      }
      // The lists, sequence numbers included, are as before every round.
      EXPECT_EQ(Contents(db.Categories(), true), before);
    }
  }
}

// A remark with a line break comes back whole from XML; from tab-separated text it
// comes back cut, and the rest of it becomes a category line of its own.
TEST_F(Export, LineBreaksInRemarksSurviveOnlyXml) {
  // The remark holds a CR LF pair, a lone LF and a lone CR.
  Account("C", Texts("a", "", "", "", "one\r\ntwo\nthree\rfour"));
  const std::string path = dir.File("out");
  ParsedFile file;
  ASSERT_TRUE(WriteExportFile(path, WholeDatabase(db), ExportFormat::kXml));
  ASSERT_EQ(ReadImportFile(path, ImportFormat::kXml, {}, file), ReadStatus::kOk);
  ASSERT_EQ(file.entries.size(), 1u);
  EXPECT_EQ(Str(file.entries[0].texts.remark), "one\r\ntwo\nthree\rfour");

  ASSERT_TRUE(WriteExportFile(path, WholeDatabase(db), ExportFormat::kTabSeparated));
  ASSERT_EQ(ReadImportFile(path, ImportFormat::kTabSeparated, {}, file), ReadStatus::kOk);
  ASSERT_EQ(file.entries.size(), 1u);
  // Tab-separated text cuts the remark at the CR LF pair, leaving "one"; the lone LF and CR stay
  // in the part that follows.
  EXPECT_EQ(Str(file.entries[0].texts.remark), "one");
}

}  // namespace
}  // namespace quillet::exchange
