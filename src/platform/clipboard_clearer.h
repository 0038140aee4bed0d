#pragma once
// Takes a secret off the clipboard again: a given number of seconds after it was put
// there, and at once when asked (the database closes, the program ends), but only
// while the clipboard still holds what was put there. A later copy, of this program
// or of another, is left alone.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QMimeData;
class QString;

namespace quillet {

class ClipboardClearer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultDelaySeconds = 10;

  explicit ClipboardClearer(QObject* parent = nullptr);
  // Clears what is still ours: a program that ends leaves no secret behind.
  ~ClipboardClearer() override;

  // Seconds from a copy to its clearing; 0 turns clearing off (a secret in charge
  // is let go).
  void SetDelay(int seconds);
  int Delay() const { return delay_; }

  // Puts a secret on the clipboard (marked for clipboard managers) and takes charge
  // of it.
  void CopySecret(const QString& text);
  // Takes charge of what is on the clipboard now, for a copy this program has just
  // made elsewhere (a protected field's own copy).
  void TakeCharge();
  // Clears the clipboard now if it still holds the secret in charge.
  void ClearNow();

  // Seconds until the secret in charge is cleared; 0 when there is none.
  int RemainingSeconds() const { return remaining_; }

 signals:
  // Each second while a secret is in charge, then 0 once it is cleared or the
  // clipboard changed under it.
  void RemainingSecondsChanged(int seconds);

 private:
  bool StillOurs() const;
  void Tick();
  void LetGo();
  void OnClipboardChanged();

  int delay_ = kDefaultDelaySeconds;
  int remaining_ = 0;
  QPointer<const QMimeData> ours_;
  QTimer ticker_;
};

}  // namespace quillet
