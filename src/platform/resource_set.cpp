/*
 * Parses a language set from the "strings.json" in a Qt resource folder into string, dialog and
 * menu tables, checks that the set's pages, tree images and icons exist, and serves the result
 * through ResourceSet, which shares one read-only Data per set. The built-in set is parsed once,
 * on first use, and is the reference for all others. A set from a resource file is parsed under a
 * private mapping root, compared with the built-in set ID for ID, and only then registered under
 * /res/<Set>. A mutex-guarded registry keyed by set name remembers which canonical file serves
 * each name, so loading the same file again reuses its Data.
 */
#include "resource_set.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QResource>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

// The built-in set is compiled into a static library, whose initialiser the linker
// would drop; registering it by name keeps it. Q_INIT_RESOURCE must be used outside
// any namespace.
static void RegisterBuiltInResources() { Q_INIT_RESOURCE(quillet_builtin); }

namespace quillet {

namespace {

// Reports warnings and above by default; the refusal reasons of ParseSet and LoadFromFile are info
// messages, shown only when this category's info level is enabled.
Q_LOGGING_CATEGORY(lcResources, "quillet.resources", QtWarningMsg)

constexpr std::array<const char*, 3> kSetNames = {"EnglishRes", "ChineseSimRes", "ChineseTraRes"};
// Every set must hold these pages at its root; ParseSet refuses a set that lacks any of them.
constexpr std::array<const char*, 3> kPages = {"DEFAULT.htm", "HELP.htm", "UPGRADE.htm"};
// The order gives TreeImage's indexes, so index 2 is the padlock image.
constexpr std::array<const char*, 4> kTreeImages = {"images/tree_closed_book.png", "images/tree_open_book.png",
                                                    "images/tree_padlock.png", "images/tree_tick.png"};
// One icon file per size; ParseSet requires each of them, and AppIcon adds each at its size.
constexpr std::array<int, 4> kIconSizes = {16, 32, 48, 256};

// For 48 this gives "images/app_icon_48.png", relative to the set's root.
QString IconFile(int size) { return QStringLiteral("images/app_icon_%1.png").arg(size); }

}  // namespace

// The parsed content of one set, shared read-only by every ResourceSet copy that refers to it;
// std::map keeps each table sorted by ID or key, which the ascending ID lists and SameShape rely
// on.
struct ResourceSet::Data {
  struct Dialog {
    QString caption;
    QSize size;
    TemplateFont font;
    std::map<QString, QString> controls;
  };

