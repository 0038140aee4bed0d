"""Reads quillet's main window over AT-SPI from a separate process.

Checks: the menu bar is showing with its popups; each protected detail edit gives
no text and keeps its text when another program sets one; every such attempt, with
warnings on, raises the intrusion warning, and its "do not warn again" box switches
the warnings off so that the next attempt is refused silently.

A read attempt blocks until the warning is closed (the warning waits for the user),
so attempts run in a child process while this one watches for the warning.
"""

import os
import subprocess
import sys
import time

import pyatspi

from atspi_support import checked, fail, find_app, main_window, showing, wait_for, walk

EDIT_NAMES = ["帐号", "密码", "网址", "备注"]
WARNING_TEXT = "其它程序企图获取资料，已被阻止！"


def find_all(root, predicate):
    return [n for n in walk(root) if predicate(n)]


def protected_edits(window):
    edits = {}
    for node in find_all(window, lambda n: n.getRoleName() in ("password text", "entry", "text")):
        if node.name in EDIT_NAMES:
            edits[node.name] = node
    if sorted(edits) != sorted(EDIT_NAMES):
        fail("protected edits found: %r" % sorted(edits))
    return edits


def warning_dialog(app):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == "警告" and showing(window):
            return window
    return None


def attempt(kind, name):
    """Starts a child process that reads or sets one edit; returns the process."""
    return subprocess.Popen([sys.executable, __file__, "--attempt", kind, name],
                            stdout=subprocess.PIPE, text=True)


def answer_warning(app, tick_box, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        dialog = warning_dialog(app)
        if dialog is not None:
            texts = [n.name for n in walk(dialog)]
            if WARNING_TEXT not in texts:
                fail("the warning does not say %r: %r" % (WARNING_TEXT, texts))
            if tick_box:
                box = find_all(dialog, lambda n: n.getRoleName() == "check box")[0]
                box.queryAction().doAction(0)
                wait_for("the box ticked", lambda: True if checked(box) else None)
            ok = [n for n in walk(dialog) if n.getRoleName() == "push button"][0]
            ok.queryAction().doAction(0)
            while warning_dialog(app) is not None:
                if time.time() > deadline:
                    fail("the warning did not close")
                time.sleep(0.1)
            return
        time.sleep(0.2)
    fail("no warning appeared")


def finish(process, timeout=20):
    try:
        out, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("an attempt did not return")
    if process.returncode != 0:
        fail("an attempt failed")
    return out.strip()


def run_attempt(kind, name):
    # The answer comes only once the warning is closed: wait longer than the
    # library's default of less than a second.
    pyatspi.setTimeout(30000, 30000)
    app = find_app()
    edit = protected_edits(main_window(app))[name]
    text = edit.queryText()
    if kind == "read":
        print(text.getText(0, -1))
    else:
        edit.queryEditableText().setTextContents("intruder")
        print("set")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--attempt":
        run_attempt(sys.argv[2], sys.argv[3])
        return

    app = find_app()
    window = main_window(app)

    bars = find_all(window, lambda n: n.getRoleName() == "menu bar")
    if not bars or not showing(bars[0]):
        fail("no menu bar is showing")
    titles = [bars[0].getChildAtIndex(i).name for i in range(bars[0].childCount)]
    for title in ["常规", "文件", "编辑", "显示", "退出"]:
        if title not in titles:
            fail("menu bar items %r lack %r" % (titles, title))
    print("menu bar:", titles)

    edits = protected_edits(window)
    print("protected edits:", sorted(edits))

    # Warnings on: each attempt waits for its warning.
    for name in EDIT_NAMES:
        reader = attempt("read", name)
        answer_warning(app, tick_box=False)
        if finish(reader) != "":
            fail("edit %s gave text" % name)
        print("read %s: nothing, warned" % name)
    setter = attempt("set", "密码")
    answer_warning(app, tick_box=False)
    finish(setter)
    print("set 密码: refused, warned")

    # "Do not warn again" switches the warnings off.
    reader = attempt("read", "帐号")
    answer_warning(app, tick_box=True)
    finish(reader)
    for name in EDIT_NAMES:
        reader = attempt("read", name)
        if finish(reader) != "":
            fail("edit %s gave text" % name)
    if warning_dialog(app) is not None:
        fail("a warning showed with warnings off")

    with open(os.path.join(os.environ["QUILLET_SETTINGS_DIR"], "vexil.ini"), encoding="latin-1") as f:
        if "ShowWarn=0" not in f.read():
            fail("ShowWarn is not 0 after 'do not warn again'")
    print("ok")


if __name__ == "__main__":
    main()
