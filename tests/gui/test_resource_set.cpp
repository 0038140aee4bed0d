// The language resource sets and their loader: every set is complete and shaped like
// the built-in one, texts keep their format specifiers and accelerators, pictures and
// pages are usable, and unusable files are refused without leaving traces.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QResource>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <set>

#include "resource_set.h"

using quillet::MenuItem;
using quillet::ResourceSet;

namespace {

// The three loadable sets; each has a .rcc file named after it, and the names also serve as the
// data row tags.
const QStringList kSetNames = {"EnglishRes", "ChineseSimRes", "ChineseTraRes"};
// The pages every set must carry; the fixture check in unusableFilesAreRefused also expects each
// of them.
const QStringList kPages = {"DEFAULT.htm", "HELP.htm", "UPGRADE.htm"};

// QUILLET_RCC_DIR is a string literal joined by literal concatenation, so "EnglishRes" gives
// "<that directory>/EnglishRes.rcc".
QString RccPath(const QString& setName) {
  return QStringLiteral(QUILLET_RCC_DIR "/") + setName + QStringLiteral(".rcc");
}

// Fixtures are named after their one fault, such as "missing_string" or "malformed_json".
QString FixturePath(const QString& name) {
  return QStringLiteral(QUILLET_FIXTURE_DIR "/") + name + QStringLiteral(".rcc");
}

// A set by name: the built-in one for "builtin", else loaded from its .rcc.
std::optional<ResourceSet> SetByName(const QString& name) {
  // "builtin" is never passed on to LoadFromFile from here; the refusal test gives that name to
  // LoadFromFile directly and expects it to be refused.
  if (name == QLatin1String("builtin")) return ResourceSet::BuiltIn();
  return ResourceSet::LoadFromFile(RccPath(name), name);
}

// Format specifiers in order of appearance: printf conversions ("%s", "%d", "%%") and
// Qt's numbered place markers ("%1").
QStringList Specifiers(const QString& text) {
  // The alternatives are tried in order: "%%", then one or two digits for Qt markers, then printf
  // flags, width, precision and a conversion letter. "进度：%d%%  剩余：%s" gives "%d", "%%", "%s"; as
  // the lists are compared whole, a translation that reorders specifiers fails too.
  static const QRegularExpression re(QStringLiteral(R"(%(?:%|\d{1,2}|[-+ #0]*\d*(?:\.\d+)?[a-zA-Z]))"));
  QStringList found;
  for (auto it = re.globalMatch(text); it.hasNext();) found.append(it.next().captured());
  return found;
}

// Accelerator keys: the character after each single "&" ("&&" is a literal ampersand).
QString Accelerators(const QString& text) {
  QString keys;
  // The loop ends one character early, so a trailing "&" has no key. "Save && &Quit" skips the
  // "&&" pair and gives "q"; keys are lowercased so "&S" and "&s" count as the same key.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    keys.append(text[i + 1].toLower());
  }
  return keys;
}

// A popup's items as command numbers, -1 standing for a separator.
QList<int> Commands(const std::vector<MenuItem>& items) {
  QList<int> ids;
  // Separators keep their place as -1, so positions in the list are the menu's own positions, as
  // the removals in builtInMenusHaveTheirLayout need.
  for (const MenuItem& item : items) ids.append(item.separator ? -1 : item.id);
  return ids;
}

// The structure of a menu as text: commands, separators, grey marks and nesting.
QString Shape(const std::vector<MenuItem>& items) {
  // A popup holding greyed 57601, a separator and 32777 gives "[57601g,-,32777,],". Texts are left
  // out, so a translated set and the built-in one give the same shape when only the words differ.
  QString shape;
  for (const MenuItem& item : items) {
    if (item.separator) {
      shape += QLatin1String("-,");
    } else if (item.IsPopup()) {
      shape += QLatin1Char('[') + Shape(item.children) + QLatin1String("],");
    } else {
      shape += QString::number(item.id) + (item.grayed ? QLatin1String("g,") : QLatin1String(","));
    }
  }
  return shape;
}

// One text with a label naming its place; two sets are compared label by label and text by text.
struct LabelledText {
  QString where;
  QString text;
};

