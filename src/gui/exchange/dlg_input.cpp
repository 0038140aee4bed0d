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
  BuildCommon(tpl, 56, QStringLiteral("static:3"), 85, QStringLiteral("static:4"));
}

void CDlgInput::OnFileTaken(const QString& path) {
  const exchange::ImportFormat format = exchange::DetectImportFormat(ToFileSystem(path));
  if (format != exchange::ImportFormat::kCsv)
    SelectFormat(format == exchange::ImportFormat::kXml ? kXmlFormat : kTabFormat);
}

}  // namespace quillet
