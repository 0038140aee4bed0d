# Sourced by the tests that start display servers, window managers and compositors:
# a temporary folder and a list of started programs, both gone when the test ends
# however it ends; bounded polling; the virtual X display and weston.

skip() { echo "SKIPPED: $*" >&2; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
pids=()  # programs to end when the test ends: append each one started
end_started() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap end_started EXIT

# A runtime folder of the test's own, and none of the caller's display or input method.
export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE QT_IM_MODULE

wait_for() {  # wait_for SECONDS COMMAND...: polls until the command succeeds; false after SECONDS
  local limit=$(($1 * 10)) i
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The folder of weston's back ends, empty when weston or its headless back end is missing.
weston_backends() {
  command -v weston > /dev/null || return 0
  local backend
  backend=$(find /usr/lib -path '*libweston-*/headless-backend.so' -print -quit 2> /dev/null || true)
  [ -n "$backend" ] && dirname "$backend"
}

qt_wayland_present() {
  local plugins
  plugins=$(find /usr/lib -path '*qt6/plugins/platforms' -type d -print -quit 2> /dev/null || true)
  ls "$plugins"/libqwayland-*.so > /dev/null 2>&1
}

# Keys typed with xdotool must not repeat when a loaded machine holds a key down
# longer than the repeat delay: neither the X server nor weston repeats keys here.

# start_xvfb: a virtual X display on a free number, exported as DISPLAY.
start_xvfb() {
  local display
  for display in $(seq 100 160); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -ardelay 60000 > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  wait_for 20 xwininfo -root > /dev/null 2>&1 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# start_weston SOCKET LOG ARGS...: weston on SOCKET (exported as WAYLAND_DISPLAY), ready
# for clients; its process in $weston_pid.
start_weston() {
  export WAYLAND_DISPLAY=$1
  local log=$2
  shift 2
  rm -f "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
  printf '[keyboard]\nrepeat-rate=0\n' > "$work/weston.ini"
  weston --config="$work/weston.ini" --socket="$WAYLAND_DISPLAY" --use-pixman --idle-time=0 "$@" > "$log" 2>&1 &
  weston_pid=$!
  pids+=("$weston_pid")
  wait_for 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || fail "weston did not start: $(cat "$log")"
}
