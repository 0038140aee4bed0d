"""What the programs that drive quillet from outside share: finding it and its
objects on the accessibility bus, and typing and clicking with xdotool.

Used by the end-to-end probes beside this file and by scripts/screenshot_database.py,
which puts this folder on its import path. Run with /usr/bin/python3 (pyatspi).
"""

import subprocess
import sys
import time

import pyatspi

# What fail() puts before its message; a caller may set its own.
FAIL_PREFIX = "FAIL: "


def fail(message):
    print(FAIL_PREFIX + message, file=sys.stderr)
    sys.exit(1)


def xdotool(*args, timeout=30):
    result = subprocess.run(["timeout", str(timeout), "xdotool", *args],
                            stdout=subprocess.PIPE, text=True)
    if result.returncode != 0:
        fail("xdotool %s failed (%d)" % (" ".join(args), result.returncode))
    return result.stdout.strip()


def alive(pid):
    """Whether the process runs (a zombie does not)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def find_app(timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and (app.name or "").lower() == "quillet":
                return app
        time.sleep(0.5)
    fail("quillet did not appear on the accessibility bus")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def main_window(app, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and (window.name or "").startswith("Quillet") and showing(window):
                return window
        time.sleep(0.3)
    fail("the main window did not show")


def wait_for(what, find, timeout=20):
    """Polls find() until it gives something other than None, and returns that."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fail("no " + what)


def showing_object(root, roles, name):
    """The first showing object below root with one of `roles` and that name, or None."""
    for node in walk(root):
        if node.getRoleName() in roles and node.name == name and showing(node):
            return node
    return None


def texts_of(node):
    """Everything a reader can get from one accessible object: its name and
    description, its text and its value."""
    found = [node.name or "", node.description or ""]
    try:
        found.append(node.queryText().getText(0, -1) or "")
    except NotImplementedError:
        pass
    try:
        found.append(str(node.queryValue().currentValue))
    except NotImplementedError:
        pass
    return found


def type_database_password(password):
    """Types the password into the dialog that the command line's database opened."""
    dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^请输入文件“.*”的密码$").split()[0]
    xdotool("windowfocus", "--sync", dialog)
    xdotool("type", "--delay", "40", password)
    xdotool("key", "Return")


def by_height(nodes):
    """The objects from the top of the screen down."""
    return sorted(nodes, key=lambda n: n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[1])


def click(node, within=None):
    """A left click on the middle of the object, or, with `within`, no further than
    that many pixels from its left edge (on a tree cell's label rather than beside it)."""
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    dx = w // 2 if within is None else min(w // 2, within)
    xdotool("mousemove", "--sync", str(x + dx), str(y + h // 2))
    xdotool("click", "1")
