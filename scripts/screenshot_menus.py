"""Pictures the menus with their shortcuts (see screenshots.sh).

quillet runs on a virtual X display with the sample database named on its command
line. This script types the password, picks an account with the mouse, then opens
"文件" (with the database just opened in its recent list) and "编辑" from the menu
bar and takes a picture of the screen with each popup open. Environment: SET
(resource set name), DB_PASSWORD, CATEGORY, ACCOUNT, OUT (picture prefix), ROOT
(repository).
"""

import json
import os
import subprocess
import sys
import time

# The helpers the end-to-end probes use, from their folder.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import atspi_support  # noqa: E402
from atspi_support import click, find_app, showing_object, wait_for, xdotool  # noqa: E402

atspi_support.FAIL_PREFIX = "screenshots: "
env = os.environ
strings = json.load(open(os.path.join(env["ROOT"], "resources", env["SET"], "strings.json"),
                        encoding="utf-8"))


def find(root, role, name):
    return wait_for("%s %r" % (role, name), lambda: showing_object(root, (role,), name))


def shoot_screen(name):
    time.sleep(0.7)
    path = "%s-%s.png" % (env["OUT"], name)
    subprocess.run(["import", "-window", "root", "-crop", "760x300+0+0", "+repage", path], check=True)
    print(os.path.relpath(path, env["ROOT"]))


def main():
    text = strings["strings"]
    prompt = text["61858"].replace("%s", "sample.psw")
    dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % prompt).split()[0]
    xdotool("windowfocus", "--sync", dialog)
    xdotool("type", "--delay", "60", env["DB_PASSWORD"])
    xdotool("key", "Return")

    app = find_app()
    main_window = xdotool("search", "--sync", "--onlyvisible", "--name", "^Quillet ").split()[0]
    xdotool("windowmove", "--sync", main_window, "0", "0")
    click(find(app, "table cell", env["CATEGORY"]), within=24)
    click(find(app, "table cell", env["ACCOUNT"]), within=24)
    menus = strings["menus"]["130"]
    for index, name in ((1, "menu-file"), (2, "menu-edit")):
        click(find(app, "menu item", menus[index]["text"]))
        shoot_screen(name)
        xdotool("key", "Escape")
        time.sleep(0.3)


if __name__ == "__main__":
    main()
