#include "html_view.h"

#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "text/code_page.h"
#include "text/html_body.h"

namespace quillet {
namespace {

QString ResourcePath(const QUrl& url) { return QLatin1Char(':') + url.path(); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  // Margins are the page's business, as in a browser.
  document()->setDocumentMargin(0);
  connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::LinkActivated);
}

HtmlView::~HtmlView() = default;

void HtmlView::Navigate(const QUrl& url) {
  const quint64 navigation = ++navigation_;
  if (fetch_) fetch_->AbortAll();

  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (!fetch_) fetch_ = LoadPageFetch();
    const auto done = [this, url, navigation](const PageFetch::Result& page) {
      if (navigation != navigation_) return;
      Show(url, page.ok ? DecodePage(page.bytes, page.declaredCharset) : QString());
    };
    if (fetch_) {
      fetch_->Get(url, kMaxPageBytes, pageTimeoutMs_, done);
    } else {
      // Without the module the page cannot be had, as without a network.
      QTimer::singleShot(0, this, [done] { done({}); });
    }
    return;
  }

  QString html;
  if (scheme == QLatin1String("qrc")) {
    QFile file(ResourcePath(url));
    if (file.open(QIODevice::ReadOnly)) html = DecodePage(file.readAll());
  }
  // Like a browser, the view completes later, from the event loop.
  QTimer::singleShot(0, this, [this, url, html, navigation] {
    if (navigation == navigation_) Show(url, html);
  });
}

void HtmlView::NavigateEdited(const QUrl& url, const std::function<QString(QString)>& edit) {
  const quint64 navigation = ++navigation_;
  if (fetch_) fetch_->AbortAll();
  QString html;
  QFile file(ResourcePath(url));
  if (file.open(QIODevice::ReadOnly)) html = DecodePage(file.readAll());
  html = edit(std::move(html));
  QTimer::singleShot(0, this, [this, url, html, navigation] {
    if (navigation == navigation_) Show(url, html);
  });
}

void HtmlView::Show(const QUrl& url, const QString& html) {
  url_ = url;
  bodyAttributes_ = ParseBodyAttributes(html);
  setVerticalScrollBarPolicy(HidesOverflow(html) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setHtml(html);
  hasDocument_ = true;
  emit DocumentComplete(url);
}

std::optional<QString> HtmlView::BodyAttribute(const QString& name) const {
  const auto it = bodyAttributes_.constFind(name.toLower());
  if (it == bodyAttributes_.constEnd()) return std::nullopt;
  return *it;
}

std::optional<int> HtmlView::BodyNumber(const QString& name) const {
  const std::optional<QString> text = BodyAttribute(name);
  if (!text) return std::nullopt;
  return ToInt(*text);
}

int HtmlView::ToInt(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == QLatin1Char(' ') || (text[i] >= QLatin1Char('\t') && text[i] <= QLatin1Char('\r')))) ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) negative = text[i++] == QLatin1Char('-');
  long long value = 0;
  for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), 1LL << 32);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Pictures and style sheets come from the built-in resources alone, beside the page
// when it is one of them: a page from the web reaches no file of this machine (a
// device or a pipe would hang or exhaust the window) and fetches nothing more.
// Every other name gets a blank answer that is not null: a null one would have the
// document, and for pictures the image handler, read the name as a local file
// themselves ("file:", a bare path, "/dev/zero", a pipe).
QVariant HtmlView::loadResource(int type, const QUrl& name) {
  const QUrl resolved = url_.resolved(name);
  if (resolved.scheme() == QLatin1String("qrc")) {
    QFile file(ResourcePath(resolved));
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
  }
  if (type == QTextDocument::ImageResource) {
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
  }
  return QByteArray("");
}

QString HtmlView::DecodePage(const QByteArray& bytes, const QString& declaredCharset) {
  QString charset = QString::fromStdString(
      text::MetaCharset(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  if (charset.isEmpty()) charset = declaredCharset;
  charset = charset.toLower();
  if (charset == QLatin1String("gb2312") || charset == QLatin1String("gbk") || charset == QLatin1String("gb18030")) {
    const std::string utf8 =
        text::AnsiToUtf8Lossy(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  }
  if (!charset.isEmpty() && charset != QLatin1String("utf-8") && charset != QLatin1String("utf8")) {
    QStringDecoder decoder(charset.toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(bytes);
  }
  return QString::fromUtf8(bytes);
}

bool HtmlView::HidesOverflow(const QString& html) { return text::BodyHidesOverflow(Utf8(html)); }

QHash<QString, QString> HtmlView::ParseBodyAttributes(const QString& html) {
  QHash<QString, QString> attributes;
  for (const auto& [name, value] : text::BodyAttributes(Utf8(html))) {
    attributes.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  return attributes;
}

}  // namespace quillet
