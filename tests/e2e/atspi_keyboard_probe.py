"""Drives quillet by keyboard alone and checks each step from outside.

quillet was started with the database named on its command line. After the
password: Ctrl+F puts the cursor in the search bar, a typed user name and Enter
select its account (seen over AT-SPI), Ctrl+C puts the password on the clipboard
(read by xclip, another X client, with the clipboard managers' secret hint), Esc in
the search bar hides the bar and leaves the program running, Ctrl+Q ends it.
"""

import os
import subprocess
import time

import pyatspi

from atspi_support import alive, fail, find_app, main_window, showing, type_database_password, wait_for, walk, xdotool

ACCOUNT, PASSWORD = "邮箱", "Acc0unt-Pa55"
ITEM_ROLES = ("tree item", "table cell", "list item")


def xclip(*target):
    result = subprocess.run(["timeout", "20", "xclip", "-o", "-selection", "clipboard", *target],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return result.stdout.decode("utf-8")


def focused(app):
    for node in walk(app):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def search_entry(window):
    """The search bar's text field, while the bar shows."""
    for node in walk(window):
        if node.getRoleName() in ("entry", "text") and showing(node) and node.getState().contains(
                pyatspi.STATE_EDITABLE) and not node.getState().contains(pyatspi.STATE_READ_ONLY):
            return node
    return None


def selected_item(window, name):
    for node in walk(window):
        if node.getRoleName() in ITEM_ROLES and node.name == name and \
                node.getState().contains(pyatspi.STATE_SELECTED):
            return node
    return None


def main():
    type_database_password(os.environ["QUILLET_PASSWORD"])
    app = find_app()
    window = main_window(app)
    pid = app.get_process_id()
    wait_for("the tree", lambda: next((n for n in walk(window) if n.getRoleName() in ITEM_ROLES), None))
    wid = xdotool("search", "--sync", "--onlyvisible", "--name", "^Quillet").split()[0]
    xdotool("windowfocus", "--sync", wid)

    if search_entry(window) is not None:
        fail("the search bar shows before Ctrl+F")
    xdotool("key", "ctrl+f")
    entry = wait_for("the search bar", lambda: search_entry(window))
    wait_for("the cursor in the search text",
             lambda: True if entry.getState().contains(pyatspi.STATE_FOCUSED) else None)
    xdotool("type", "--delay", "40", "zhang")
    xdotool("key", "Return")
    wait_for("account %s selected by the search" % ACCOUNT, lambda: selected_item(window, ACCOUNT))
    print("Ctrl+F, a user name and Enter selected", ACCOUNT)

    xdotool("key", "ctrl+c")
    wait_for("the password on the clipboard", lambda: True if xclip() == PASSWORD else None)
    hint = xclip("-t", "x-kde-passwordManagerHint")
    if hint != "secret":
        fail("the copied password tells clipboard managers %r, not 'secret'" % hint)
    print("Ctrl+C put the password on the clipboard, marked secret")

    # The search put the cursor in the field it matched; Esc there would end the
    # program. Ctrl+F takes the cursor back to the bar, where Esc hides it.
    xdotool("key", "ctrl+f")
    wait_for("the cursor back in the search text",
             lambda: True if entry.getState().contains(pyatspi.STATE_FOCUSED) else None)
    xdotool("key", "Escape")
    wait_for("the search bar hidden", lambda: True if search_entry(window) is None else None)
    time.sleep(0.5)
    if not alive(pid):
        fail("Esc in the search bar ended the program")
    print("Esc in the search bar hid it; the program runs on")

    xdotool("key", "ctrl+q")
    wait_for("the program to end", lambda: True if not alive(pid) else None)
    print("Ctrl+Q ended the program")
    print("ok")


if __name__ == "__main__":
    main()
