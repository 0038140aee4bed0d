/*
 * Registers and runs the start-up options and cipher library commands and keeps the external
 * cipher library loaded as the settings say. OnSetCipherLibrary hands LoadCipherLibrary to its
 * dialog as a callback, so the dialog can apply the choice while it runs; once the dialog is
 * accepted with a database open, that database is saved again.
 */
#include "mainwnd/option_commands.h"

#include <QFile>

#include "dialogs/dlg_set_dll.h"
#include "dialogs/dlg_set_start.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "settings/settings.h"

namespace quillet {

OptionCommands::OptionCommands(const WindowContext& context, DatabaseDocument& document, FileChooser& chooser)
    : context_(context), document_(document), chooser_(chooser) {}

void OptionCommands::Register(CommandRegistry& commands) {
  commands.Add(command::kStartupOptions, [this] { OnSetStartOptions(); });
  commands.Add(command::kCipherLibrary, [this] { OnSetCipherLibrary(); });
}

void OptionCommands::OnSetStartOptions() {
  CDlgSetStart dialog(context_.res, chooser_, &context_.window);
  dialog.exec();
}

bool OptionCommands::LoadCipherLibrary() {
  const CSettings settings;
  // A UseDll of 0 means no library is wanted: any loaded one is freed, and that counts as success.
  if (settings.GetUseDll() == 0) {
    cipherLibrary_.Free();
    return true;
  }
  const std::string path = settings.GetDllFile();
  const CipherLibrary::LoadResult result = cipherLibrary_.Load(path);
  // Each failure tells the user and returns false. For example, missing exports a and b give the
  // message with "a, b" put in place of %s.
  switch (result.status) {
    case CipherLibrary::Status::kLoaded:
      return true;
    case CipherLibrary::Status::kNotLoadable:
      context_.Tell(
          kLibraryNotLoadable,
          context_.res.String(kLibraryNotLoadable).replace(QStringLiteral("%s"), QFile::decodeName(path.c_str())));
      return false;
    case CipherLibrary::Status::kMissingExports: {
      QStringList names;
      for (const std::string& name : result.missing) names << QString::fromStdString(name);
      context_.Tell(
          kLibraryExportsMissing,
          context_.res.String(kLibraryExportsMissing).replace(QStringLiteral("%s"), names.join(QStringLiteral(", "))));
      return false;
    }
  }
  return false;
}

void OptionCommands::OnSetCipherLibrary() {
  CDlgSetDll dialog(
      context_.res, chooser_, [this] { return LoadCipherLibrary(); }, document_.IsOpen(), &context_.window);
  if (dialog.exec() == QDialog::Accepted && document_.IsOpen()) document_.Save();
}

}  // namespace quillet
