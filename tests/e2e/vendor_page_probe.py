"""A hostile vendor page against the real window, watched from outside.

A server on 127.0.0.1 (a thread of this probe) answers every path with one page that
names local files every way a page can: pictures and a style sheet by "file:" URL and
by bare path, /dev/zero, a named pipe, a background picture, and a "data:" picture;
and offers links to "javascript:", "file:", "mailto:?attach=" and to a page of the
server that redirects to "file:". quillet starts with the server as its vendor site
and a fake "xdg-open" first on its PATH that notes what it is asked to open. Then:
- an inotify watch sees no open of the canary file or the pipe, and the canary's
  access time is unchanged;
- no one holds the pipe open for reading;
- the window's memory stays within a few MB while the page shows;
- the four links, clicked with the mouse, open nothing but the redirecting page's
  own web address;
- the window still answers a command (Ctrl+O shows the open dialog), and it ends on
  SIGTERM.

Environment: QUILLET_EXE, WORK (an empty folder of the test). Run inside a private X
display and D-Bus session, with /usr/bin/python3 (pyatspi).
"""

import ctypes
import errno
import http.server
import os
import signal
import struct
import subprocess
import threading
import time

import pyatspi

from atspi_support import alive, fail, find_app, main_window, wait_for, walk, xdotool

WORK = os.environ["WORK"]
CANARY = os.path.join(WORK, "canary.css")
FIFO = os.path.join(WORK, "pipe.png")
OPENED_LOG = os.path.join(WORK, "opened.log")
LINKS = ("JSLINK", "FILELINK", "MAILLINK", "REDIRLINK")

IN_ACCESS, IN_OPEN = 0x1, 0x20

requests = []


def page(port):
    site = "http://127.0.0.1:%d" % port
    return f"""<html><head><link rel="stylesheet" href="{CANARY}">
<link rel="stylesheet" href="file://{CANARY}"></head>
<body myType="ad" adWidth="420" adHeight="260">
<img src="/dev/zero"><img src="file:///dev/zero"><img src="file://{CANARY}"><img src="{CANARY}">
<img src="file://{FIFO}"><img src="{FIFO}">
<img src="data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7">
<table background="{CANARY}"><tr><td>cell</td></tr></table>
<p style="font-size:28px"><a href="javascript:open('file://{CANARY}')">JSLINK</a></p>
<p style="font-size:28px"><a href="file://{CANARY}">FILELINK</a></p>
<p style="font-size:28px"><a href="mailto:a@example.com?attach={CANARY}">MAILLINK</a></p>
<p style="font-size:28px"><a href="{site}/redir">REDIRLINK</a></p>
</body></html>""".encode()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        requests.append(self.path)
        if self.path == "/redir":
            self.send_response(302)
            self.send_header("Location", "file://" + CANARY)
            self.end_headers()
            return
        body = page(self.server.server_address[1])
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Watch:
    """An inotify watch of opens and reads of some files."""

    def __init__(self, paths):
        self.libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0:
            fail("inotify_init1: " + os.strerror(ctypes.get_errno()))
        self.names = {}
        for path in paths:
            wd = self.libc.inotify_add_watch(self.fd, path.encode(), IN_OPEN | IN_ACCESS)
            if wd < 0:
                fail("inotify_add_watch %s: %s" % (path, os.strerror(ctypes.get_errno())))
            self.names[wd] = path

    def events(self):
        found = []
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return found
            offset = 0
            while offset < len(data):
                wd, mask, _, length = struct.unpack_from("iIII", data, offset)
                found.append((self.names.get(wd, "?"), mask))
                offset += 16 + length


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def pipe_has_reader():
    try:
        fd = os.open(FIFO, os.O_WRONLY | os.O_NONBLOCK)
    except OSError as error:
        if error.errno == errno.ENXIO:
            return False
        raise
    os.close(fd)
    return True


def link_text(app):
    for node in walk(app):
        try:
            text = node.queryText()
        except NotImplementedError:
            continue
        if "REDIRLINK" in (text.getText(0, -1) or ""):
            return node
    return None


def click_word(node, word):
    text = node.queryText()
    offset = text.getText(0, -1).index(word) + 2
    x, y, w, h = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
    if w <= 0 or h <= 0:
        fail("no place on the screen for %s" % word)
    xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    xdotool("click", "1")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    with open(os.path.join(WORK, "vexil.ini"), "w") as ini:
        ini.write("[Normal]\nLanguageId=0\nShowWarn=0\nVendorHost=http://127.0.0.1:%d\n" % port)

    canary_atime = os.stat(CANARY).st_atime_ns
    watch = Watch([CANARY, FIFO])
    env = dict(os.environ, QUILLET_SETTINGS_DIR=WORK, PATH=os.path.join(WORK, "bin") + ":" + os.environ["PATH"],
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0")
    log = open(os.path.join(WORK, "quillet.log"), "w")
    quillet = subprocess.Popen([os.environ["QUILLET_EXE"]], env=env, stdout=log, stderr=log)
    try:
        check(quillet.pid, watch, canary_atime)
    finally:
        if quillet.poll() is None:
            quillet.kill()
        server.shutdown()


def check(pid, watch, canary_atime):
    deadline = time.time() + 30
    while not any(path.startswith("/ciphx/") for path in requests):
        if time.time() > deadline or not alive(pid):
            fail("the window never asked for the vendor page (asked: %r)" % requests)
        time.sleep(0.1)

    # The page shows (or the window is stuck in it): memory over a few seconds.
    first = rss_kb(pid)
    grown = 0
    for _ in range(30):
        time.sleep(0.1)
        grown = max(grown, rss_kb(pid) - first)
        if grown > 200 * 1024:
            break
    if grown > 8 * 1024:
        fail("the window grew by %d kB while showing the page" % grown)
    print("memory within %d kB while the page shows" % grown)
    if pipe_has_reader():
        fail("the window holds the pipe open for reading")

    app = find_app()
    main_window(app)
    view = wait_for("page text with the links", lambda: link_text(app), timeout=20)
    for word in LINKS:
        click_word(view, word)
    time.sleep(1.5)  # what the links might start has started by now
    opened = open(OPENED_LOG).read().split() if os.path.exists(OPENED_LOG) else []
    redirect = [target for target in opened if target.endswith("/redir")]
    if [target for target in opened if target not in redirect] or len(redirect) > 1:
        fail("the links opened %r" % opened)
    if any(path == "/redir" for path in requests):
        fail("the window itself followed the redirecting link")
    print("links opened only %r" % opened)

    events = watch.events()
    if events:
        fail("files of the machine were opened or read: %r" % events)
    if os.stat(CANARY).st_atime_ns != canary_atime:
        fail("the canary's access time changed")
    if pipe_has_reader():
        fail("the window holds the pipe open for reading")
    print("no open of the canary or the pipe")

    # Still answering: Ctrl+O brings the open dialog.
    windows = set(xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", ".").split())
    xdotool("windowfocus", "--sync", sorted(windows)[0])
    xdotool("key", "ctrl+o")
    deadline = time.time() + 15
    while not set(xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", ".").split()) - windows:
        if time.time() > deadline:
            fail("the window did not answer Ctrl+O")
        time.sleep(0.2)
    print("the window answered Ctrl+O")

    os.kill(pid, signal.SIGTERM)
    deadline = time.time() + 10
    while alive(pid):
        if time.time() > deadline:
            fail("the window did not end on SIGTERM")
        time.sleep(0.1)
    print("the window ended on SIGTERM")


if __name__ == "__main__":
    main()
