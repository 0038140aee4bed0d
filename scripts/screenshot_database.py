"""Drives quillet as a person would and saves pictures of it (see screenshots.sh).

quillet runs on a virtual X display with the sample database named on its command
line. This script types a wrong password into the password dialog, then the right
one into the prompt that asks again, picks a category and an account with the mouse,
edits the account (the account dialog masked and unmasked, then the keyboard over it
after the remark editor), views its remark, opens the category-name dialog and the edit history,
then opens "更改密码" and "新建文件" from the "文件" menu, filling each password
dialog, and takes a picture of each window on the way. In the new-password dialog it
also opens the on-screen keyboard (pictured with the dialog above it) and the password
generator, clear and masked, and the question about a weak password, then the export and import dialogs
from the "编辑" menu, the question a tab-separated export asks when a text would not read back, the
report an import ends with, and last the window locked.
Positions come from the accessibility bus; everything is typed and clicked with
xdotool. Environment: SET (resource set name), DB_PASSWORD, CATEGORY, ACCOUNT,
OUT (picture prefix), ROOT (repository), IMPORT_FILE (a tab-separated file to import).
"""

import json
import os
import subprocess
import sys
import time

# The helpers the end-to-end probes use, from their folder.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import atspi_support  # noqa: E402
from atspi_support import (by_height, click, fail, find_app, showing, showing_object,  # noqa: E402
                           wait_for, walk, xdotool)

atspi_support.FAIL_PREFIX = "screenshots: "
env = os.environ
strings = json.load(open(os.path.join(env["ROOT"], "resources", env["SET"], "strings.json"),
                         encoding="utf-8"))


def window_titled(title):
    window = xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % title).split()[0]
    xdotool("windowfocus", "--sync", window)
    return window


def shoot(window, name):
    time.sleep(0.5)
    subprocess.run(["import", "-window", window, "%s-%s.png" % (env["OUT"], name)], check=True)
    print("%s-%s.png" % (os.path.relpath(env["OUT"], env["ROOT"]), name))


def shoot_together(windows, name):
    """One picture of the screen part that holds all of `windows`."""
    time.sleep(0.5)
    boxes = []
    for window in windows:
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
        x, y, w, h = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        boxes.append((x, y, x + w, y + h))
    left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
    right, bottom = max(b[2] for b in boxes), max(b[3] for b in boxes)
    subprocess.run(["import", "-window", "root", "-crop",
                    "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage",
                    "%s-%s.png" % (env["OUT"], name)], check=True)
    print("%s-%s.png" % (os.path.relpath(env["OUT"], env["ROOT"]), name))


def window_object(app, title):
    """The showing window of the application with this title, on the accessibility bus."""
    def find_window():
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.name == title and showing(window):
                return window
        return None
    return wait_for("window %r" % title, find_window)


def type_text(text):
    xdotool("type", "--delay", "60", text)


def find(root, role, name):
    return wait_for("%s %r" % (role, name), lambda: showing_object(root, (role,), name))


def menu_key(popup, command):
    """The accelerator letter of a menu item: the character after its "&"."""
    for item in popup["items"]:
        if item.get("id") == command:
            text = item["text"]
            return text[text.index("&") + 1].lower()
    fail("no menu item %d" % command)


def dialog_node(app, title):
    """The accessible object of the window with that title."""
    def find_window():
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == title and showing(child):
                return child
        return None
    return wait_for("window %r" % title, find_window)


def edit_dialogs(app, main_window, text):
    """The account dialog masked and unmasked, the remark typed into it; the remark
    viewer from the panel; the category-name dialog; the edit history, which the two
    confirmed edits have filled (recording is on in the settings)."""
    menus = strings["menus"]["130"]
    edit_menu, view_menu = menus[2], menus[3]
    dialogs = strings["dialogs"]

    def run_command(menu, command):
        xdotool("mousemove", "--sync", "0", "0")
        click(find(app, "menu item", menu["text"]))
        xdotool("key", menu_key(menu, command))

    run_command(edit_menu, 32802)
    dialog = window_titled(text["10027"])
    shoot(dialog, "account-masked")
    node = dialog_node(app, text["10027"])
    boxes = by_height(n for n in walk(node) if n.getRoleName() == "check box" and showing(n))
    click(boxes[1])
    click(boxes[2])
    remark = showing_object(node, ("text", "entry", "password text"), dialogs["131"]["controls"]["1073"])
    click(remark)
    xdotool("key", "ctrl+a")
    type_text("PIN 2468, question: first school")
    click(boxes[4])
    shoot(dialog, "account-unmasked")
    xdotool("key", "Return")

    # Back from the remark editor, "键盘" still opens the keyboard over the account
    # dialog, aimed at its field.
    run_command(edit_menu, 32802)
    dialog = window_titled(text["10027"])
    node = dialog_node(app, text["10027"])
    click(find(node, "push button", dialogs["131"]["controls"]["1073"]))
    window_titled(text["10050"])
    xdotool("key", "Escape")
    window_titled(text["10027"])
    click(find(node, "push button", dialogs["131"]["controls"]["1053"]))
    keyboard = window_titled(dialogs["137"]["caption"])
    xdotool("mousemove", "--sync", "0", "0")
    shoot_together([dialog, keyboard], "keyboard-account")
    click(find(node, "push button", dialogs["131"]["controls"]["1053"]))
    xdotool("windowfocus", "--sync", dialog)
    xdotool("key", "Return")

    click(find(app, "push button", dialogs["102"]["controls"]["1073"]))
    dialog = window_titled(text["10051"])
    shoot(dialog, "remark-viewer")
    xdotool("key", "Return")

    run_command(edit_menu, 32778)
    dialog = window_titled(text["10015"])
    type_text("Travel")
    shoot(dialog, "category-name")
    xdotool("key", "Escape")

    run_command(view_menu, 32844)
    dialog = window_titled(dialogs["143"]["caption"])
    shoot(dialog, "history")
    xdotool("key", "Escape")