  QString name;
  QString root;  // resource path of the set's folder, e.g. ":/res/EnglishRes"
  std::map<int, QString> strings;
  std::map<int, Dialog> dialogs;
  std::map<int, std::vector<MenuItem>> menus;
  // Tree icons by (normal, selected) image, made on first use.
  mutable std::map<std::pair<int, int>, QIcon> treeIcons;
};

namespace {

using Data = ResourceSet::Data;

// An integer written as a JSON number, within the range of int.
std::optional<int> ToInt(const QJsonValue& value) {
  // JSON numbers arrive as doubles, so 3.0 passes as 3, while 2.5, 1e10 or the string "3" are
  // rejected.
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(d);
}

// An ID written as an object key: plain decimal digits, nothing else.
std::optional<int> KeyToInt(const QString& key) {
  bool ok = false;
  const int id = key.toInt(&ok);
  // The round trip rejects spellings that toInt accepts but that are not canonical: "0042" parses
  // as 42, but QString::number(42) is "42", so the key is refused.
  if (!ok || QString::number(id) != key) return std::nullopt;
  return id;
}

std::optional<MenuItem> ParseMenuItem(const QJsonValue& value, int depth);

// Depth counts popup levels: a menu starts at 0 and each "items" adds one, so a list deeper than
// level 4 is refused. One bad item also fails the whole list.
std::optional<std::vector<MenuItem>> ParseMenuItems(const QJsonValue& value, int depth) {
  if (!value.isArray() || depth > 4) return std::nullopt;
  std::vector<MenuItem> items;
  for (const QJsonValue& v : value.toArray()) {
    std::optional<MenuItem> item = ParseMenuItem(v, depth);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
  return items;
}

// A separator object returns at once and ignores its other fields. Every other item needs a string
// "text"; "id" (a non-negative integer, else 0), "grayed" (a bool) and "items" are optional.
std::optional<MenuItem> ParseMenuItem(const QJsonValue& value, int depth) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  MenuItem item;
  if (o.value(QLatin1String("separator")).toBool()) {
    item.separator = true;
    return item;
  }
  if (!o.value(QLatin1String("text")).isString()) return std::nullopt;
  item.text = o.value(QLatin1String("text")).toString();
  if (o.contains(QLatin1String("id"))) {
    const std::optional<int> id = ToInt(o.value(QLatin1String("id")));
    if (!id || *id < 0) return std::nullopt;
    item.id = *id;
  }
  if (o.contains(QLatin1String("grayed"))) {
    if (!o.value(QLatin1String("grayed")).isBool()) return std::nullopt;
    item.grayed = o.value(QLatin1String("grayed")).toBool();
  }
  if (o.contains(QLatin1String("items"))) {
    std::optional<std::vector<MenuItem>> children = ParseMenuItems(o.value(QLatin1String("items")), depth + 1);
    if (!children || children->empty()) return std::nullopt;  // a popup holds items
    item.children = std::move(*children);
  }
  return item;
}

// A "caption" string and a "controls" object are required. "size" and "font" are optional, but
// when present they must be complete and positive, or the whole dialog is refused.
std::optional<Data::Dialog> ParseDialog(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  Data::Dialog dialog;
  if (!o.value(QLatin1String("caption")).isString()) return std::nullopt;
  dialog.caption = o.value(QLatin1String("caption")).toString();

  if (o.contains(QLatin1String("size"))) {
    // A "size" that is not an array reads as an empty array and fails the two-element check; a
    // non-integer element becomes 0 and fails the positive check.
    const QJsonArray size = o.value(QLatin1String("size")).toArray();
    if (size.size() != 2) return std::nullopt;
    const int w = ToInt(size[0]).value_or(0);
    const int h = ToInt(size[1]).value_or(0);
    if (w <= 0 || h <= 0) return std::nullopt;
    dialog.size = QSize(w, h);
  }
  if (o.contains(QLatin1String("font"))) {
    // In the same way, a "font" that is not an object has no face and is refused.
    const QJsonObject font = o.value(QLatin1String("font")).toObject();
    const std::optional<int> points = ToInt(font.value(QLatin1String("pointSize")));
    const QString face = font.value(QLatin1String("face")).toString();
    if (face.isEmpty() || !points || *points <= 0) return std::nullopt;
    dialog.font = TemplateFont{face, *points};
  }

  const QJsonValue controls = o.value(QLatin1String("controls"));
  if (!controls.isObject()) return std::nullopt;
  const QJsonObject c = controls.toObject();
  for (auto it = c.begin(); it != c.end(); ++it) {
    // Keys are not checked for the decimal or "static:N" form here; only an empty key or a
    // non-string text is refused.
    if (!it.value().isString() || it.key().isEmpty()) return std::nullopt;
    dialog.controls.emplace(it.key(), it.value().toString());
  }
  return dialog;
}

// Reads "<root>/strings.json" and checks that the pages and images are there.
std::shared_ptr<Data> ParseSet(const QString& root, const QString& name) {
  // Each refusal logs its reason at info level and yields a null pointer, so a fault anywhere
  // makes the whole set unusable rather than partly loaded.
  auto fail = [&](const char* why) {
    qCInfo(lcResources) << "resource set" << name << "at" << root << "refused:" << why;
    return std::shared_ptr<Data>();
  };

  QFile file(root + QLatin1String("/strings.json"));
  if (!file.open(QIODevice::ReadOnly)) return fail("no strings.json");
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return fail("malformed JSON");
  const QJsonObject top = doc.object();

  auto data = std::make_shared<Data>();
  data->name = name;
  data->root = root;

  // All three sections must be present as objects, even when empty, and their entries are read in
  // full before any file is checked.
  const QJsonValue strings = top.value(QLatin1String("strings"));
  if (!strings.isObject()) return fail("no strings section");
  const QJsonObject s = strings.toObject();
  for (auto it = s.begin(); it != s.end(); ++it) {
    const std::optional<int> id = KeyToInt(it.key());
    if (!id || !it.value().isString()) return fail("bad string entry");
    data->strings.emplace(*id, it.value().toString());
  }

  const QJsonValue dialogs = top.value(QLatin1String("dialogs"));
  if (!dialogs.isObject()) return fail("no dialogs section");
  const QJsonObject d = dialogs.toObject();
  for (auto it = d.begin(); it != d.end(); ++it) {
    const std::optional<int> id = KeyToInt(it.key());
    std::optional<Data::Dialog> dialog = ParseDialog(it.value());
    if (!id || !dialog) return fail("bad dialog entry");
    data->dialogs.emplace(*id, std::move(*dialog));
  }

  const QJsonValue menus = top.value(QLatin1String("menus"));
  if (!menus.isObject()) return fail("no menus section");
  const QJsonObject m = menus.toObject();
  for (auto it = m.begin(); it != m.end(); ++it) {
    const std::optional<int> id = KeyToInt(it.key());
    std::optional<std::vector<MenuItem>> items = ParseMenuItems(it.value(), 0);
    if (!id || !items) return fail("bad menu entry");
    data->menus.emplace(*id, std::move(*items));
  }

  // Only existence is checked; the content of the pages, images and icons is not read here.
  for (const char* page : kPages) {
    if (!QFile::exists(root + QLatin1Char('/') + QLatin1String(page))) return fail("page missing");
  }
  for (const char* image : kTreeImages) {
    if (!QFile::exists(root + QLatin1Char('/') + QLatin1String(image))) return fail("image missing");
  }
  for (int size : kIconSizes) {
    if (!QFile::exists(root + QLatin1Char('/') + IconFile(size))) return fail("icon missing");
  }
  return data;
}

// Texts are not compared, since a translation changes them; only IDs, separator and grayed flags
// and the popup structure must match, recursively.
bool SameMenuShape(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].separator != b[i].separator || a[i].grayed != b[i].grayed ||
        !SameMenuShape(a[i].children, b[i].children)) {
      return false;
    }
  }
  return true;
}

