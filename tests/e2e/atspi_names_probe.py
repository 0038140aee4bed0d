"""Reads the main window over AT-SPI as a screen reader does, with a database open.

Run by atspi_open_database.sh in place of its own probe: quillet was started with the
database named on its command line; the probe types the password with xdotool, then, as
another program on the accessibility bus, checks:
- the tree is named for what it holds, its hidden header reads the same (not a number),
  and its rows read as the tree shows them: the categories, then, once a category is
  clicked open, its account under it;
- every showing label and menu item reads a name, the text it shows (menus without
  their mnemonic marks); the copy buttons and hide boxes read the field they act on;
- the protected detail edits read their labels and nothing else;
- no secret of the account (user name, password, URL, remark) is among anything any
  object of the application gives: names, descriptions, texts, values.
"""

import os

import pyatspi

from atspi_support import click, fail, find_app, main_window, showing, showing_object, texts_of, type_database_password, \
    wait_for, walk

TREE_NAME = "分类和帐户"
CATEGORIES = ["工作", "家"]
ACCOUNT = "邮箱"
LABELS = ["帐号", "密码"]
BUTTONS = ["网址", "备注", "复制帐号", "复制密码", "复制网址", "复制备注"]
HIDE_BOXES = ["隐藏帐号", "隐藏密码", "隐藏网址", "隐藏备注"]
PROTECTED = ["帐号", "密码", "网址", "备注"]
SECRET_PARTS = ["zhang.san", "Acc0unt-Pa55", "mail.example.com", "秘密"]


def rows(tree):
    table = tree.queryTable()
    return [table.getAccessibleAt(r, 0).name for r in range(table.nRows)]


def main():
    type_database_password(os.environ["QUILLET_PASSWORD"])
    app = find_app()
    window = main_window(app)
    wait_for("category item", lambda: showing_object(window, ("table cell", "tree item"), CATEGORIES[0]))

    tree = next((n for n in walk(window) if n.getRoleName() in ("tree", "tree table")), None)
    if tree is None:
        fail("no tree")
    if tree.name != TREE_NAME:
        fail("the tree reads %r, not %r" % (tree.name, TREE_NAME))
    headers = [tree.getChildAtIndex(i).name for i in range(tree.childCount)
               if tree.getChildAtIndex(i).getRoleName() == "table column header"]
    if any(h != TREE_NAME for h in headers):
        fail("the tree's header reads %r" % headers)
    if rows(tree) != CATEGORIES:
        fail("the tree's rows read %r" % rows(tree))
    click(showing_object(window, ("table cell", "tree item"), CATEGORIES[0]), within=30)
    wait_for("the account row", lambda: True if rows(tree) == [CATEGORIES[0], ACCOUNT] + CATEGORIES[1:] else None)
    print("tree reads %r: %r" % (tree.name, rows(tree)))

    def names(role):
        return sorted(n.name for n in walk(window) if n.getRoleName() == role and showing(n))

    if names("label") != sorted(LABELS + [""]):  # the panel's page reads as its text, not as a name
        fail("labels read %r" % names("label"))
    if names("push button") != sorted(BUTTONS):
        fail("buttons read %r" % names("push button"))
    if names("check box") != sorted(HIDE_BOXES):
        fail("check boxes read %r" % names("check box"))
    menu_items = [n for n in walk(window) if n.getRoleName() == "menu item"]
    unnamed = [n for n in menu_items if not n.name or "&" in n.name]
    if len(menu_items) < 40 or unnamed:
        fail("%d menu items, %d without a proper name" % (len(menu_items), len(unnamed)))
    for top in ("常规", "文件", "编辑", "显示"):
        if showing_object(window, ("menu item",), top) is None:
            fail("no menu " + top)
    print("labels, buttons, check boxes and %d menu items read what they show" % len(menu_items))

    edits = [n for n in walk(window) if n.getRoleName() in ("password text", "entry", "text") and showing(n)]
    if sorted(n.name for n in edits) != sorted(PROTECTED):
        fail("detail edits read %r" % sorted(n.name for n in edits))
    for edit in edits:
        if [t for t in texts_of(edit)[1:] if t not in ("", "0.0")] or edit.queryText().characterCount != 0:
            fail("the %s edit gives %r" % (edit.name, texts_of(edit)))
    for node in walk(app):
        for text in texts_of(node):
            for secret in SECRET_PARTS:
                if secret in text:
                    fail("%r readable in a %s named %r" % (secret, node.getRoleName(), node.name))
    print("the protected edits read their labels only; no secret is readable")
    print("ok")


if __name__ == "__main__":
    main()