def main():
    file_menu = strings["menus"]["130"][1]
    text = strings["strings"]
    password = env["DB_PASSWORD"]

    # The command line opened the database: the prompt names the file. A wrong
    # password first: the prompt asks again.
    prompt = text["61858"].replace("%s", "sample.psw")
    window_titled(prompt)
    type_text("not-the-password")
    xdotool("key", "Return")
    window_titled(text["61800"])
    xdotool("key", "Return")
    dialog = window_titled(prompt)
    shoot(dialog, "password-asked-again")
    type_text(password)
    shoot(dialog, "password-open")
    xdotool("key", "Return")

    # An account chosen with the mouse; its user name unmasked by its hide box.
    app = find_app()
    main_window = xdotool("search", "--sync", "--onlyvisible", "--name", "^Quillet ").split()[0]
    click(find(app, "table cell", env["CATEGORY"]), within=24)
    click(find(app, "table cell", env["ACCOUNT"]), within=24)
    hide_boxes = by_height(n for n in walk(app) if n.getRoleName() == "check box" and showing(n))
    click(hide_boxes[0])
    xdotool("mousemove", "--sync", "0", "0")
    shoot(main_window, "main-window-open")

    edit_dialogs(app, main_window, text)

    # "更改密码": the old password, the new one and its verification.
    click(find(app, "menu item", file_menu["text"]))
    xdotool("key", menu_key(file_menu, 32774))
    dialog = window_titled(text["10014"])
    for i, typed in enumerate((password, "New-Passw0rd", "New-Passw0rd")):
        if i > 0:
            xdotool("key", "Tab")
        type_text(typed)
    shoot(dialog, "password-change")
    xdotool("key", "Escape")

    # "新建文件": a file name in the file dialog, then the new password twice.
    click(find(app, "menu item", file_menu["text"]))
    xdotool("key", menu_key(file_menu, 32777))
    window_titled(text["10035"])
    type_text("new-vault")
    xdotool("key", "Return")
    dialog = window_titled(text["10010"])
    type_text("Fresh-Start-7")
    xdotool("key", "Tab")
    type_text("Fresh-Start-7")
    shoot(dialog, "password-new")

    # The on-screen keyboard under the dialog, aimed at the verification field.
    dialogs = strings["dialogs"]
    new_password = window_object(app, text["10010"])
    click(find(new_password, "push button", dialogs["129"]["controls"]["1053"]))
    keyboard = window_titled(dialogs["137"]["caption"])
    xdotool("mousemove", "--sync", "0", "0")
    shoot_together([dialog, keyboard], "keyboard")
    click(find(new_password, "push button", dialogs["129"]["controls"]["1053"]))

    # The password generator from the dialog's "构造密码": clear, then masked.
    click(find(new_password, "push button", dialogs["129"]["controls"]["1052"]))
    generator = window_titled(dialogs["133"]["caption"])
    shoot(generator, "generator")
    click(find(window_object(app, dialogs["133"]["caption"]), "check box", dialogs["133"]["controls"]["1047"]))
    shoot(generator, "generator-masked")
    xdotool("key", "Escape")
    window_titled(text["10010"])

    # A weak password, typed into both fields: the question whether to use it anyway,
    # Cancel its default, which goes back to the dialog.
    fields = by_height(n for n in walk(new_password)
                       if n.getRoleName() in ("password text", "entry", "text") and showing(n))
    for field in fields[:2]:
        click(field)
        xdotool("key", "ctrl+a", "BackSpace")
        type_text("Abc12345")
    xdotool("key", "Return")
    shoot(window_titled(text["61800"]), "weak-password-question")
    xdotool("key", "Escape")
    window_titled(text["10010"])
    xdotool("key", "Escape")

    # "导出" and "导入" from the "编辑" menu; the import reads IMPORT_FILE and ends
    # with its report.
    edit_menu = strings["menus"]["130"][2]
    dialogs = strings["dialogs"]
    click(find(app, "menu item", edit_menu["text"]))
    xdotool("key", menu_key(edit_menu, 32803))
    dialog = window_titled(dialogs["134"]["caption"])
    shoot(dialog, "export")
    # Tab-separated text of everything: a remark holds a line break, so it asks first;
    # Cancel (its default) leaves the dialog open.
    xdotool("key", "Return")
    question = window_titled(text["61800"])
    shoot(question, "export-question")
    xdotool("key", "Escape")
    window_titled(dialogs["134"]["caption"])
    xdotool("key", "Escape")

    click(find(app, "menu item", edit_menu["text"]))
    xdotool("key", menu_key(edit_menu, 32801))
    dialog = window_titled(dialogs["135"]["caption"])
    shoot(dialog, "import")
    click(find(app, "text", dialogs["135"]["controls"]["static:4"]))
    xdotool("key", "ctrl+a")
    type_text(env["IMPORT_FILE"])
    xdotool("key", "Return")
    shoot(window_titled(text["62410"]), "import-report")
    xdotool("key", "Return")

    # "锁定": the title names the locked file, the help panel says how to open it again.
    xdotool("windowfocus", "--sync", main_window)
    xdotool("key", "ctrl+l")
    locked = text["62302"].replace("%1", "sample.psw")
    window = xdotool("search", "--sync", "--onlyvisible", "--name", "%s$" % locked.replace("(", "\\(").replace(
        ")", "\\)")).split()[0]
    shoot(window, "main-window-locked")


if __name__ == "__main__":
    main()
