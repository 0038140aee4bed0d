#pragma once
// The file dialog as the window's tools ask for it: the folder it starts in is
// remembered from one choice to the next, and the database commands propose a
// remembered file name. Handed to whatever has a "浏览" button.

#include <QString>

#include "resource_set.h"

class QWidget;

namespace quillet {

class UiServices;

class FileChooser {
 public:
  // The filters the dialogs offer, by their texts in the string table.
  enum class Filter : int { kDatabase = 61801, kAllFiles = 61802, kSharedLibraries = 61803 };

  // Starts in the folder of the last run's file dialogs while it is there, else in
  // the user's documents folder, proposing "password.psw". The dialog stacks on
  // `window`.
  FileChooser(const ResourceSet& resources, UiServices& ui, QWidget* window);

  // The file dialog, titled "选择文件或输入文件名", starting in the remembered folder
  // (or, without `inRememberedFolder`, in the documents folder) and proposing the
  // default file name. On OK the default file name becomes the chosen file's name,
  // and with both flags set the remembered folder becomes its folder. Empty when
  // cancelled; nothing changes then.
  QString SelectFile(bool inRememberedFolder, bool updateFolder, bool databaseFilter);
  // The same dialog with the caller's file name and filter, in its save form for a
  // file to be written; the default file name stays as it is.
  QString SelectFileWithFilter(bool inRememberedFolder, bool updateFolder, const QString& fileName = {},
                               Filter filter = Filter::kAllFiles, bool save = false);

  // A filter in the active language as FileRequest::filter takes it: the string
  // table's "Name (patterns);;..." as "Name (patterns)|patterns|...".
  QString FilterText(Filter filter) const;

  const QString& RememberedFolder() const { return rememberedFolder_; }
  const QString& DefaultFileName() const { return defaultFileName_; }
  void SetDefaultFileName(QString name) { defaultFileName_ = std::move(name); }

 private:
  const ResourceSet& res_;
  UiServices& ui_;
  QWidget* window_;
  QString rememberedFolder_;
  QString defaultFileName_;
};

// A path's folder with its final "/", and its file name after it. The whole path is
// split, however long it is.
QString DirectoryPart(const QString& path);
QString FileNamePart(const QString& path);

}  // namespace quillet
