"""Opens the account dialog on an account and reads and sets it over AT-SPI.

quillet was started with the database named on its command line. The probe types
the password, selects the account with the mouse, opens "编辑 → 修改" with the
keyboard, and then, as another program on the accessibility bus, looks for the
account's user name and password everywhere in the application (with the edits
masked, and again after unticking their hide boxes) and tries to set both edits.
It ends the dialog with "确定", so that the caller can check the saved file.
"""

import os

from atspi_support import (by_height, checked, click, fail, find_app, main_window, showing, showing_object,
                           texts_of, type_database_password, wait_for, walk, xdotool)

CATEGORY, ACCOUNT = "工作", "邮箱"
SECRETS = ["zhang.san", "Acc0unt-Pa55"]


def nothing_readable(app, when):
    for node in walk(app):
        for text in texts_of(node):
            for secret in SECRETS:
                if secret in text:
                    fail("%s: %r readable in a %s named %r" % (when, secret, node.getRoleName(), node.name))
    print("%s: nothing of the account is readable" % when)


def main():
    type_database_password(os.environ["QUILLET_PASSWORD"])

    app = find_app()
    window = main_window(app)
    item = lambda name: showing_object(window, ("tree item", "table cell", "list item"), name)
    click(wait_for("category item", lambda: item(CATEGORY)), within=30)
    click(wait_for("account item", lambda: item(ACCOUNT)), within=30)
    click(wait_for("menu 编辑", lambda: showing_object(app, ("menu item", "menu"), "编辑")))
    xdotool("key", "m")  # 修改(&M)
    account_dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^修改帐户的资料$").split()[0]
    xdotool("windowfocus", "--sync", account_dialog)

    nothing_readable(app, "masked")
    node = wait_for("the dialog on the bus", lambda: next(
        (app.getChildAtIndex(i) for i in range(app.childCount)
         if app.getChildAtIndex(i) is not None and app.getChildAtIndex(i).name == "修改帐户的资料"), None))
    edits = [n for n in walk(node) if n.getRoleName() in ("password text", "entry", "text") and showing(n)
             and n.name in ("帐号", "密码")]
    if len(edits) != 2:
        fail("user name and password edits found: %d" % len(edits))
    # Top to bottom: name, account, password, URL, remark, and the one-time code of
    # the second format.
    boxes = by_height([n for n in walk(node) if n.getRoleName() == "check box" and showing(n)])
    if len(boxes) != 6:
        fail("hide boxes of the dialog found: %d" % len(boxes))
    click(boxes[1])
    click(boxes[2])
    wait_for("the two boxes unticked", lambda: True if not any(checked(b) for b in boxes[1:3]) else None)
    nothing_readable(app, "in clear")

    for edit in edits:
        try:
            edit.queryEditableText().setTextContents("intruder")
            edit.queryEditableText().insertText(0, "intruder", 8)
        except NotImplementedError:
            pass
    nothing_readable(app, "after setting")
    ok = wait_for("确定", lambda: showing_object(node, ("push button",), "确定"))
    database = os.environ["QUILLET_FILE"]
    written = os.stat(database).st_mtime_ns
    ok.queryAction().doAction(0)
    # "确定" saves the account: the file is replaced.
    wait_for("the save", lambda: True if os.stat(database).st_mtime_ns != written else None, timeout=10)
    print("ok")


if __name__ == "__main__":
    main()