// The label is the path of item indexes below the menu, such as "menu N/0/3" for the fourth item
// of the first popup. Separators take an index but add no text; every item, popups included, is
// recursed into.
void CollectMenuTexts(const std::vector<MenuItem>& items, const QString& where, std::vector<LabelledText>& out) {
  for (size_t i = 0; i < items.size(); ++i) {
    const QString here = where + QLatin1Char('/') + QString::number(i);
    if (!items[i].separator) out.push_back({here, items[i].text});
    CollectMenuTexts(items[i].children, here, out);
  }
}

// Every text of a set, labelled by where it is; two sets of the same shape give the
// same labels in the same order.
std::vector<LabelledText> AllTexts(const ResourceSet& set) {
  // The order is the string table, then each dialog's caption and controls, then the two menus; it
  // depends on StringIds, DialogIds and ControlKeys keeping the same order in sets of the same
  // shape, which everySetMatchesBuiltIn checks before it compares texts.
  std::vector<LabelledText> texts;
  for (int id : set.StringIds()) texts.push_back({QStringLiteral("string %1").arg(id), set.String(id)});
  for (int id : set.DialogIds()) {
    texts.push_back({QStringLiteral("dialog %1 caption").arg(id), set.DialogCaption(id)});
    for (const QString& key : set.ControlKeys(id)) {
      texts.push_back({QStringLiteral("dialog %1 control %2").arg(id).arg(key), set.ControlText(id, key)});
    }
  }
  for (int menu : {ResourceSet::kMenuBar, ResourceSet::kContextMenus}) {
    CollectMenuTexts(set.Menu(menu), QStringLiteral("menu %1").arg(menu), texts);
  }
  return texts;
}

// Used to find untranslated Chinese text in the English set.
bool HasHanCharacters(const QString& text) {
  for (QChar c : text) {
    if (c.script() == QChar::Script_Han) return true;
  }
  return false;
}

}  // namespace

// Each private slot is a test function; a slot with a _data partner runs once per row that the
// partner adds.
class ResourceSetTest : public QObject {
  Q_OBJECT

 private slots:
  void builtInSetIsComplete();
  void builtInTextsAreTheQuotedOnes_data();
  void builtInTextsAreTheQuotedOnes();
  void builtInMenusHaveTheirLayout();
  void everySetMatchesBuiltIn_data();
  void everySetMatchesBuiltIn();
  void acceleratorsAreUniqueInEachPopup_data();
  void acceleratorsAreUniqueInEachPopup();
  void imagesLoad_data();
  void imagesLoad();
  void pagesAreLocalAndScriptFree_data();
  void pagesAreLocalAndScriptFree();
  void unusableFilesAreRefused_data();
  void unusableFilesAreRefused();

 private:
  // A member, so the files that unusableFilesAreRefused_data writes last through all of that
  // test's rows and go with the test object.
  QTemporaryDir temp_;
};