// Whether `set` has exactly the IDs of `reference`: string IDs, dialogs with their
// control keys, and menus with the same commands, separators and popups in the same order.
bool SameShape(const Data& set, const Data& reference) {
  // Both maps are sorted by key, so equal sizes plus pairwise equal keys mean the two key sets are
  // the same.
  auto sameKeys = [](const auto& x, const auto& y) {
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) { return p.first == q.first; });
  };
  if (!sameKeys(set.strings, reference.strings) || !sameKeys(set.dialogs, reference.dialogs) ||
      !sameKeys(set.menus, reference.menus)) {
    return false;
  }
  for (const auto& [id, dialog] : reference.dialogs) {
    // at() cannot throw here, because the dialog and menu key sets were just found equal.
    if (!sameKeys(set.dialogs.at(id).controls, dialog.controls)) return false;
  }
  for (const auto& [id, items] : reference.menus) {
    if (!SameMenuShape(set.menus.at(id), items)) return false;
  }
  return true;
}

// A function-local static, so parsing runs once, on the first call. If the built-in set fails to
// parse, an empty set with the built-in name and root is kept instead, and every lookup then
// returns its empty value.
const std::shared_ptr<const Data>& BuiltInData() {
  static const std::shared_ptr<const Data> data = [] {
    RegisterBuiltInResources();
    std::shared_ptr<Data> parsed = ParseSet(QStringLiteral(":/res/builtin"), QStringLiteral("builtin"));
    if (!parsed) {
      // Cannot happen with a correct build; the resource test guards it.
      qCWarning(lcResources) << "the built-in resource set is unusable";
      parsed = std::make_shared<Data>();
      parsed->name = QStringLiteral("builtin");
      parsed->root = QStringLiteral(":/res/builtin");
    }
    return std::shared_ptr<const Data>(std::move(parsed));
  }();
  return data;
}

struct Registration {
  QString rccPath;  // canonical
  std::shared_ptr<const Data> data;
};

// Guards g_registry and the check counter in LoadFromFile.
QMutex g_registryMutex;
QHash<QString, Registration> g_registry;  // by set name

}  // namespace

// The canonical path identifies the file, so two paths to one file count as the same file in the
// registry check.
std::optional<ResourceSet> ResourceSet::LoadFromFile(const QString& rccPath, const QString& setName) {
  if (std::none_of(kSetNames.begin(), kSetNames.end(),
                   [&](const char* known) { return setName == QLatin1String(known); })) {
    return std::nullopt;
  }
  const QFileInfo info(rccPath);
  if (!info.isFile()) return std::nullopt;
  const QString path = info.canonicalFilePath();
  const Data& builtIn = *BuiltInData();  // registered first, so no file can shadow it

  QMutexLocker lock(&g_registryMutex);
  const auto registered = g_registry.constFind(setName);
  // When the same file is asked for again, the Data already parsed is returned without touching
  // the resource system.
  if (registered != g_registry.constEnd() && registered->rccPath == path) {
    return ResourceSet(registered->data);
  }

  // Check the file under a private root first, so that what is judged is this file's
  // content and not a set that another file already serves under /res/<Set>.
  static int checks = 0;
  // Each check gets a new root, for example "/quillet-check-1" on the first call, so checking
  // EnglishRes reads ":/quillet-check-1/res/EnglishRes".
  const QString checkRoot = QStringLiteral("/quillet-check-%1").arg(++checks);
  if (!QResource::registerResource(path, checkRoot)) return std::nullopt;
  std::shared_ptr<Data> data = ParseSet(QLatin1Char(':') + checkRoot + QStringLiteral("/res/") + setName, setName);
  // The file is unregistered before anything is judged, so a refused file leaves nothing
  // registered.
  QResource::unregisterResource(path, checkRoot);
  if (!data) return std::nullopt;
  if (!SameShape(*data, builtIn)) {
    qCInfo(lcResources) << "resource set" << setName << "refused: its IDs differ from the built-in set";
    return std::nullopt;
  }

  // A name already served by a different file is refused only here, after that file's content has
  // been checked.
  if (registered != g_registry.constEnd()) return std::nullopt;  // another file serves the name
  if (!QResource::registerResource(path)) return std::nullopt;
  // The set is now mapped at the default root, so root moves from the check root to
  // ":/res/<setName>".
  data->root = QStringLiteral(":/res/") + setName;
  std::shared_ptr<const Data> shared = std::move(data);
  g_registry.insert(setName, Registration{path, shared});
  qCInfo(lcResources) << "resource set" << setName << "loaded from" << path;
  return ResourceSet(std::move(shared));
}

