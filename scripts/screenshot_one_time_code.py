"""Pictures an account's one-time code and extra fields (see screenshots.sh).

quillet runs on a virtual X display with a second-format sample database named on its
command line, whose account has a one-time code and extra fields. This script types
the password, picks the account with the mouse, takes a picture of the main window
with the code and the fields in its panel, then opens the account dialog with
"编辑 → 修改" and takes a picture of it. Environment: SET (resource set name),
DB_PASSWORD, CATEGORY, ACCOUNT, OUT (picture prefix), ROOT (repository).
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import atspi_support  # noqa: E402
from atspi_support import click, find_app, showing_object, wait_for, xdotool  # noqa: E402

atspi_support.FAIL_PREFIX = "screenshots: "
env = os.environ
strings = json.load(open(os.path.join(env["ROOT"], "resources", env["SET"], "strings.json"),
                        encoding="utf-8"))


def find(root, role, name):
    return wait_for("%s %r" % (role, name), lambda: showing_object(root, (role,), name))


def shoot_window(window, name):
    time.sleep(0.7)
    path = "%s-%s.png" % (env["OUT"], name)
    subprocess.run(["import", "-window", window, path], check=True)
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
    shoot_window(main_window, "one-time-code-panel")

    xdotool("key", "ctrl+e")  # 修改
    account_dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % text["10027"]).split()[0]
    shoot_window(account_dialog, "account-dialog-fields")
    xdotool("key", "Escape")


if __name__ == "__main__":
    main()