void ResourceSetTest::builtInSetIsComplete() {
  const ResourceSet set = ResourceSet::BuiltIn();
  QCOMPARE(set.Name(), QStringLiteral("builtin"));
  QCOMPARE(set.BaseUrl(), QStringLiteral("qrc:/res/builtin"));

  // The whole ID list in ascending order, as StringIds must return it: adding a string to the set
  // means adding its ID here in its place.
  const std::vector<int> expectedStrings = {
      101, 10000, 10001, 10002, 10005, 10006, 10009, 10010, 10011, 10012, 10013, 10014, 10015, 10016, 10017, 10018,
      10019, 10020, 10021, 10022, 10023, 10024, 10025, 10026, 10027, 10028, 10029, 10030, 10031, 10033, 10035, 10036,
      10037, 10038, 10039, 10040, 10041, 10042, 10043, 10044, 10045, 10046, 10047, 10048, 10049, 10050, 10051, 10052,
      10053, 10054, 10055, 10056, 10057, 10058, 10059, 10061, 10062, 10063, 10064, 10065, 10066, 10067, 10068, 10069,
      10070, 10071, 10072, 10073, 10074,
      // The framework's own texts and the texts this system adds; the file tool's
      // questions (replace an existing target, stop a running job).
      10075, 10121, 61440, 61441, 61712, 61714, 61716, 61800, 61801, 61802, 61803, 61810, 61811, 61820, 61822, 61823,
      61824, 61825, 61826, 61827, 61828, 61829, 61830, 61831, 61832, 61833, 61834, 61835, 61836, 61837, 61838, 61839,
      61840, 61841, 61842, 61850, 61851, 61852, 61853, 61854, 61855, 61856, 61857, 61858, 61859, 61860, 61861, 61862,
      61870, 61871, 61872, 61873, 61874, 61875, 61876, 61880, 61881, 61882, 61890, 61891, 61892, 61900, 61901, 61902,
      61903, 62000,
      // Names for screen readers, the search's note on going once around, the stop
      // question as the program ends.
      62200, 62201, 62202, 62203, 62204, 62205, 62206, 62207, 62208, 62209, 62210, 62211, 62212, 62213, 62302, 62303,
      62304, 62305, 62306,
      // The exchange's field names, its question, the import report.
      62400, 62401, 62402, 62403, 62404, 62405, 62406, 62410, 62411, 62412, 62413, 62414, 62415, 62416, 62417, 62418,
      62420, 62421, 62422, 62423, 62424, 62425, 62426, 62427, 62428, 62429, 62430, 62431, 62432, 62433, 62440, 62441,
      62442, 62443, 62444, 62445,
      // The database formats: the one message of the second, the format named, the upgrade offer.
      62500, 62501, 62502, 62503, 62504, 62505, 62506, 62507, 62508,
      // The browser host's items, questions and messages.
      62600, 62601, 62603, 62604, 62605, 62606, 62607, 62608, 62609, 62610, 62611, 62612, 62613, 62614, 62615, 62616,
      62617, 62618, 62619, 62620, 62621, 62622, 62623, 62624, 62625, 62626, 62627, 62628, 62629,
      // Extra fields and one-time codes: the field names, why a code's setup is refused.
      62800, 62801, 62802, 62810, 62811, 62812, 62813, 62814, 62815, 62816, 62817,
      // The window's code and fields: seconds left, refusals, names for screen readers.
      62860, 62861, 62870, 62871, 62872, 62873, 62874, 62875,
      // The merge: its messages and report, the conflict-copy offer, the trash.
      62952, 62953, 62954, 62955, 62956, 62957, 62958, 62959, 62960, 62961, 62962, 62963, 62964, 62965, 62966, 62967,
      62968, 62969, 62970, 62971, 62972, 62975, 62976, 62977, 62978, 62979, 62980, 62981, 62982, 62983};
  const std::vector<int> strings = set.StringIds();
  // A missing, extra or reordered ID fails here, before any text is checked.
  QCOMPARE(QList<int>(strings.begin(), strings.end()), QList<int>(expectedStrings.begin(), expectedStrings.end()));
  // The ID is the failure message, so an empty string is named.
  for (int id : expectedStrings) QVERIFY2(!set.String(id).isEmpty(), qPrintable(QString::number(id)));

  const std::vector<int> expectedDialogs = {100, 102, 129, 130, 131, 132, 133, 134, 135,
                                            136, 137, 138, 139, 140, 141, 142, 143, 144};
  const std::vector<int> dialogs = set.DialogIds();
  QCOMPARE(QList<int>(dialogs.begin(), dialogs.end()), QList<int>(expectedDialogs.begin(), expectedDialogs.end()));
  for (int id : expectedDialogs) {
    // The search bar (144) is a child window without a caption.
    QCOMPARE(set.DialogCaption(id).isEmpty(), id == 144);
    // Every dialog, the captionless search bar included, has at least one control.
    QVERIFY(!set.ControlKeys(id).isEmpty());
  }
}

void ResourceSetTest::builtInTextsAreTheQuotedOnes_data() {
  QTest::addColumn<int>("dialog");  // 0 for the string table
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("expected");
  QTest::newRow("title without web address") << 0 << "10033" << QStringLiteral("Quillet  2.0版本");
  QTest::newRow("help page path") << 0 << "10036" << QStringLiteral("/ciphx/link/help_sim.htm");
  QTest::newRow("panel page path") << 0 << "10059" << QStringLiteral("/ciphx/link/ad_sim.htm");
  // The text is compared as stored, so the doubled percent sign stays doubled.
  QTest::newRow("progress") << 0 << "10044" << QStringLiteral("进度：%d%%  剩余：%s  结束：%s");
  QTest::newRow("line break") << 0 << "10046" << QStringLiteral("打开文件失败\n%s");
  QTest::newRow("integer") << 0 << "61712" << QStringLiteral("请输入一个整数。");
  QTest::newRow("range") << 0 << "61714" << QStringLiteral("请输入一个在 %1 和 %2 之间的整数。");
  QTest::newRow("length") << 0 << "61716" << QStringLiteral("请输入不多于 %1 个的字符。");
  QTest::newRow("about caption") << 100 << "caption" << QStringLiteral("关于 “Quillet”");
  QTest::newRow("keyboard caption") << 137 << "caption" << QStringLiteral("Quillet键盘");
  QTest::newRow("four-line key") << 137 << "1135" << QStringLiteral("重\n置\n顺\n序");
  // Not the other system's name: logging in, as the other two sets say.
  QTest::newRow("start-up option") << 140 << "1100" << QStringLiteral("登录系统后，马上启动本软件");
  QTest::newRow("static label") << 143 << "static:1"
                                << QStringLiteral("编辑历史：删除了的帐户资料和修改前的帐户资料；退出软件时自动清空。");
}

