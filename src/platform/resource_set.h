// The language resource set of the user interface: string table, dialog captions and
// control texts, menus, the three local web pages, the application icon and the tree
// images. One set is active for the whole run: the one of the chosen language, loaded
// from "<Set>.rcc" (beside the executable in the build tree, in share/quillet when
// installed), or the Simplified Chinese set compiled into the executable when that
// file is missing or unusable. With QT_LOGGING_RULES="quillet.resources.info=true"
// the loader says which file it took or why it refused one. A set is always complete;
// nothing falls back to the built-in set text by text.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace quillet {

// One entry of a menu. A popup has children; a separator carries nothing else.
struct MenuItem {
  int id = 0;    // command number; 0 for popups, separators and inert items
  QString text;  // with its "&" accelerator marker
  bool separator = false;
  bool grayed = false;  // shown disabled from the start (the menu bar's "<")
  std::vector<MenuItem> children;

  bool IsPopup() const { return !children.empty(); }
};

// The font a dialog template names; an empty face when the template names none.
struct TemplateFont {
  QString face;
  int pointSize = 0;
};

class ResourceSet {
 public:
  // Menu resources.
  static constexpr int kMenuBar = 130;
  static constexpr int kContextMenus = 135;  // popups MAIN, 编辑, NEW, RICHEDIT in this order
  // Indexes of TreeImage.
  enum TreeImageIndex { kClosedBook = 0, kOpenBook = 1, kPadlock = 2, kTick = 3 };

  // Loads the set `setName` (EnglishRes, ChineseSimRes or ChineseTraRes) from the
  // resource file `rccPath` and registers the file, so that the set's files are found
  // under /res/<setName>/. Nothing, and nothing registered, when the file is missing,
  // is not a resource file, does not hold that set, or holds a set that is malformed or
  // whose IDs, pages or images differ from the built-in set's. A file that loads stays
  // registered for the rest of the process; the first file loaded for a set name serves
  // that name, so loading the same name again from another file fails.
  static std::optional<ResourceSet> LoadFromFile(const QString& rccPath, const QString& setName);

  // The Simplified Chinese set compiled into the executable (root /res/builtin).
  static ResourceSet BuiltIn();

  // "EnglishRes", "ChineseSimRes", "ChineseTraRes", or "builtin".
  QString Name() const;

  // Text of a string-table entry; empty when the set has no such entry.
  QString String(int id) const;
  std::vector<int> StringIds() const;  // ascending

  // Dialog templates. Control keys are control IDs in decimal ("1017") or, for controls
  // without an ID, "static:N" numbered in the order the template lists them.
  std::vector<int> DialogIds() const;  // ascending
  QString DialogCaption(int dialogId) const;
  QString ControlText(int dialogId, const QString& controlKey) const;
  QString ControlText(int dialogId, int controlId) const;
  QStringList ControlKeys(int dialogId) const;  // sorted
  QSize DialogSize(int dialogId) const;         // dialog units; invalid when not given
  TemplateFont DialogFont(int dialogId) const;

  // Menu 130 (the menu bar: popups, then the bar items) or 135 (the context popups);
  // empty for any other ID.
  std::vector<MenuItem> Menu(int menuId) const;

  QIcon AppIcon() const;               // icon 128, at 16, 32, 48 and 256 pixels
  QPixmap TreeImage(int index) const;  // 16 x 16; null for an index outside 0 … 3
  // The icon of a tree item: image `normal`, and image `selected` while the item is
  // selected. Made once per set and pair, so that every item of a large tree shares it.
  QIcon TreeIcon(int normal, int selected) const;

  // Base of the set's pages for the web panel, e.g. "qrc:/res/EnglishRes"; append
  // "/DEFAULT.htm", "/HELP.htm" or "/UPGRADE.htm".
  QString BaseUrl() const;
  // Resource path of a file of the set for QFile, e.g. ":/res/EnglishRes/HELP.htm".
  QString FilePath(const QString& name) const;

  struct Data;

 private:
  explicit ResourceSet(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};

}  // namespace quillet
