#pragma once
// The input method on a Wayland compositor without a seat.
//
// Qt's own Wayland input method (the compositor's text-input protocol) reaches for the
// display's first seat without asking whether there is one. A compositor that offers
// the text-input protocol but no seat (a headless or kiosk compositor) then crashes the
// program the first time an empty edit with the focus draws its cursor. With no seat
// there is no keyboard to type with either, so the program asks Qt for its plain
// compose input method in that case, the one it falls back to on compositors without
// the text-input protocol.

namespace quillet {

// Run before the QApplication is made. Does nothing when the person chose an input
// method (QT_IM_MODULE), when Qt will not use Wayland, or when the compositor has a
// seat; otherwise asks for the compose input method until the returned guard goes.
class SeatlessWaylandInputMethod {
 public:
  SeatlessWaylandInputMethod();
  // Takes the request back, so that programs started later (a browser, a new
  // instance) choose their own input method.
  ~SeatlessWaylandInputMethod();
  SeatlessWaylandInputMethod(const SeatlessWaylandInputMethod&) = delete;
  SeatlessWaylandInputMethod& operator=(const SeatlessWaylandInputMethod&) = delete;

  bool Applied() const { return applied_; }

 private:
  bool applied_ = false;
};

// Whether Qt's platform choice will take Wayland, from the environment alone.
bool QtWillUseWayland();

// Asks the compositor named by the environment for its globals. 1: it has a seat, 0:
// it has none, -1: no compositor could be reached.
int WaylandCompositorHasSeat();

}  // namespace quillet
