// The module quillet_network: PageFetch on the network library.

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>

#include "page_fetch.h"

namespace quillet {
namespace {

// Pages get no cookies, and the cookies they set are dropped.
class NoCookieJar final : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  // Returning false stores nothing.
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

class NetworkPageFetch final : public PageFetch {
 public:
  // The manager takes ownership of the jar.
  NetworkPageFetch() { network_.setCookieJar(new NoCookieJar(&network_)); }

  void Get(const QUrl& url, qint64 maxBytes, int timeoutMs, Done done) override {
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = network_.get(request);
    // A page larger than any panel needs, or one that takes too long, is dropped.
    auto tooLarge = [reply, maxBytes](qint64 received, qint64 total) {
      if (received > maxBytes || total > maxBytes) reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, tooLarge);
    // The Content-Length header lets an oversized page be dropped before its body arrives. A
    // missing header reads as 0 and passes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
      tooLarge(0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // The timer is tied to the reply, so it goes away with the reply.
    QTimer::singleShot(timeoutMs, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, maxBytes, done = std::move(done)] {
      // deleteLater keeps the reply valid for the rest of this slot.
      reply->deleteLater();
      Result result;
      // A body still larger than maxBytes at this point gives ok false.
      if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= maxBytes) {
        result.ok = true;
        const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        const qsizetype at = contentType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
        // "charset=" is 8 characters, so the rest of the header is taken, trimmed: "text/html;
        // charset=GBK" gives "GBK".
        if (at >= 0) result.declaredCharset = contentType.mid(at + 8).trimmed();
        result.bytes = reply->read(maxBytes);
      }
      done(result);
    });
  }

  void AbortAll() override {
    // Only replies not yet deleted are still children of the manager. Aborting each one finishes
    // it, so its done runs with ok false.
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>()) reply->abort();
  }

 private:
  QNetworkAccessManager network_;
};

}  // namespace
}  // namespace quillet

// C linkage and default visibility let dlsym find this by kCreatePageFetchName. The caller owns
// the result.
extern "C" __attribute__((visibility("default"))) quillet::PageFetch* quillet_create_page_fetch() {
  return new quillet::NetworkPageFetch();
}