void ResourceSetTest::builtInTextsAreTheQuotedOnes() {
  QFETCH(int, dialog);
  QFETCH(QString, key);
  QFETCH(QString, expected);
  const ResourceSet set = ResourceSet::BuiltIn();
  // Row dialog 0 reads the string table with the key as a number; "caption" reads the dialog's
  // caption; any other key, such as "1135" or "static:1", is a control key.
  const QString actual = dialog == 0                       ? set.String(key.toInt())
                         : key == QLatin1String("caption") ? set.DialogCaption(dialog)
                                                           : set.ControlText(dialog, key);
  QCOMPARE(actual, expected);
}

void ResourceSetTest::builtInMenusHaveTheirLayout() {
  const ResourceSet set = ResourceSet::BuiltIn();
  const std::vector<MenuItem> bar = set.Menu(ResourceSet::kMenuBar);
  // Four popups come first, then nine plain commands.
  QCOMPARE(bar.size(), size_t(13));

  // Start-up greys bar positions 2, 7, 8 and 9 and removes popup 0's items at positions
  // 4, 4 and 6 (each counted after the previous removal).
  QCOMPARE(bar[2].text, QStringLiteral("编辑"));
  QCOMPARE(bar[7].text, QStringLiteral("关闭"));
  QCOMPARE(bar[8].text, QStringLiteral("上移"));
  QCOMPARE(bar[9].text, QStringLiteral("下移"));
  QList<int> general = Commands(bar[0].children);
  // Popup 0 holds thirteen items: removing at 4 drops the fifth, the next 4 drops what was the
  // sixth, and 6 then drops what was the ninth, leaving the ten below.
  for (int position : {4, 4, 6}) general.removeAt(position);
  QCOMPARE(general, (QList<int>{32784, 32809, -1, 32821, -1, 32820, -1, 57670, 32805, 57664}));

  QCOMPARE(Commands(bar[1].children), (QList<int>{57601, 57602, 61870, -1, 32777, 62950, -1, 32774}));
  // The copy and open items carry the numbers of the panel's buttons they press.
  const QList<int> edit = {62300, 62301, -1,   32778, 32779, -1,    32802, 32797, -1,    32795, 32796, -1,   1017,
                           1020,  1026,  1028, 62850, -1,    32792, 32793, -1,    32846, -1,    32801, 32803};
  QCOMPARE(Commands(bar[2].children), edit);
  QCOMPARE(Commands(bar[3].children), (QList<int>{32812, -1,    32844, -1, 32782, 32783, -1, 32772, -1,    32810, -1,
                                                  61871, 61872, 61873, -1, 62600, 62601, -1, 32842, 32839, 32841}));
  for (int i = 0; i < 4; ++i) QVERIFY(bar[i].IsPopup());
  // The nine items after the four popups; the one at position 4 has command 0 and must be greyed.
  QCOMPARE(Commands(std::vector<MenuItem>(bar.begin() + 4, bar.end())),
           (QList<int>{0, 32784, 57601, 57602, 32795, 32796, 32799, 32817, 57665}));
  QVERIFY(bar[4].grayed);

  const std::vector<MenuItem> context = set.Menu(ResourceSet::kContextMenus);
  QCOMPARE(context.size(), size_t(4));
  QCOMPARE(Commands(context[0].children), (QList<int>{32809, -1, 32777, 32774, -1, 32812, 32782, 32783, 32772}));
  QCOMPARE(Commands(context[1].children), edit);
  QCOMPARE(Commands(context[2].children), (QList<int>{57601, 32777, -1, 57670}));
  QCOMPARE(Commands(context[3].children), (QList<int>{32837, 32825, -1, 32828, 32830, 32832, -1, 32834, 32836}));
  // A number that names neither menu yields an empty list rather than a failure.
  QVERIFY(set.Menu(131).empty());
}

