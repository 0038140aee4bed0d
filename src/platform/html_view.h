#pragma once
// A small web view on QTextBrowser for the panels of the main window. It shows pages
// from the registered resource sets ("qrc:" URLs) and from the web ("http:" and
// "https:"), runs no script, keeps no cookies, reports each completed navigation,
// and exposes the attributes of the shown page's body element. Pictures and style
// sheets load from the built-in resources only. It has no horizontal scroll bar, and a
// vertical one only when the page is longer than the view and does not hide its
// overflow. Links the user clicks are not
// followed inside the view; they are handed on (LinkActivated) to be opened by the
// desktop.

#include <QHash>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "page_fetch.h"

namespace quillet {

class HtmlView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit HtmlView(QWidget* parent = nullptr);
  ~HtmlView() override;

  // A page from the web larger than this, or not had within the time, is dropped.
  static constexpr qint64 kMaxPageBytes = 256 * 1024;
  static constexpr int kPageTimeoutMs = 15000;
  // The time limit of the next pages (tests shorten it).
  void SetPageTimeout(int ms) { pageTimeoutMs_ = ms; }

  // Starts showing `url`; DocumentComplete follows from the event loop, also when the
  // page cannot be had (the view then shows an empty document without attributes).
  void Navigate(const QUrl& url);
  // Shows `url` as a local resource page changed by `edit` (which gets its text and
  // gives the text to show), as Navigate would show the page itself.
  void NavigateEdited(const QUrl& url, const std::function<QString(QString)>& edit);

  QUrl CurrentUrl() const { return url_; }
  // False until a navigation has completed.
  bool HasDocument() const { return hasDocument_; }
  // An attribute of the page's body element; names match without regard to case.
  std::optional<QString> BodyAttribute(const QString& name) const;
  // A body attribute read as a number (ToInt); nullopt when the page has none.
  std::optional<int> BodyNumber(const QString& name) const;

  // A number as C's atoi reads it: leading blanks, an optional sign, the digits
  // that follow; 0 without digits. Values beyond int are held at its limits.
  static int ToInt(const QString& text);

  // Decodes an HTML page by the character set it declares (a meta element, else
  // `declaredCharset` from the transport), UTF-8 when it declares none.
  static QString DecodePage(const QByteArray& bytes, const QString& declaredCharset = {});
  // True when the page's body hides what does not fit (CSS "overflow: hidden").
  static bool HidesOverflow(const QString& html);
  // The attributes of the first body element, names in lower case.
  static QHash<QString, QString> ParseBodyAttributes(const QString& html);

 signals:
  void DocumentComplete(const QUrl& url);
  void LinkActivated(const QUrl& url);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  int pageTimeoutMs_ = kPageTimeoutMs;
  void Show(const QUrl& url, const QString& html);

  std::unique_ptr<PageFetch> fetch_;  // loaded with the first page from the web
  QUrl url_;
  bool hasDocument_ = false;
  QHash<QString, QString> bodyAttributes_;
  quint64 navigation_ = 0;  // drops completions of navigations that were replaced
};

}  // namespace quillet
