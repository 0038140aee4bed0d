#pragma once
// The search bar (dialog 144): a child window of the main window that lies in the
// top web panel's place while it is shown. It reads the search text and hands it,
// with the search mode of the button pressed, to its owner, which searches the lists
// and selects what it finds; its "隐藏" button asks the owner to hide it.

#include <QFrame>

#include <functional>

#include "app/string_ids.h"
#include "database/password_database.h"
#include "resource_set.h"

class QLineEdit;

namespace quillet {

class UiServices;

class CDlgSearch : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kId = 144;

  enum ControlId : int {
    kText = 1118,
    kClear = 1115,
    kFromStart = 1119,
    kPrevious = 1121,
    kNext = 1120,
    kHide = 1117,
  };

  // "请输入查找内容！": a search button pressed with an empty search text.
  static constexpr int kNoSearchText = string_id::kNoSearchText;

  using Search = std::function<void(const QString& text, SearchMode mode)>;
  CDlgSearch(const ResourceSet& resources, UiServices& ui, Search search, std::function<void()> hide, QWidget* parent);

  QLineEdit* SearchText() const { return text_; }
  // A short note under the search text for a few seconds, which screen readers read
  // as the text's description until the next note; empty: none.
  void ShowNote(const QString& note);

 private:
  void OnSearch(SearchMode mode);

  const ResourceSet& res_;
  UiServices& ui_;
  Search search_;
  QLineEdit* text_ = nullptr;
};

}  // namespace quillet