void ResourceSetTest::everySetMatchesBuiltIn_data() {
  QTest::addColumn<QString>("setName");
  for (const QString& name : kSetNames) QTest::newRow(qPrintable(name)) << name;
}

void ResourceSetTest::everySetMatchesBuiltIn() {
  QFETCH(QString, setName);
  const std::optional<ResourceSet> loaded = ResourceSet::LoadFromFile(RccPath(setName), setName);
  QVERIFY(loaded);
  const ResourceSet& set = *loaded;
  const ResourceSet builtIn = ResourceSet::BuiltIn();
  QCOMPARE(set.Name(), setName);
  // A loaded set's pages lie under qrc:/res/ followed by its name.
  QCOMPARE(set.BaseUrl(), QStringLiteral("qrc:/res/") + setName);

  QCOMPARE(set.StringIds(), builtIn.StringIds());
  QCOMPARE(set.DialogIds(), builtIn.DialogIds());
  for (int id : builtIn.DialogIds()) {
    QCOMPARE(set.ControlKeys(id), builtIn.ControlKeys(id));
    // Dialog sizes must match the built-in set exactly.
    QCOMPARE(set.DialogSize(id), builtIn.DialogSize(id));
    // Only whether a font face is named must match; a translation may name another face.
    QCOMPARE(set.DialogFont(id).face.isEmpty(), builtIn.DialogFont(id).face.isEmpty());
  }
  for (int menu : {ResourceSet::kMenuBar, ResourceSet::kContextMenus}) {
    QCOMPARE(Shape(set.Menu(menu)), Shape(builtIn.Menu(menu)));
  }

  const std::vector<LabelledText> texts = AllTexts(set);
  const std::vector<LabelledText> reference = AllTexts(builtIn);
  // The sizes are compared first so that the loop below cannot index past the reference.
  QCOMPARE(texts.size(), reference.size());
  // The language autonyms of the language menu are written in their own script.
  const std::set<QString> autonyms = {"简体(&S)", "繁體(&T)"};
  for (size_t i = 0; i < texts.size(); ++i) {
    const QString& where = reference[i].where;
    QCOMPARE(texts[i].where, where);
    const QString& text = texts[i].text;
    const QString& quoted = reference[i].text;
    QVERIFY2(Specifiers(text) == Specifiers(quoted), qPrintable(where + ": " + text));
    // Only the count of accelerators must match: a translation chooses its own letters.
    QVERIFY2(Accelerators(text).size() == Accelerators(quoted).size(), qPrintable(where + ": " + text));
    QVERIFY2(text.isEmpty() == quoted.isEmpty(), qPrintable(where));
    if (setName == QLatin1String("ChineseSimRes")) {
      QCOMPARE(text, quoted);  // the same texts as the built-in set
    } else if (setName == QLatin1String("EnglishRes") && !autonyms.count(text)) {
      QVERIFY2(!HasHanCharacters(text), qPrintable(where + ": " + text));
    }
  }
  if (setName != QLatin1String("ChineseSimRes")) {
    // String 10070 is a known text that every translated set must change; the English one is
    // checked at the end of unusableFilesAreRefused.
    QVERIFY(set.String(10070) != builtIn.String(10070));  // translated, not copied
  }
}

void ResourceSetTest::acceleratorsAreUniqueInEachPopup_data() {
  QTest::addColumn<QString>("setName");
  for (const QString& name : kSetNames) QTest::newRow(qPrintable(name)) << name;
  // The built-in set is a fourth row here; imagesLoad takes the same rows.
  QTest::newRow("builtin") << QStringLiteral("builtin");
}

void ResourceSetTest::acceleratorsAreUniqueInEachPopup() {
  QFETCH(QString, setName);
  const std::optional<ResourceSet> set = SetByName(setName);
  QVERIFY(set);
  for (int menu : {ResourceSet::kMenuBar, ResourceSet::kContextMenus}) {
    for (const MenuItem& popup : set->Menu(menu)) {
      QString seen;
      for (const MenuItem& item : popup.children) {
        const QString keys = Accelerators(item.text);
        // An item may have one accelerator at most.
        QVERIFY2(keys.size() <= 1, qPrintable(item.text));
        if (keys.isEmpty()) continue;
        // `seen` holds the lowercased keys of the earlier items of this popup. Only each top-level
        // popup's own items are compared with each other, not the top-level entries or the items
        // of deeper submenus.
        QVERIFY2(!seen.contains(keys), qPrintable(popup.text + ": " + item.text));
        seen += keys;
      }
    }
  }
}

