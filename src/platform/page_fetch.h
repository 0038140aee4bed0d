#pragma once
// Fetching a web page for the panels: the program's one use of the network library.
// That library and the ones it pulls in (Kerberos, proxy lookup) weigh about 1.1 MB of
// resident memory and a few milliseconds of loading, so the fetch lives in a module of
// its own, quillet_network, loaded the first time a page from the web is asked for; a
// start that shows only the built-in pages maps none of it.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace quillet {

class PageFetch {
 public:
  // What a fetch gives: the page's first bytes, at most the limit it was started
  // with, and the character set its Content-Type names; `ok` false when the page
  // could not be had whole (an error, an abort, a page over the limit or the time).
  struct Result {
    bool ok = false;
    QByteArray bytes;
    QString declaredCharset;
  };
  using Done = std::function<void(const Result&)>;

  virtual ~PageFetch() = default;
  // Starts a GET of `url` (up to five redirects, no cookies either way); `done` runs
  // once, from the event loop, when it ends. A page whose size passes `maxBytes`, or
  // that is not had within `timeoutMs`, is aborted.
  virtual void Get(const QUrl& url, qint64 maxBytes, int timeoutMs, Done done) = 0;
  // Aborts the fetches in progress; their `done` runs with ok false.
  virtual void AbortAll() = 0;
};

// The module's fetch, from beside the executable (build tree) or from the program's
// library folder (installed); null when the module cannot be loaded. The module stays
// loaded for the rest of the process.
std::unique_ptr<PageFetch> LoadPageFetch();

// The function the module exports by this name: a new fetch, owned by the caller.
using CreatePageFetchFunction = PageFetch* (*)();
inline constexpr char kCreatePageFetchName[] = "quillet_create_page_fetch";

}  // namespace quillet
