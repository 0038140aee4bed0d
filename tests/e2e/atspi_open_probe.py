"""Opens a database in quillet as a person would, then reads it over AT-SPI.

quillet was started with the database named on its command line. The probe types
the password into the password dialog with xdotool, clicks a category and one of
its accounts with the mouse, and then, as another program on the accessibility bus:
- finds the category and account names in the tree;
- finds none of the account's user name, password, URL or remark anywhere in the
  application's accessible objects (names, descriptions, texts, values);
- fails to set any of the four detail edits: after each attempt the edit's copy
  button still copies the account's own text (read back from the X clipboard),
  marked secret for clipboard managers.
"""

import os
import subprocess
import time

import pyatspi

from atspi_support import (by_height, click, fail, find_app, main_window, showing_object, texts_of,
                           type_database_password, wait_for, walk)

CATEGORY, ACCOUNT, OTHER_CATEGORY = "工作", "邮箱", "家"
# The detail edits top to bottom, with what the account holds in each.
FIELDS = [("帐号", "zhang.san"), ("密码", "Acc0unt-Pa55"),
          ("网址", "https://mail.example.com/login"), ("备注", "备注：秘密")]
SECRET_PARTS = ["zhang.san", "Acc0unt-Pa55", "mail.example.com", "秘密"]


def tree_item(window, name):
    return showing_object(window, ("tree item", "table cell", "list item"), name)


def clipboard(*mime_type):
    result = subprocess.run(["timeout", "20", os.environ["QUILLET_CLIPBOARD"], *mime_type],
                            stdout=subprocess.PIPE)
    return result.stdout.decode("utf-8")


def main():
    # The password dialog, as the command line opened it; typed as a person types.
    type_database_password(os.environ["QUILLET_PASSWORD"])

    app = find_app()
    window = main_window(app)
    category = wait_for("category item " + CATEGORY, lambda: tree_item(window, CATEGORY))
    if tree_item(window, OTHER_CATEGORY) is None:
        fail("the tree lacks " + OTHER_CATEGORY)
    click(category, within=30)
    account = wait_for("account item " + ACCOUNT, lambda: tree_item(window, ACCOUNT))
    click(account, within=30)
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
    # The code's copy button is there but hidden while the account has no code.
    copies = by_height([n for n in walk(window) if n.getRoleName() == "push button" and n.name.startswith("复制")
                        and n.getState().contains(pyatspi.STATE_SHOWING)])
    if len(copies) != 4:
        fail("copy buttons found: %r" % [n.name for n in copies])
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
        hint = clipboard("x-kde-passwordManagerHint")
        if hint != "secret":
            fail("the copy of %s tells clipboard managers %r, not 'secret'" % (name, hint))
    print("no field of the account could be set; every copy is marked secret")
    print("ok")


if __name__ == "__main__":
    main()
