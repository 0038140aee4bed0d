// Import: lines and fields of tab-separated text, XML from this and other tools,
// tables, refused files, and the merge with its "_NEW" rule, limits and single save.

#include <filesystem>

#include "database_test_support.h"
#include "exchange_test_support.h"
#include "test_support.h"
#include "exchange/csv_reader.h"
#include "exchange/import_file.h"
#include "exchange/import_session.h"
#include "exchange/tab_reader.h"
#include "exchange/xml_reader.h"
#include "text/code_page.h"

namespace quillet::exchange {
namespace {

using test::Contents;
using test::Entries;
using test::Str;
using test::Texts;

// Brackets every part, so empty parts and embedded line breaks stay visible in one string. For
// example, the parts "a" and "" give "[a][]", while an empty list gives "". This is how the cases
// below tell zero lines apart from one empty line.
std::string Join(const std::vector<SecureString>& parts) {
  std::string out;
  for (const SecureString& p : parts) out += "[" + Str(p) + "]";
  return out;
}

// Only the pair CR LF ends a line; a lone LF or a lone CR stays inside the text. A bare "\r\n"
// yields no lines at all, while "\r\n\r\n" yields two empty ones. A zero byte drops the rest of
// its line, so "a\0b\r\nc" keeps only "a", and "c" still comes through as a last line without CR
// LF.
TEST(TabLines, CrLfEndsALineAndNothingElseDoes) {
  const struct {
    std::string bytes, lines;
  } cases[] = {
      {"", ""},
      {"\r\n", ""},
      {"x", "[x]"},
      {"\n", "[\n]"},
      {"ab", "[ab]"},
      {"a\r\nb", "[a][b]"},  // no final CR LF: read as if it were there
      {"a\r\nb\r\n", "[a][b]"},
      {"a\nb\nc\n", "[a\nb\nc\n]"},  // LF alone is text: one line
      {"a\rb\r\n", "[a\rb]"},
      {"a\r\n\r\nb\r\n", "[a][][b]"},
      {"ab\r", "[ab\r]"},
      {std::string("a\0b\r\nc", 6), "[a][c]"},  // a zero byte cuts its line
      {"\r\n\r\n", "[][]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Join(SplitTabLines(c.bytes)), c.lines);
  }
  // For a path that cannot be read, ReadTabLines returns false instead of handing back an empty
  // list.
  std::vector<SecureString> lines;
  EXPECT_FALSE(ReadTabLines("/nonexistent/file", lines));
}

// Splitting at every tab means n tabs give n+1 fields in every case here, empty fields included.
// For example, "a\t" gives two fields, "[a][]". The one exception is the empty line, which gives
// zero fields rather than one empty field.
TEST(TabLines, FieldsSplitAtEveryTab) {
  const struct {
    std::string line, fields;
    std::size_t count;
  } cases[] = {
      {"", "", 0},
      {"abc", "[abc]", 1},
      {"\t", "[][]", 2},
      {"a\t", "[a][]", 2},
      {"\tn\ta\tp\tu\tr", "[][n][a][p][u][r]", 6},
      {"\t\t\t\t\t", "[][][][][][]", 6},
  };
  // The vector is reused across cases. Each Join must still match its own case exactly, so
  // SplitFields replaces what the vector held instead of appending to it.
  std::vector<SecureString> fields;
  for (const auto& c : cases) {
    EXPECT_EQ(SplitFields(c.line, '\t', fields), c.count) << c.line;
    EXPECT_EQ(Join(fields), c.fields) << c.line;
  }
}

// The notes of a file: "line:kind fields/format" each.
std::string TabNotes(const ParsedFile& file) {
  std::string out;
  for (const ImportNote& n : file.notes) {
    out += std::to_string(n.line) + (n.kind == NoteKind::kExtraFields ? ":extra " : ":short ") +
           std::to_string(n.length) + "/" + std::to_string(n.limit) + " ";
  }
  return out;
}

// A line with more fields than the format has held a TAB inside a text: it is not
// taken, and a category line of that kind takes its accounts with it, so that no
// text ever lands in another field.
TEST(TabImport, AccountLinesFollowTheirCategoryLine) {
  // In the second case, both account lines under "C" hold a TAB in a text, so each is noted and
  // dropped. In the third, the category line "C\tD" has two fields where one belongs. It is noted,
  // and the account line under it is dropped without a note of its own. The account line before
  // any category is kept here with an empty category; the merge refuses it later. In the fourth, a
  // line of three blanks is taken as the category for the account line after it.
  const struct {
    std::string bytes, entries, notes;
    ReadStatus status = ReadStatus::kOk;
  } cases[] = {
      {"C\r\n\tn\ta\tp\tu\tr\r\n\tm\t\t\t\tx\textra", "C|n|a|p|u|r\n+1", "3:extra 7/6 "},
      {"C\r\n\tn\ta\tpa\tss\tu\tr\r\n\tm\t\t\t\t\t", "+2", "2:extra 7/6 3:extra 7/6 "},
      {"\tearly\ta\tp\tu\tr\r\nC\tD\r\n\tn\ta\tp\tu\tr\r\nE\r\n\tm\t\t\t\t", "|early|a|p|u|r\n|n|a|p|u|r\nE|m||||\n+1",
       "2:extra 2/1 "},
      // A line of blanks names a category like any other text.
      {"C\r\n\tshort\ta\r\n\r\n   \r\n\tn\t\t\t\t", "   |n||||\n+1", "2:short 3/6 "},
      {"", "", ""},
      {"\r\n", "", ""},
      {"Only\r\nCategories\r\n", "", "", ReadStatus::kNotExchangeFile},
      {"<html><body>hello</body></html>\n", "", "", ReadStatus::kNotExchangeFile},
      {std::string("\x8f\x12\x00\xff\tC\r\n\tn\ta\tp\tu\tr", 19), "", "", ReadStatus::kNotExchangeFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ParsedFile file;
    EXPECT_EQ(ParseTabSeparated(c.bytes, file), c.status);
    // Notes and entries are compared only for accepted inputs. Empty input and a lone CR LF are
    // accepted and yield nothing. A file of category lines without any account line, an HTML page,
    // and bytes with a zero inside the first line are all refused as kNotExchangeFile.
    if (c.status == ReadStatus::kOk) {
      EXPECT_EQ(TabNotes(file), c.notes);
      EXPECT_EQ(Entries(file), c.entries);
    }
  }
}

// The item has all five fields filled. Its copies test which parts of a document are read and
// which are passed over.
TEST(XmlImport, ReadsDocumentsFormattedByOtherTools) {
  const std::string item =
      "<ITEM><NAME>n</NAME><ACCOUNT>a</ACCOUNT><PASSWORD>p</PASSWORD><URL>u</URL><REMARK>r</REMARK></ITEM>";
  const struct {
    const char* what;
    // The cases establish the following. Spacing inside a field survives (" p " stays padded,
    // "l1\nl2" keeps its break). A comment inside a text joins its two halves into "pq". &#13;
    // yields a CR. A referenced character arrives as its code-page bytes. Only the first TITLE and
    // the first DATA of a CLASS are read, so the second DATA's copy of the item is not. An item
    // under a CLASS without a TITLE, and an ITEM with only NAME, are both skipped.
    std::string xml, entries;
  } cases[] = {
      {"indented, with comments",
       "<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<VEXIL>\n  <CLASS>\n    <TITLE>C</TITLE>\n    <DATA>\n      "
       "<ITEM>\n        <NAME>n</NAME>\n        <ACCOUNT/>\n        <PASSWORD> p </PASSWORD>\n        <URL></URL>\n"
       "        <REMARK>l1\nl2</REMARK>\n      </ITEM>\n    </DATA>\n  </CLASS>\n</VEXIL>\n",
       "C|n|| p ||l1\nl2\n"},
      {"CDATA, references, a comment inside a text",
       "<VEXIL><CLASS><TITLE>A&amp;B</TITLE><DATA><ITEM><NAME><![CDATA[<n>]]></NAME><ACCOUNT>&#x4E2D;</ACCOUNT>"
       "<PASSWORD>p<!-- c -->q</PASSWORD><URL>&#13;</URL><REMARK>&lt;r&gt;</REMARK></ITEM></DATA></CLASS></VEXIL>",
       "A&B|<n>|" + *text::Utf8ToAnsi("中") + "|pq|\r|<r>\n"},
      {"a wrapper around the root, first TITLE and DATA, other elements ignored",
       "<export><VEXIL><CLASS><X/><TITLE>C</TITLE><TITLE>D</TITLE><DATA>" + item + "<OTHER/></DATA><DATA>" + item +
           "</DATA></CLASS></VEXIL></export>",
       "C|n|a|p|u|r\n"},
      {"incomplete entries are skipped",
       "<VEXIL><CLASS><DATA>" + item + "</DATA></CLASS><CLASS><TITLE>C</TITLE><DATA><ITEM><NAME>x</NAME></ITEM>" +
           item + "</DATA></CLASS><CLASS><TITLE>E</TITLE><DATA/></CLASS></VEXIL>",
       "C|n|a|p|u|r\n+2"},
      {"GB18030 declared",
       "<?xml version='1.0' encoding='GB18030'?><VEXIL><CLASS><TITLE>" + *text::Utf8ToAnsi("中文") + "</TITLE><DATA>" +
           item + "</DATA></CLASS></VEXIL>",
       *text::Utf8ToAnsi("中文") + "|n|a|p|u|r\n"},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF<VEXIL><CLASS><TITLE>C</TITLE><DATA>" + item + "</DATA></CLASS></VEXIL>", "C|n|a|p|u|r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedFile file;
    ASSERT_EQ(ParseXml(c.xml, file), ReadStatus::kOk);
    EXPECT_EQ(Entries(file), c.entries);
  }
}

// The UTF-8 text is converted to UTF-32 through std::filesystem::path, and each code point is
// narrowed to one char16_t. No character here needs a surrogate pair. The bytes come out in the
// machine's char16_t order, after a byte-order mark from which the reader learns that order.
TEST(XmlImport, ReadsUtf16WithByteOrderMark) {
  const std::string utf8 =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<VEXIL><CLASS><TITLE>邮箱</TITLE><DATA><ITEM>"
      "<NAME>n</NAME><ACCOUNT/><PASSWORD>密码</PASSWORD><URL/><REMARK/></ITEM></DATA></CLASS></VEXIL>";
  std::u16string u16 = u"\uFEFF";
  for (char32_t c : std::filesystem::path(utf8).u32string()) u16 += static_cast<char16_t>(c);
  const std::string bytes(reinterpret_cast<const char*>(u16.data()), u16.size() * 2);
  ParsedFile file;
  ASSERT_EQ(ParseXml(bytes, file), ReadStatus::kOk);
  // Texts read from UTF-16 end up in the code page, like those from UTF-8. The empty ACCOUNT, URL
  // and REMARK elements give empty fields.
  EXPECT_EQ(Entries(file), *text::Utf8ToAnsi("邮箱") + "|n||" + *text::Utf8ToAnsi("密码") + "||\n");
}

// kCannotLoad is returned when no document could be parsed: truncated, empty, binary, or in an
// encoding that cannot be decoded. kNotExchangeFile is returned for a well-formed document with
// some other root. Either way no entry is left behind.
TEST(XmlImport, RefusesWhatIsNoExchangeDocument) {
  const struct {
    const char* what;
    std::string bytes;
    ReadStatus status;
  } cases[] = {
      {"truncated", "<?xml version=\"1.0\"?><VEXIL><CLASS><TITLE>C</TITLE><DATA><ITEM><NAME>n",
       ReadStatus::kCannotLoad},
      {"empty", "", ReadStatus::kCannotLoad},
      {"binary", std::string("\x13\x8f\x00\xfe\x01<\xff", 7), ReadStatus::kCannotLoad},
      {"a page", "<html><body><p>hello</p></body></html>", ReadStatus::kNotExchangeFile},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><VEXIL/>", ReadStatus::kCannotLoad},
  };
  for (const auto& c : cases) {
    ParsedFile file;
    EXPECT_EQ(ParseXml(c.bytes, file), c.status) << c.what;
    EXPECT_TRUE(file.entries.empty()) << c.what;
  }
}

// The extension decides where it tells a format; otherwise the first byte does.
TEST(ImportFormatDetection, ExtensionFirstThenContent) {
  test::TempDir dir;
  // A known extension wins over contrary content, with letter case ignored, as "a.CSV" shows.
  // Otherwise the content decides. A leading '<', directly or after a UTF-8 byte-order mark, means
  // XML. Anything else means tab-separated: a lone mark, a leading space, or no bytes at all. The
  // dot in "dotted.dir" is not taken as the extension of "noext".
  const struct {
    const char* name;
    std::string content;
    ImportFormat expected;
  } cases[] = {
      {"a.xml", "Name\r\n", ImportFormat::kXml},
      {"a.CSV", "<x/>", ImportFormat::kCsv},
      {"a.txt", "<VEXIL/>", ImportFormat::kTabSeparated},
      {"a.tsv", "<VEXIL/>", ImportFormat::kTabSeparated},
      {"export", "<?xml version=\"1.0\"?><VEXIL/>", ImportFormat::kXml},
      {"export.dat", "\xEF\xBB\xBF<VEXIL/>", ImportFormat::kXml},
      {"dotted.dir/noext", "<VEXIL/>", ImportFormat::kXml},
      {"tab", "Cat\r\n\tn\ta\tp\tu\tr\r\n", ImportFormat::kTabSeparated},
      {"bom-only", "\xEF\xBB\xBF", ImportFormat::kTabSeparated},
      {"spaced", " <VEXIL/>", ImportFormat::kTabSeparated},
      {"empty", "", ImportFormat::kTabSeparated},
  };
  // The folder must exist before WriteFile can create "dotted.dir/noext" inside it.
  std::filesystem::create_directory(dir.path() / "dotted.dir");
  for (const auto& c : cases) {
    test::WriteFile(dir.File(c.name), c.content);
    EXPECT_EQ(DetectImportFormat(dir.File(c.name)), c.expected) << c.name;
  }
  // A path that cannot be read falls back to tab-separated rather than an error.
  EXPECT_EQ(DetectImportFormat(dir.File("missing")), ImportFormat::kTabSeparated);
}

// Columns are found by their header name, in any order and under several spellings:
// "username"/"Login", "name"/"Title", "url"/"Website". Unknown columns such as "Extra" and "Other"
// are ignored, so the remark stays empty in the second case. Quoted fields may hold commas,
// doubled quotes and line breaks. With no folder column, every entry gets the category named in
// the FolderRule.
TEST(CsvImport, ColumnsByHeaderInAnyOrderWithQuoting) {
  const SecureString category("Web");
  const struct {
    const char* what;
    std::string csv, entries;
    ReadStatus status = ReadStatus::kOk;
  } cases[] = {
      {"browser order, quoted commas, quotes and a line break",
       "name,url,username,password,note\r\nmail,https://m.example/login,me,\"p,w\"\"x\",\"line1\nline2\"\r\n",
       "Web|mail|me|p,w\"x|https://m.example/login|line1\nline2\n"},
      {"other order, other names, byte-order mark, LF rows, extra columns",
       "\xEF\xBB\xBFPassword,Extra,Login,Title,Website,Other\nsecret,,user,Bank,http://b,x\n",
       "Web|Bank|user|secret|http://b|\n"},
      {"no name column: names stay empty, for the import to fill",
       "url,username,password\nhttps://a.example:8080/x?y,u1,p1\n,u2,p2\n",
       "Web||u1|p1|https://a.example:8080/x?y|\nWeb||u2|p2||\n"},
      {"short rows are incomplete, UTF-8 texts end in the code page", "title,password\nonly\n中文,密\n",
       "Web|" + *text::Utf8ToAnsi("中文") + "||" + *text::Utf8ToAnsi("密") + "||\n+1"},
      {"no known column", "a,b,c\n1,2,3\n", "", ReadStatus::kNotExchangeFile},
      {"an unclosed quote", "name,password\nx,\"open\n", "", ReadStatus::kNotExchangeFile},
  };
  // Case results: a row shorter than the header ("only") is incomplete and not read. A row with an
  // empty name keeps it empty here; the merge fills it in. A table with no known column is
  // refused. So is one whose quote never closes, instead of the rest being taken as one text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedFile file;
    EXPECT_EQ(ParseCsv(c.csv, FolderRule{category}, file), c.status);
    if (c.status == ReadStatus::kOk) {
      EXPECT_EQ(Entries(file), c.entries);
    }
  }
}

// Each test starts from a new database in its own temporary folder, with password "pw". Import
// runs one whole session: parse, MergeAll, then a single Commit, where 0 means the save succeeded.
// Reloaded opens the saved file in a second PswDatabase, so expectations are checked against what
// reached the disk and not only the lists in memory.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(db.Create(dir.File("db.psw"), SecureString("pw")), 0); }
  // Imports tab-separated bytes and commits; returns the commit's message.
  int Import(const std::string& tsv, ImportReport* report = nullptr) {
    ParsedFile file;
    EXPECT_EQ(ParseTabSeparated(tsv, file), ReadStatus::kOk);
    ImportSession session(db);
    session.MergeAll(file);
    const int message = session.Commit();
    // The report is copied after Commit. Each call overwrites the caller's report with the counts
    // of that session alone, not a running total.
    if (report != nullptr) *report = session.Report();
    return message;
  }
  std::string Reloaded() {
    PswDatabase other;
    EXPECT_EQ(other.Open(db.Path(), SecureString("pw")), 0);
    return Contents(other.Categories(), true);
  }
  test::TempDir dir;
  PswDatabase db;
};

// Trace of the four imports. First, n is added. Second, the same name with password p2 differs, so
// it is added as "n_NEW" (suffixed). Third, p2 again now matches n_NEW exactly: identical, nothing
// added. Fourth, p3 differs from both n and n_NEW, so it becomes "n_NEW_NEW". "N" matches nothing
// and is added plainly, so the accounts are numbered 1 to 4 in the order they were added.
TEST_F(Merge, NewVersionsAreAddedWithSuffixesAndMatchedAfterwards) {
  ImportReport r;
  ASSERT_EQ(Import("C\r\n\tn\ta\tp1\tu\tr\r\n", &r), 0);
  EXPECT_EQ(r.added, 1u);
  ASSERT_EQ(Import("C\r\n\tn\ta\tp2\tu\tr\r\n", &r), 0);
  EXPECT_EQ(r.suffixed, 1u);
  ASSERT_EQ(Import("C\r\n\tn\ta\tp2\tu\tr\r\n", &r), 0);  // the same file again: now identical
  EXPECT_EQ(r.identical, 1u);
  EXPECT_EQ(r.AddedTotal(), 0u);
  ASSERT_EQ(Import("C\r\n\tn\ta\tp3\tu\tr\r\n\tN\ta\tp3\tu\tr\r\n", &r), 0);
  EXPECT_EQ(r.suffixed, 1u);
  EXPECT_EQ(r.added, 1u);  // names are compared byte for byte: "N" is not "n"
  const std::string expected = "1<C> 1(n|a|p1|u|r) 2(n_NEW|a|p2|u|r) 3(n_NEW_NEW|a|p3|u|r) 4(N|a|p3|u|r)\n";
  EXPECT_EQ(Contents(db.Categories(), true), expected);
  EXPECT_EQ(Reloaded(), expected);
}

TEST_F(Merge, SuffixedCategoriesAreListedOnceInOrderOfTheirFirstSuffix) {
  // The first import leaves A[x,y] and B[z], each with password 1.
  ASSERT_EQ(Import("A\r\n\tx\t\t1\t\t\r\n\ty\t\t1\t\t\r\nB\r\n\tz\t\t1\t\t\r\n"), 0);
  ImportReport r;
  // Trace of the second file. "new" in B is a plain addition. x2, y2 and z2 differ from their
  // stored versions, so they become x_NEW, y_NEW and z_NEW. x3 differs from both x and x_NEW, so
  // it becomes x_NEW_NEW. That makes four suffixed. A is listed first and only once, although B
  // comes first in the file, because B's first entry was no suffix.
  ASSERT_EQ(
      Import("B\r\n\tnew\t\t\t\t\r\nA\r\n\tx\t\t2\t\t\r\n\ty\t\t2\t\t\r\nB\r\n\tz\t\t2\t\t\r\nA\r\n\tx\t\t3\t\t\r\n",
             &r),
      0);
  EXPECT_EQ(Join(r.suffixedCategories), "[A][B]");
  EXPECT_EQ(r.suffixed, 4u);
  EXPECT_EQ(r.added, 1u);
  // lastAdded points at the last account the session added in file order, here the x3 line.
  EXPECT_EQ(Str(r.lastAdded->name), "x_NEW_NEW");
  // A category the database does not hold is appended with its accounts in file order.
  ASSERT_EQ(Import("New\r\n\tb\t\t\t\t\r\n\ta\t\t\t\t\r\n"), 0);
  // New accounts go to the end of their category, in file order, so "new" in B comes before z_NEW.
  EXPECT_EQ(test::Outline(db), "A#1[x#1,y#2,x_NEW#3,y_NEW#4,x_NEW_NEW#5] B#2[z#1,new#2,z_NEW#3] New#3[b#1,a#2]");
}

TEST_F(Merge, EntriesBeyondTheLimitsAreNotTakenAndCounted) {
  const std::string name32(32, 'n'), name29(29, 'm');
  // A 29-byte name is stored first. A later line with that name but other texts then needs "_NEW",
  // which would make 33 bytes, one over the limit.
  ASSERT_EQ(Import("C\r\n\t" + name29 + "\t\t\t\t\r\n"), 0);
  ImportReport r;
  const std::string tsv =
      "\tbefore\t\t\t\t\r\n"  // no category yet
      "C\r\n"
      "\t\t\t\t\t\r\n"  // empty name, nothing to name it after
      "\t" +
      name32 +
      "\t\t\t\t\r\n"  // exactly 32: taken
      "\t" +
      name32 +
      "x\t\t\t\t\r\n"  // 33
      "\tu\t\t\t" +
      std::string(129, 'u') +
      "\t\r\n"  // URL 129
      "\tr\t\t\t\t" +
      std::string(769, 'r') +
      "\r\n"  // remark 769
      "\t" +
      name29 + "\tother\t\t\t\r\n"  // "_NEW" would make 33 bytes
      + std::string(33, 'C') +
      "\r\n\tx\t\t\t\t\r\n"  // category name 33
      "\tshort\r\n";         // incomplete line
  ASSERT_EQ(Import(tsv, &r), 0);
  EXPECT_EQ(r.added, 1u);
  // notTaken is an array indexed by the number of each NotTakenReason.
  const auto n = [&r](NotTakenReason reason) { return r.notTaken[static_cast<int>(reason)]; };
  EXPECT_EQ(n(NotTakenReason::kNoCategory), 1u);
  EXPECT_EQ(n(NotTakenReason::kEmptyName), 1u);
  EXPECT_EQ(n(NotTakenReason::kTooLong), 4u);
  EXPECT_EQ(n(NotTakenReason::kSuffixTooLong), 1u);
  EXPECT_EQ(n(NotTakenReason::kIncomplete), 1u);
  EXPECT_EQ(r.NotTakenTotal(), 8u);
  EXPECT_EQ(test::Outline(db), "C#1[" + name29 + "#1," + name32 + "#2]");
  EXPECT_NE(DescribeImportReport(r).find("not taken: 8\n"), std::string::npos);
  // One line per entry, naming its line, category, title, field, length and limit: never a password.
  const std::string c33(33, 'C');
  EXPECT_EQ(DescribeImportNotes(r),
            "line 11: " + c33 +
                " / short: not taken: 2 fields where an account line has 6\n"
                "line 1: (no category) / before: not taken: no category (an account line before the first category "
                "line, under a refused one, or an empty category name)\n"
                "line 3: C / (no title): not taken: it has no title, and no URL or user name to name it after\n"
                "line 5: C / " +
                name32 +
                "x: not taken: its name is 33 bytes, over the limit of 32\n"
                "line 6: C / u: not taken: its URL is 129 bytes, over the limit of 128\n"
                "line 7: C / r: not taken: its remark is 769 bytes, over the limit of 768\n"
                "line 8: C / " +
                name29 +
                ": not taken: its name with \"_NEW\" would be over the limit of 32 bytes\n"
                "line 10: " +
                c33 + " / x: not taken: its category name is 33 bytes, over the limit of 32\n");
  // AllKept is false as soon as any entry was not taken.
  EXPECT_FALSE(r.AllKept());
}

TEST_F(Merge, AFailedSaveTakesEveryAdditionBack) {
  ASSERT_EQ(Import("C\r\n\ta\t\t1\t\t\r\n"), 0);
  const std::string before = Contents(db.Categories(), true);
  const std::string fileBefore = test::ReadFile(db.Path());
  // The database's folder becomes unwritable by being replaced with a file of its name.
  const std::filesystem::path folder = dir.path() / "gone";
  std::filesystem::create_directory(folder);
  PswDatabase moved;
  ASSERT_EQ(moved.Create((folder / "db.psw").string(), SecureString("pw")), 0);
  ASSERT_EQ(moved.AddAccount(*moved.AddCategory("C").record, Texts("a", "", "1")).message, 0);
  std::filesystem::remove_all(folder);

  ParsedFile file;
  ASSERT_EQ(ParseTabSeparated("C\r\n\ta\t\t2\t\t\r\n\tb\t\t\t\t\r\nD\r\n\td\t\t\t\t\r\n", file), ReadStatus::kOk);
  {
    ImportSession session(moved);
    session.MergeAll(file);
    // Before Commit the report already counts three additions: a with password 2 becomes a
    // suffixed version, b is new, and d comes with the new category D.
    EXPECT_EQ(session.Report().AddedTotal(), 3u);
    EXPECT_NE(session.Commit(), 0);
  }
  // The failed Commit takes back all three additions and the category D, leaving only what was
  // saved before.
  EXPECT_EQ(test::Outline(moved), "C#1[a#1]");
  // An uncommitted session leaves the lists as they were, too.
  {
    ImportSession session(db);
    session.MergeAll(file);
  }
  // Both the lists in memory and the file's bytes are unchanged. A session that ends without
  // Commit neither keeps its additions nor writes anything.
  EXPECT_EQ(Contents(db.Categories(), true), before);
  EXPECT_EQ(test::ReadFile(db.Path()), fileBefore);
}

}  // namespace
}  // namespace quillet::exchange
