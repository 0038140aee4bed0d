#pragma once
// What the export and import dialogs share: the format group ("TAB分隔" / "XML" /
// "KeePass XML" / "CSV"), the file group with its path edit and "浏览",
// dropped files, OK and Cancel. The path starts as the default file ("Output.txt" in
// the default folder); choosing a format keeps whatever path is there and only gives
// a default name ("Output.txt", "Output.xml", "Output.csv") the format's extension.
// A path is no secret: the edit is a plain one, which screen readers read.

#include <QDialog>

#include <functional>

#include "resource_set.h"

class QButtonGroup;
class QLineEdit;

namespace quillet {

class DialogTemplate;

class ExchangeDialog : public QDialog {
  Q_OBJECT
 public:
  enum ControlId : int {
    kTabSeparated = 1060,
    kXml = 1061,
    kPath = 1062,
    kBrowse = 1063,
    kKeePassXml = 1064,
    kCsv = 1065
  };
  // In the order of the buttons; the values are those of exchange::ExportFormat.
  enum Format : int { kTabFormat = 0, kXmlFormat = 1, kKeePassXmlFormat = 2, kCsvFormat = 3 };
  static constexpr int kFormatCount = 4;

  // Asks for a file, proposing `fileName`; empty when cancelled.
  using FileChooser = std::function<QString(const QString& fileName)>;

  // After OK: the path (as typed, not examined) and the format.
  const QString& Path() const { return path_; }
  Format ChosenFormat() const { return format_; }

  // The default names.
  static QString DefaultFileName(Format format);
  // The folder the default paths lie in: the user's documents folder, else home; with "/".
  static QString DefaultFolder();

  // Drops a file on the dialog, as a drop from the desktop does.
  void OnDropFile(const QString& path);

  // Runs on OK once the values are taken; false keeps the dialog open (the check
  // has told the user why).
  void SetAcceptCheck(std::function<bool()> check) { acceptCheck_ = std::move(check); }

  // The name of a format as its button shows it.
  static QString FormatName(const ResourceSet& resources, int dialogId, Format format);

 protected:
  // Applies the template of `dialogId` (caption, font, size).
  ExchangeDialog(const ResourceSet& resources, int dialogId, FileChooser chooser, QWidget* parent);

  // A group box across the dialog, captioned by the control text `key`.
  void AddGroup(const DialogTemplate& tpl, const QString& key, int y, int height);
  // Builds the format group (two rows of two buttons) at `formatY`, the file group
  // below it and the buttons at the bottom (dialog units); `formatKey` and `fileKey`
  // name the groups' captions.
  void BuildCommon(const DialogTemplate& tpl, int formatY, const QString& formatKey, const QString& fileKey);
  // Takes the dialog's values on OK; derived dialogs add theirs.
  virtual void TakeValues() {}
  // A file was chosen with "浏览" or dropped; its path is in the edit already.
  virtual void OnFileTaken(const QString& path) { (void)path; }
  void SelectFormat(Format format);
  Format CheckedFormat() const;

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  const ResourceSet& res_;

 private:
  void SetPath(const QString& path);
  QString CurrentPath() const;
  void TakeFile(const QString& path);
  void OnFormatClicked(Format format);
  void OnBrowse();
  void OnOk();

  FileChooser chooser_;
  std::function<bool()> acceptCheck_;
  QString path_;
  Format format_ = kTabFormat;
  QButtonGroup* formats_ = nullptr;
  QLineEdit* pathEdit_ = nullptr;
};

}  // namespace quillet
