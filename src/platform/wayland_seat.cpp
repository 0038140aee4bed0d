/*
 * Decides from the environment whether Qt will run on Wayland, and asks the compositor over a
 * short-lived connection whether it announces a seat. The guard sets QT_IM_MODULE to compose only
 * when that variable is unset, Qt will use Wayland and the compositor answers with no seat; an
 * unreachable compositor leaves the variable alone.
 */
#include "wayland_seat.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quillet {

namespace {

constexpr const char* kImVariable = "QT_IM_MODULE";

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Sets the bool passed as listener data when a global with the seat interface's name is announced.
void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

// Qt takes QT_QPA_PLATFORM when it is set, else Wayland first wherever a compositor is
// announced.
bool QtWillUseWayland() {
  // A prefix match, so any platform value beginning with "wayland" counts.
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform != nullptr && *platform != '\0') {
    return std::string_view(platform).starts_with("wayland");
  }
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return IsSet("WAYLAND_DISPLAY") || (session != nullptr && std::string_view(session) == "wayland");
}

int WaylandCompositorHasSeat() {
  // A compositor handed over as an open socket can be used only once, and Qt needs it.
  if (IsSet("WAYLAND_SOCKET")) return -1;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return -1;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  int result = -1;
  if (registry != nullptr) {
    wl_registry_add_listener(registry, &kRegistryListener, &seat);
    // One roundtrip makes the compositor deliver its globals to the listener; a failed roundtrip
    // leaves the result at -1.
    if (wl_display_roundtrip(display) >= 0) result = seat ? 1 : 0;
    wl_registry_destroy(registry);
  }
  wl_display_disconnect(display);
  return result;
}

SeatlessWaylandInputMethod::SeatlessWaylandInputMethod() {
  if (IsSet(kImVariable) || !QtWillUseWayland()) return;
  if (WaylandCompositorHasSeat() != 0) return;
  // applied_ records only a successful setenv, so the destructor removes only a value this guard
  // set itself.
  applied_ = ::setenv(kImVariable, "compose", 1) == 0;
}

SeatlessWaylandInputMethod::~SeatlessWaylandInputMethod() {
  if (applied_) ::unsetenv(kImVariable);
}

}  // namespace quillet
