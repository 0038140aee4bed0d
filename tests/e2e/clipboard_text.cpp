// Prints the clipboard's text as UTF-8, or with a MIME type as argument the data of
// that type, read from the X server as any other program would read it. A helper of
// the end-to-end tests.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QClipboard* clipboard = QGuiApplication::clipboard();
  QByteArray out;
  if (argc > 1) {
    if (const QMimeData* data = clipboard->mimeData()) out = data->data(QString::fromLocal8Bit(argv[1]));
  } else {
    out = clipboard->text().toUtf8();
  }
  std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
  return 0;
}
