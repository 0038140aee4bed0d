/*
 * Turns a merge report into text: MergeEventText builds one line per event from resource strings,
 * and the dialog shows a formatted count summary above a list of those lines, decisions first,
 * with a single OK button. Names come from the database's ANSI bytes flattened to one line;
 * SummaryText and ListText read back what the dialog shows.
 */
#include "dialogs/dlg_merge_report.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ansi_text.h"
#include "app/message_format.h"
#include "dialogs/report_view.h"
#include "mainwnd/merge_strings.h"

namespace quillet {
namespace {

constexpr int kOkText = 61810;

QString SideText(const ResourceSet& res, MergeSide side) {
  return res.String(side == MergeSide::kThis ? merge_text::kThisSide : merge_text::kOtherSide);
}

// Only two sides exist, so the opposite of one is the other; a deleted-but-changed line needs
// both.
MergeSide OtherSide(MergeSide side) { return side == MergeSide::kThis ? MergeSide::kOther : MergeSide::kThis; }

// Casts the count to qulonglong, the unsigned type QString::number takes.
QString Number(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

}  // namespace

QString MergeEventText(const ResourceSet& res, const MergeEvent& event) {
  const QString name = event.isCategory
                           ? FormatMessage(res.String(merge_text::kCategoryName), {OneLineFromAnsi(event.categoryName)})
                           : FormatMessage(res.String(merge_text::kAccountName),
                                           {OneLineFromAnsi(event.categoryName), OneLineFromAnsi(event.accountName)});
  // The kind's message is found by offset: a kind whose enum value is 2 reads string kFirstKind +
  // 2, so the strings follow the order of MergeEvent::Kind.
  const QString kind = res.String(merge_text::kFirstKind + static_cast<int>(event.kind));
  QString what;
  switch (event.kind) {
    case MergeEvent::Kind::kDeletedButChanged:
      // Two arguments here, the side not named by event.from first: with event.from kThis the
      // message gets the other side's text, then this side's.
      what = FormatMessage(kind, {SideText(res, OtherSide(event.from)), SideText(res, event.from)});
      break;
    case MergeEvent::Kind::kBothChanged:
      what = FormatMessage(kind, {SideText(res, event.from)});
      if (!event.olderName.empty())
        what += FormatMessage(res.String(merge_text::kOlderName), {OneLineFromAnsi(event.olderName)});
      break;
    default:
      what = FormatMessage(kind, {SideText(res, event.from)});
  }
  return FormatMessage(res.String(merge_text::kEventLine), {name, what});
}

CDlgMergeReport::CDlgMergeReport(const ResourceSet& res, const MergeReport& report, const QString& otherName,
                                 QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(res.String(merge_text::kReportCaption));
  auto* layout = new QVBoxLayout(this);
  summary_ = FormatMessage(res.String(merge_text::kReportSummary),
                           {otherName, Number(report.TakenFrom(MergeSide::kThis)),
                            Number(report.TakenFrom(MergeSide::kOther)), Number(report.Decisions())});
  // The decisions first: they are what the person may want to look at.
  QStringList decided;
  QStringList taken;
  // Each event lands in exactly one list, keeping the report's order within it; decided + taken
  // then puts all decisions above all records that were simply taken.
  for (const MergeEvent& event : report.events) (event.Decided() ? decided : taken) << MergeEventText(res, event);
  const ReportView view =
      AddReportView(*layout, summary_, decided + taken, kList, res.String(merge_text::kReportCaption));
  view.summary->setObjectName(QString::number(kSummary));
  list_ = view.list;
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(res.String(kOkText), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  resize(800, 380);
}

QString CDlgMergeReport::SummaryText() const { return summary_; }

QString CDlgMergeReport::ListText() const { return list_->toPlainText(); }

}  // namespace quillet