void ResourceSetTest::imagesLoad_data() { acceleratorsAreUniqueInEachPopup_data(); }

void ResourceSetTest::imagesLoad() {
  QFETCH(QString, setName);
  const std::optional<ResourceSet> set = SetByName(setName);
  QVERIFY(set);
  QList<QImage> images;
  // Every tree image from kClosedBook to kTick inclusive; the test takes -1 and 4 as lying outside
  // that range.
  for (int index = ResourceSet::kClosedBook; index <= ResourceSet::kTick; ++index) {
    const QImage image = set->TreeImage(index).toImage();
    QCOMPARE(image.size(), QSize(16, 16));
    QVERIFY(image.hasAlphaChannel());
    // QImage equality compares pixels, so two equal pictures under different indexes fail.
    QVERIFY2(!images.contains(image), "every tree image is a picture of its own");
    images.append(image);
  }
  QVERIFY(set->TreeImage(-1).isNull());
  QVERIFY(set->TreeImage(4).isNull());

  const QIcon icon = set->AppIcon();
  QVERIFY(!icon.isNull());
  // Exactly these four sizes, in this order.
  QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)}));
  QCOMPARE(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
}

void ResourceSetTest::pagesAreLocalAndScriptFree_data() {
  QTest::addColumn<QString>("setName");
  QTest::addColumn<QString>("page");
  QStringList sets = kSetNames;
  sets << QStringLiteral("builtin");
  for (const QString& name : sets) {
    for (const QString& page : kPages) {
      QTest::newRow(qPrintable(name + "/" + page)) << name << page;
    }
  }
}

void ResourceSetTest::pagesAreLocalAndScriptFree() {
  QFETCH(QString, setName);
  QFETCH(QString, page);
  const std::optional<ResourceSet> set = SetByName(setName);
  QVERIFY(set);

  // The page is reached through the base URL the web panel navigates to.
  const QUrl url(set->BaseUrl() + QLatin1Char('/') + page);
  QCOMPARE(url.scheme(), QStringLiteral("qrc"));
  QFile file(QLatin1Char(':') + url.path());
  QCOMPARE(file.fileName(), set->FilePath(page));
  QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
  const QByteArray bytes = file.readAll();

  // The decoder keeps its state, so hasError reports an invalid sequence anywhere in the page.
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString html = utf8(bytes);
  QVERIFY2(!utf8.hasError(), "pages are UTF-8");
  QVERIFY(html.contains(QLatin1String("charset=utf-8"), Qt::CaseInsensitive));

  QVERIFY(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive));
  QVERIFY(!html.contains(QLatin1String("javascript:"), Qt::CaseInsensitive));
  // Matches event-handler attributes such as " onclick=" after whitespace; the matched text is the
  // failure message.
  static const QRegularExpression handler(QStringLiteral(R"(\son[a-z]+\s*=)"),
                                          QRegularExpression::CaseInsensitiveOption);
  QVERIFY2(!handler.match(html).hasMatch(), qPrintable(handler.match(html).captured()));

  // No vendor host is written into a page: links name a path on the vendor's site.
  static const QRegularExpression href(QStringLiteral(R"re(href\s*=\s*"([^"]*)")re"));
  int links = 0;
  // links grows after each checked match; the first target outside the vendor path fails the test,
  // and a page with no links at all fails below.
  for (auto it = href.globalMatch(html); it.hasNext(); ++links) {
    const QString target = it.next().captured(1);
    QVERIFY2(target.startsWith(QLatin1String("vendor:/ciphx/link/")), qPrintable(target));
  }
  QVERIFY(links > 0);
  // No absolute web address anywhere in the page, in link targets or elsewhere.
  QVERIFY(!html.contains(QLatin1String("http:"), Qt::CaseInsensitive));
  QVERIFY(!html.contains(QLatin1String("https:"), Qt::CaseInsensitive));

  // Only the local default page marks itself for the web panel.
  QCOMPARE(html.contains(QLatin1String("myType=\"default\"")), page == QLatin1String("DEFAULT.htm"));
}

void ResourceSetTest::unusableFilesAreRefused_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("setName");

  QVERIFY(temp_.isValid());
  // Named like the real English file, so only its content, bytes that do not form a resource file,
  // makes it unusable.
  const QString garbage = temp_.filePath(QStringLiteral("EnglishRes.rcc"));
  QFile file(garbage);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("qres but not really a resource file").repeated(8));
  file.close();
  // A byte-for-byte copy of the real English set at another path, for the row that tries a name
  // already served by another file.
  const QString copy = temp_.filePath(QStringLiteral("copy/EnglishRes.rcc"));
  QVERIFY(QDir().mkpath(temp_.filePath(QStringLiteral("copy"))));
  QVERIFY(QFile::copy(RccPath(QStringLiteral("EnglishRes")), copy));

  QTest::newRow("missing file") << temp_.filePath(QStringLiteral("none.rcc")) << "EnglishRes";
  QTest::newRow("a directory") << temp_.path() << "EnglishRes";
  QTest::newRow("not a resource file") << garbage << "EnglishRes";
  // The real English file must be refused when loaded under any name but its own, "builtin"
  // included.
  QTest::newRow("holds another set") << RccPath(QStringLiteral("EnglishRes")) << "ChineseTraRes";
  QTest::newRow("unknown set name") << RccPath(QStringLiteral("EnglishRes")) << "builtin";
  QTest::newRow("a string missing") << FixturePath(QStringLiteral("missing_string")) << "EnglishRes";
  QTest::newRow("a menu command changed") << FixturePath(QStringLiteral("changed_command")) << "EnglishRes";
  QTest::newRow("a control key changed") << FixturePath(QStringLiteral("renamed_control")) << "EnglishRes";
  QTest::newRow("malformed JSON") << FixturePath(QStringLiteral("malformed_json")) << "EnglishRes";
  QTest::newRow("the name served by another file") << copy << "EnglishRes";
}

