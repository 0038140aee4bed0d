#pragma once
// The detail panel beside the tree: the selected account's account, password, URL and
// remark in four read-only protected edits, each with a copy button and a hide box,
// and the labels and buttons before them (the sixteen controls of dialog 102 that
// follow the tree's right edge). The panel only shows, masks, copies and opens; the
// edits are its only state. Every access to their text goes through the edits' own
// transfers (Text, SetText), which raise the own-access flag for that moment only.
// Below them the panel holds the account's one-time code and extra fields
// (detail_extras.h).

#include <QWidget>

#include "database/records.h"
#include "mainwnd/window_context.h"

namespace quillet {

class CEditPw;
class CommandRegistry;
class DetailExtras;
class DialogTemplate;

class DetailPanel : public QWidget {
  Q_OBJECT
 public:
  // Places the sixteen controls of dialog 102 on `client` where the template puts
  // them, then takes them in: the panel covers exactly their rectangle.
  DetailPanel(const WindowContext& context, const DialogTemplate& tpl, QWidget* client);

  // The commands of the copy buttons of account, password and URL and of the URL
  // button: each presses its button.
  void Register(CommandRegistry& commands);

  // Fills the four edits from `account`.
  void ShowAccount(const AccountRecord& account);
  // Empties the four edits.
  void Clear();
  bool HasText() const;
  // The edit that shows `field`, or null for the name.
  QWidget* FieldControl(RecordField field) const;
  DetailExtras& Extras() const { return *extras_; }

 private:
  // The height of the rows below the remark, in dialog units.
  static constexpr int kExtrasHeight = 76;
  void OnToggleMask(CEditPw* edit);
  void OnOpenUrl();
  void OnViewRemark();

  WindowContext context_;
  CEditPw* accountEdit_ = nullptr;
  CEditPw* passwordEdit_ = nullptr;
  CEditPw* urlEdit_ = nullptr;
  CEditPw* remarkEdit_ = nullptr;
  DetailExtras* extras_ = nullptr;
};

}  // namespace quillet
