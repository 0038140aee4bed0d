#pragma once
// The UiServices of the running application, on Qt's own dialogs and the desktop's
// URL handler.

#include <QStringList>

#include "ui_services.h"

namespace quillet {

class QtUiServices final : public UiServices {
 public:
  // Captions of the message boxes and their two buttons, in the interface language.
  QtUiServices(QString caption, QString okText, QString cancelText);

  void MessageBox(QWidget* parent, int stringId, const QString& text) override;
  int AskChoice(QWidget* parent, int stringId, const QString& text, const QStringList& buttons, int escape) override;
  bool AskOkCancel(QWidget* parent, int stringId, const QString& text,
                   DefaultButton defaultButton = DefaultButton::kOk) override;
  QString SelectFile(QWidget* parent, const FileRequest& request) override;
  void OpenUrlOrFile(const QString& target) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void StartProgram(const QString& path) override;
  void EndProcess(int code) override;

  // Whether the message of this string reports a success or a finished job (shown
  // with the information icon) rather than a problem (the warning icon).
  static bool IsInformation(int stringId);

 private:
  bool Show(QWidget* parent, const QString& text, bool withCancel, bool information = false,
            bool cancelDefault = false);

  QString caption_;
  QString okText_;
  QString cancelText_;
};

// Turns a filter of the form "Name|patterns|...|" into the name filters of a Qt file
// dialog. "*.*" means every file, with or without a dot in its name.
QStringList ToQtNameFilters(const QString& filter);

}  // namespace quillet