void ResourceSetTest::unusableFilesAreRefused() {
  QFETCH(QString, path);
  QFETCH(QString, setName);
  // A fixture is first checked to be otherwise whole: registered under /fixture it must show every
  // page and strings.json, and it is unregistered again before the load below.
  if (path.startsWith(QLatin1String(QUILLET_FIXTURE_DIR))) {
    // A fixture holds a whole set, so that its refusal is about its one fault.
    const QString root = QStringLiteral("/fixture");
    QVERIFY2(QResource::registerResource(path, root), qPrintable(path));
    QStringList files = kPages;
    files << QStringLiteral("strings.json");
    for (const QString& file : files) {
      QVERIFY2(QFile::exists(":/fixture/res/EnglishRes/" + file), qPrintable(file));
    }
    QVERIFY(QResource::unregisterResource(path, root));
  }

  // The real set is loaded before the row's file, so each refused file is tried while the English
  // name is already served, as the copy row needs.
  const std::optional<ResourceSet> english =
      ResourceSet::LoadFromFile(RccPath(QStringLiteral("EnglishRes")), QStringLiteral("EnglishRes"));
  QVERIFY(english);
  QVERIFY(!ResourceSet::LoadFromFile(path, setName));

  // The refused file left nothing behind: the real set still serves its name, texts
  // and pages, and loads again.
  const std::optional<ResourceSet> again =
      ResourceSet::LoadFromFile(RccPath(QStringLiteral("EnglishRes")), QStringLiteral("EnglishRes"));
  QVERIFY(again);
  // The English text and the help page come from the real file, so the refused file did not take
  // over the name or its pages.
  QCOMPARE(again->String(10070), QStringLiteral("File operation failed"));
  QFile page(again->FilePath(QStringLiteral("HELP.htm")));
  QVERIFY(page.open(QIODevice::ReadOnly));
  QVERIFY(page.readAll().contains("Getting started"));
  // No resource root starting with "quillet-check" may remain under ":/" after loading, whether
  // the file was refused or not.
  for (const QString& root : QDir(QStringLiteral(":/")).entryList()) {
    QVERIFY2(!root.startsWith(QLatin1String("quillet-check")), qPrintable(root));
  }
}

// Creates the application object and runs every private slot in declaration order, once per data
// row where it has rows.
QTEST_MAIN(ResourceSetTest)
#include "test_resource_set.moc"
