/*
 * Builds the import dialog on the shared exchange layout: a group holding a centred, wrapped
 * notice, then the format and file groups. For each browsed or dropped file, it sniffs the
 * contents to check the matching format button.
 */
#include "exchange/dlg_input.h"

#include <QLabel>

#include "app/file_paths.h"
#include "dialogs/dialog_template.h"
#include "exchange/import_file.h"

namespace quillet {

CDlgInput::CDlgInput(const ResourceSet& resources, FileChooser chooser, QWidget* parent)
    : ExchangeDialog(resources, kId, std::move(chooser), parent) {
  const DialogTemplate tpl(resources, kId);
  AddGroup(tpl, QStringLiteral("static:1"), 4, 48);
  auto* rule = tpl.Place(new QLabel(resources.ControlText(kId, QStringLiteral("static:2")), this), -1, 14, 15, 147, 32);
  rule->setAlignment(Qt::AlignCenter);
  rule->setWordWrap(true);
  BuildCommon(tpl, 56, QStringLiteral("static:3"), QStringLiteral("static:4"));
}

void CDlgInput::OnFileTaken(const QString& path) {
  switch (exchange::DetectImportFormat(ToFileSystem(path))) {
    case exchange::ImportFormat::kTabSeparated:
      SelectFormat(kTabFormat);
      break;
    case exchange::ImportFormat::kXml:  // KeePass XML too: the XML reader tells them apart
      // A KeePass XML choice already made is kept, since kXml may be either kind; any other
      // checked format gives way to plain XML.
      if (CheckedFormat() != kKeePassXmlFormat) SelectFormat(kXmlFormat);
      break;
    case exchange::ImportFormat::kCsv:
      SelectFormat(kCsvFormat);
      break;
    case exchange::ImportFormat::kKeePassXml:
      SelectFormat(kKeePassXmlFormat);
      break;
  }
}

}  // namespace quillet
