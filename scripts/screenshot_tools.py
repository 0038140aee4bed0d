"""Drives quillet's two tool windows as a person would and saves pictures of them
(see screenshots.sh).

quillet runs on a virtual X display without a database. This script opens the file
encryption tool from its bar item, types the paths of a 1 GiB file and its cipher
file, takes a picture, starts the encryption with a typed password and takes a
picture while the caption shows the progress and one of the question whether to stop
(answered Cancel), then one of the question whether to replace the cipher file when
encrypting again; then it opens the MD5 tool from the
"常规" menu, digests a string, types the check value and compares. Positions come
from the accessibility bus; everything is typed and clicked with xdotool.
Environment: SET (resource set name), OUT (picture prefix), ROOT (repository),
PLAIN and CIPHER (the two paths).
"""

import hashlib
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import atspi_support  # noqa: E402
from atspi_support import click, fail, find_app, showing_object, wait_for, xdotool  # noqa: E402
from screenshot_database import menu_key, type_text, window_titled  # noqa: E402

atspi_support.FAIL_PREFIX = "screenshots: "
env = os.environ
strings = json.load(open(os.path.join(env["ROOT"], "resources", env["SET"], "strings.json"),
                         encoding="utf-8"))
text = strings["strings"]
dialogs = strings["dialogs"]


def shoot(window, name, settle=0.5):
    """A picture of the window with its caption drawn above it: the virtual display
    has no window manager, hence no title bars, and the caption is what the file
    tool shows its progress in. The caption is the window's name as X has it."""
    time.sleep(settle)
    caption = xdotool("getwindowname", window)
    out = "%s-%s.png" % (env["OUT"], name)
    subprocess.run(["import", "-window", window, out], check=True)
    width = subprocess.run(["identify", "-format", "%w", out], stdout=subprocess.PIPE, text=True,
                           check=True).stdout
    font = subprocess.run(["fc-match", "-f", "%{file}", "WenQuanYi Micro Hei"], stdout=subprocess.PIPE,
                          text=True).stdout
    subprocess.run(["convert", out, "(", "-size", "%sx26" % width, "xc:#d6d6d6", "-font", font,
                    "-pointsize", "13", "-fill", "black", "-gravity", "west", "-annotate", "+8+0", caption,
                    ")", "+swap", "-append", out], check=True)
    print(os.path.relpath(out, env["ROOT"]))


def press(app, name):
    click(wait_for("button %r" % name, lambda: showing_object(app, ("push button",), name)))


def prefix(pattern):
    """The text of a progress pattern before its first conversion."""
    return pattern[:pattern.index("%")]


def file_tool(app):
    bar = strings["menus"]["130"]
    bar_item = next(e["text"] for e in bar if e.get("id") == 32784 and "items" not in e)
    click(wait_for("bar item", lambda: showing_object(app, ("menu item",), bar_item)))
    window = window_titled(dialogs["132"]["caption"])
    # The focus starts in field A; field B is four tabs on (browse, >>B, encrypt).
    type_text(env["PLAIN"])
    for _ in range(4):
        xdotool("key", "Tab")
    type_text(env["CIPHER"])
    xdotool("mousemove", "--sync", "0", "0")
    shoot(window, "file-tool")

    press(app, dialogs["132"]["controls"]["1002"])
    # Encrypting asks for the password twice.
    window_titled(text["10001"])
    type_text("Sample-Pa55")
    xdotool("key", "Tab")
    type_text("Sample-Pa55")
    xdotool("key", "Return")
    # The caption while the job runs: the progress text once it has come.
    progress, end = prefix(text["10044"]), prefix(text["10045"])
    deadline = time.time() + 120
    while time.time() < deadline:
        title = xdotool("getwindowname", window)
        if title.startswith(progress):
            shoot(window, "file-tool-progress", settle=0)
            break
        if title.startswith(end):
            fail("the job ended before its progress showed")
        time.sleep(0.05)
    else:
        fail("no progress in the caption")
    # Esc asks whether to stop, the job held meanwhile; Cancel lets it go on.
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "Escape")
    question = window_titled(text["61800"])
    shoot(question, "stop-question")
    xdotool("key", "Escape")
    # The result message, then the tool goes.
    deadline = time.time() + 120
    while not xdotool("getwindowname", window).startswith(end):
        if time.time() > deadline:
            fail("the job did not end")
        time.sleep(0.2)
    window_titled(text["61800"])
    xdotool("key", "Return")
    # Encrypting again: the cipher file exists now, and the tool asks before replacing it.
    press(app, dialogs["132"]["controls"]["1002"])
    question = window_titled(text["61800"])
    shoot(question, "replace-question")
    xdotool("key", "Escape")
    xdotool("windowclose", window)


def md5_tool(app):
    general = strings["menus"]["130"][0]
    click(wait_for("menu", lambda: showing_object(app, ("menu item",), general["text"])))
    xdotool("key", menu_key(general, 32821))
    window = window_titled(dialogs["142"]["caption"])
    # The focus starts in the file field; the string field is two tabs on.
    type_text(env["PLAIN"])
    xdotool("key", "Tab")
    xdotool("key", "Tab")
    type_text("Quillet")
    press(app, dialogs["142"]["controls"]["1065"])
    # The check value, typed in lower case (the comparison ignores letter case), in
    # its field three tabs back from the string button.
    for _ in range(3):
        xdotool("key", "shift+Tab")
    type_text(hashlib.md5(b"Quillet").hexdigest())
    press(app, dialogs["142"]["controls"]["1050"])
    xdotool("mousemove", "--sync", "0", "0")
    shoot(window, "md5-tool")
    xdotool("key", "Escape")


def main():
    app = find_app()
    xdotool("search", "--sync", "--onlyvisible", "--name", "^Quillet ")
    file_tool(app)
    md5_tool(app)


if __name__ == "__main__":
    main()
