"""Opens a database in quillet as a person would, then reads it over AT-SPI.

quillet was started with the database named on its command line. The probe types
the password into the password dialog with xdotool, clicks a category and one of
its accounts with the mouse, and then, as another program on the accessibility bus:
- finds the category and account names in the tree;
- finds none of the account's user name, password, URL or remark anywhere in the
  application's accessible objects (names, descriptions, texts, values);
- fails to set any of the four detail edits: after each attempt the edit's copy
  button still copies the account's own text (read back from the X clipboard).
"""

import os
import subprocess
import sys
import time

import pyatspi

CATEGORY, ACCOUNT, OTHER_CATEGORY = "工作", "邮箱", "家"
# The detail edits top to bottom, with what the account holds in each.
FIELDS = [("帐号", "zhang.san"), ("密码", "Acc0unt-Pa55"),
          ("网址", "https://mail.example.com/login"), ("备注", "备注：秘密")]
SECRET_PARTS = ["zhang.san", "Acc0unt-Pa55", "mail.example.com", "秘密"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def xdotool(*args, timeout=30):
    result = subprocess.run(["timeout", str(timeout), "xdotool", *args],
                            stdout=subprocess.PIPE, text=True)
    if result.returncode != 0:
        fail("xdotool %s failed (%d)" % (" ".join(args), result.returncode))
    return result.stdout.strip()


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
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fail("no " + what)


def tree_item(window, name):
    for node in walk(window):
        if node.getRoleName() in ("tree item", "table cell", "list item") and node.name == name \
                and showing(node):
            return node
    return None


def click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", "--sync", str(x + min(w // 2, 30)), str(y + h // 2))
    xdotool("click", "1")


def texts_of(node):
    """Everything a reader can get from one accessible object."""
    found = [node.name or "", node.description or ""]
    try:
        text = node.queryText()
        found.append(text.getText(0, -1) or "")
    except NotImplementedError:
        pass
    try:
        found.append(str(node.queryValue().currentValue))
    except NotImplementedError:
        pass
    return found


def clipboard():
    result = subprocess.run(["timeout", "20", os.environ["QUILLET_CLIPBOARD"]],
                            stdout=subprocess.PIPE)
    return result.stdout.decode("utf-8")


def by_height(nodes):
    return sorted(nodes, key=lambda n: n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[1])


def main():
    # The password dialog, as the command line opened it; typed as a person types.
    dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^请输入文件的密码$").split()[0]
    xdotool("windowfocus", "--sync", dialog)
    xdotool("type", "--delay", "40", os.environ["QUILLET_PASSWORD"])
    xdotool("key", "Return")

    app = find_app()
    window = main_window(app)
    category = wait_for("category item " + CATEGORY, lambda: tree_item(window, CATEGORY))
    if tree_item(window, OTHER_CATEGORY) is None:
        fail("the tree lacks " + OTHER_CATEGORY)
    click(category)
    account = wait_for("account item " + ACCOUNT, lambda: tree_item(window, ACCOUNT))
    click(account)
    wait_for("selected account", lambda: True if account.getState().contains(pyatspi.STATE_SELECTED) else None)
    print("tree shows %s, %s, %s; %s selected" % (CATEGORY, ACCOUNT, OTHER_CATEGORY, ACCOUNT))

    # Nothing of the account can be read anywhere.
    for node in walk(app):
        for text in texts_of(node):
            for secret in SECRET_PARTS:
                if secret in text:
                    fail("%r readable in a %s named %r" % (secret, node.getRoleName(), node.name))
    edits = {n.name: n for n in walk(window)
             if n.getRoleName() in ("password text", "entry", "text") and n.name in dict(FIELDS)}
    if sorted(edits) != sorted(dict(FIELDS)):
        fail("detail edits found: %r" % sorted(edits))
    print("no field of the account is readable")

    # Nothing can be set: each edit keeps the account's text, as its copy button shows.
    copies = by_height([n for n in walk(window) if n.getRoleName() == "push button" and n.name == "复制"])
    if len(copies) != 4:
        fail("copy buttons found: %d" % len(copies))
    for (name, expected), copy in zip(FIELDS, copies):
        edit = edits[name]
        try:
            edit.queryEditableText().setTextContents("intruder")
            edit.queryEditableText().insertText(0, "intruder", 8)
        except NotImplementedError:
            pass
        copy.queryAction().doAction(0)
        deadline = time.time() + 10
        got = clipboard()
        while got != expected and time.time() < deadline:
            time.sleep(0.2)
            got = clipboard()
        if got != expected:
            fail("after setting %s, its copy button gives %r" % (name, got))
    print("no field of the account could be set")
    print("ok")


if __name__ == "__main__":
    main()