ResourceSet ResourceSet::BuiltIn() { return ResourceSet(BuiltInData()); }

QString ResourceSet::Name() const { return data_->name; }

// An unknown ID gives a null QString, which reads as empty.
QString ResourceSet::String(int id) const {
  const auto it = data_->strings.find(id);
  return it == data_->strings.end() ? QString() : it->second;
}

// The IDs come out ascending because the map is ordered.
std::vector<int> ResourceSet::StringIds() const {
  std::vector<int> ids;
  for (const auto& entry : data_->strings) ids.push_back(entry.first);
  return ids;
}

std::vector<int> ResourceSet::DialogIds() const {
  std::vector<int> ids;
  for (const auto& entry : data_->dialogs) ids.push_back(entry.first);
  return ids;
}

QString ResourceSet::DialogCaption(int dialogId) const {
  const auto it = data_->dialogs.find(dialogId);
  return it == data_->dialogs.end() ? QString() : it->second.caption;
}

QString ResourceSet::ControlText(int dialogId, const QString& controlKey) const {
  const auto it = data_->dialogs.find(dialogId);
  if (it == data_->dialogs.end()) return QString();
  const auto control = it->second.controls.find(controlKey);
  return control == it->second.controls.end() ? QString() : control->second;
}

// Only decimal keys can be reached this way: 1017 looks up "1017" and never a "static:N" key.
QString ResourceSet::ControlText(int dialogId, int controlId) const {
  return ControlText(dialogId, QString::number(controlId));
}

// Keys come in QString order, not numeric order: "1017" comes before "999", and "static:10" before
// "static:2".
QStringList ResourceSet::ControlKeys(int dialogId) const {
  QStringList keys;
  const auto it = data_->dialogs.find(dialogId);
  if (it != data_->dialogs.end()) {
    for (const auto& entry : it->second.controls) keys.append(entry.first);
  }
  return keys;
}

// A dialog without "size" keeps the default QSize, which is invalid; an unknown ID gives the same.
QSize ResourceSet::DialogSize(int dialogId) const {
  const auto it = data_->dialogs.find(dialogId);
  return it == data_->dialogs.end() ? QSize() : it->second.size;
}

TemplateFont ResourceSet::DialogFont(int dialogId) const {
  const auto it = data_->dialogs.find(dialogId);
  return it == data_->dialogs.end() ? TemplateFont{} : it->second.font;
}

// Returns a copy of the menu tree; an unknown ID gives an empty list.
std::vector<MenuItem> ResourceSet::Menu(int menuId) const {
  const auto it = data_->menus.find(menuId);
  return it == data_->menus.end() ? std::vector<MenuItem>() : it->second;
}

QIcon ResourceSet::AppIcon() const {
  QIcon icon;
  for (int size : kIconSizes) icon.addFile(FilePath(IconFile(size)), QSize(size, size));
  return icon;
}

QPixmap ResourceSet::TreeImage(int index) const {
  // The bounds follow kTreeImages, and the file is loaded again on each call.
  if (index < 0 || index >= static_cast<int>(kTreeImages.size())) return QPixmap();
  return QPixmap(FilePath(QLatin1String(kTreeImages[index])));
}

QIcon ResourceSet::TreeIcon(int normal, int selected) const {
  // try_emplace inserts an empty icon only for a new pair, and made is true only then, so the
  // pixmaps are added once and later calls return the cached icon. The cache lives in the shared
  // Data, so all copies of one set share it.
  auto [it, made] = data_->treeIcons.try_emplace({normal, selected});
  if (made) {
    it->second.addPixmap(TreeImage(normal), QIcon::Normal);
    it->second.addPixmap(TreeImage(selected), QIcon::Selected);
  }
  return it->second;
}

// Prefixing the root with "qrc" turns ":/res/EnglishRes" into "qrc:/res/EnglishRes".
QString ResourceSet::BaseUrl() const { return QStringLiteral("qrc") + data_->root; }

// Joins with "/": "HELP.htm" under ":/res/builtin" gives ":/res/builtin/HELP.htm".
QString ResourceSet::FilePath(const QString& name) const { return data_->root + QLatin1Char('/') + name; }

}  // namespace quillet
