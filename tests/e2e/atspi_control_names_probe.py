"""Reads, as a screen reader does, the name of every control that used to have none or
one it shared, and checks that no secret comes along.

Run by atspi_open_database.sh in place of its own probe: quillet was started with the
database named on its command line. The probe types the password, selects the account
with the mouse, and then, as another program on the accessibility bus, reads:
- the main window's role (a frame, not a dialog);
- the detail panel's four copy buttons and four hide boxes, each named for its field;
- the menu items: the item's text as its name, its key as its key binding;
- the password generator's two edits: the password by its label only, the length by its
  label and its value;
- the export dialog's path: its name and the path;
- the on-screen keyboard (from the account dialog's "键盘"): every key has a name, a
  character key its place in its row, never its face.
Everything read is printed as one table. At the end no secret of the account nor the
generated password is among anything any object of the application gives.
"""

import os
import subprocess

import pyatspi

from atspi_support import click, fail, find_app, main_window, showing, showing_object, texts_of, \
    type_database_password, wait_for, walk, xdotool

CATEGORY, ACCOUNT = "工作", "邮箱"
SECRET_PARTS = ["zhang.san", "Acc0unt-Pa55", "mail.example.com", "秘密"]
ITEM_ROLES = ("tree item", "table cell", "list item")
EDIT_ROLES = ("password text", "entry", "text")

COPY_BUTTONS = ["复制帐号", "复制密码", "复制网址", "复制备注"]
HIDE_BOXES = ["隐藏帐号", "隐藏密码", "隐藏网址", "隐藏备注"]
# Menu item (name as read) → key binding.
MENU_KEYS = {
    "打开文件(O)": "Ctrl+O",
    "关闭文件(C)": "Ctrl+W",
    "锁定(L)": "Ctrl+L",
    "新增分类(L)": "Ctrl+Shift+N",
    "新增帐户(Z)": "Ctrl+N",
    "修改(M)": "Ctrl+E",
    "上移(U)": "Ctrl+Up",
    "复制帐号(B)": "Ctrl+B",
    "复制密码(K)": "Ctrl+C",
    "复制网址(J)": "Ctrl+U",
    "打开网址(G)": "Ctrl+Shift+U",
    "查找(S)": "Ctrl+F",
}
KEYBOARD_KEYS = ["Tab", "空格", "重置顺序", "大小写切换", "后退", "删除", "头", "尾", "左", "右"] + [
    "第 %d 排第 %d 个键" % (row + 1, key + 1) for row, count in enumerate((13, 12, 11, 11)) for key in range(count)]
# Every face of the keyboard's character keys, unshifted and shifted.
FACES = set("`1234567890-=qwertyuiop[]asdfghjkl;'zxcvbnm,./\\" "~!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?|")

table = []


def row(what, role, name, read=""):
    table.append((what, role, name, read))


def key_binding(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return ""
    return action.getKeyBinding(0) if action.nActions > 0 else ""


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def gone(node):
    try:
        return not showing(node)
    except Exception:  # the object left the bus with its window
        return True


def window_named(app, name):
    return wait_for("window " + name, lambda: next(
        (app.getChildAtIndex(i) for i in range(app.childCount)
         if app.getChildAtIndex(i) is not None and app.getChildAtIndex(i).name == name
         and showing(app.getChildAtIndex(i))), None))


def focus_main_window():
    xdotool("windowfocus", "--sync", xdotool("search", "--sync", "--onlyvisible", "--name", "^Quillet").split()[0])


def open_from_menu(app, menu, mnemonic, title):
    """Opens a dialog as a person does: the menu on the bar, then the item's letter."""
    focus_main_window()
    click(wait_for("menu " + menu, lambda: showing_object(app, ("menu item", "menu"), menu)))
    xdotool("key", mnemonic)
    dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % title).split()[0]
    xdotool("windowfocus", "--sync", dialog)
    return window_named(app, title)


def clipboard():
    result = subprocess.run(["timeout", "20", os.environ["QUILLET_CLIPBOARD"]], stdout=subprocess.PIPE)
    return result.stdout.decode("utf-8")


def main_window_and_panel(app, window):
    role = window.getRoleName()
    row("main window", role, window.name)
    if role != "frame":
        fail("the main window's role is %r, not 'frame'" % role)

    item = lambda name: showing_object(window, ITEM_ROLES, name)
    click(wait_for("category item", lambda: item(CATEGORY)), within=30)
    account = wait_for("account item", lambda: item(ACCOUNT))
    click(account, within=30)
    wait_for("the account selected", lambda: True if account.getState().contains(pyatspi.STATE_SELECTED) else None)

    buttons = [n for n in walk(window) if n.getRoleName() == "push button" and showing(n)]
    boxes = [n for n in walk(window) if n.getRoleName() == "check box" and showing(n)]
    for node in buttons + boxes:
        row("detail panel", node.getRoleName(), node.name)
    if sorted(n.name for n in buttons) != sorted(COPY_BUTTONS + ["网址", "备注"]):
        fail("the panel's buttons read %r" % [n.name for n in buttons])
    if sorted(n.name for n in boxes) != sorted(HIDE_BOXES):
        fail("the panel's check boxes read %r" % [n.name for n in boxes])


def menu_items(window):
    items = [n for n in walk(window) if n.getRoleName() == "menu item"]
    with_tab = [n.name for n in items if "\t" in (n.name or "")]
    if with_tab:
        fail("menu items carry their key in the name: %r" % with_tab)
    found = {}
    for node in items:
        if node.name in MENU_KEYS and node.name not in found:
            found[node.name] = key_binding(node)
    for name, key in MENU_KEYS.items():
        if name not in found:
            fail("no menu item %r" % name)
        row("menu item", "menu item", name, "key " + (found[name] or "(none)"))
        if found[name] != key:
            fail("%r has the key binding %r, not %r" % (name, found[name], key))


def generator(app):
    dialog = open_from_menu(app, "常规", "k", "构造密码")
    edits = {n.name: n for n in walk(dialog) if n.getRoleName() in EDIT_ROLES and showing(n)}
    for name, node in sorted(edits.items()):
        row("generator", node.getRoleName(), name, repr(text_of(node)))
    if sorted(edits) != ["密码", "长度"]:
        fail("the generator's edits read %r" % sorted(edits))
    if text_of(edits["长度"]) != "16":
        fail("the length reads %r, not '16'" % text_of(edits["长度"]))
    if text_of(edits["密码"]):
        fail("the generated password is readable")
    # "复制" puts the password on the clipboard, where this probe learns it.
    wait_for("复制", lambda: showing_object(dialog, ("push button",), "复制")).queryAction().doAction(0)
    password = wait_for("the password on the clipboard", lambda: clipboard() or None)
    xdotool("key", "Escape")
    wait_for("the generator closed", lambda: True if gone(dialog) else None)
    return password


def export_path(app):
    dialog = open_from_menu(app, "编辑", "o", "导出")
    edits = [n for n in walk(dialog) if n.getRoleName() in EDIT_ROLES and showing(n)]
    for node in edits:
        row("export", node.getRoleName(), node.name, repr(text_of(node)))
    if [n.name for n in edits] != ["导出到文件"]:
        fail("the export dialog's edits read %r" % [n.name for n in edits])
    if not (text_of(edits[0]) or "").endswith("/Output.txt"):
        fail("the export path reads %r" % text_of(edits[0]))
    xdotool("key", "Escape")
    wait_for("the export dialog closed", lambda: True if gone(dialog) else None)


def keyboard(app):
    dialog = open_from_menu(app, "编辑", "m", "修改帐户的资料")
    wait_for("键盘", lambda: showing_object(dialog, ("push button",), "键盘")).queryAction().doAction(0)
    keys_window = window_named(app, "Quillet键盘")
    keys = [n for n in walk(keys_window) if n.getRoleName() == "push button"]
    names = sorted(n.name for n in keys)
    row("keyboard", "push button", "%d keys" % len(keys), ", ".join(KEYBOARD_KEYS[:10]) + ", 第 1 排第 1 个键 …")
    if names != sorted(KEYBOARD_KEYS):
        fail("the keyboard's keys read %r" % names)
    for node in keys:
        faces = [t for t in texts_of(node) if t in FACES]
        if faces:
            fail("the key %r gives its face %r" % (node.name, faces))
    # Esc in the account dialog cancels it; the keyboard hides with it.
    xdotool("windowfocus", "--sync", xdotool("search", "--sync", "--onlyvisible", "--name", "^修改帐户的资料$").split()[0])
    xdotool("key", "Escape")
    wait_for("the account dialog closed", lambda: True if gone(dialog) else None)


def main():
    type_database_password(os.environ["QUILLET_PASSWORD"])
    app = find_app()
    window = main_window(app)
    main_window_and_panel(app, window)
    menu_items(window)
    password = generator(app)
    export_path(app)
    keyboard(app)

    width = max(len(r[0]) for r in table)
    for what, role, name, read in table:
        print("%-*s  %-14s  %-22s  %s" % (width, what, role, name, read))

    for node in walk(app):
        for text in texts_of(node):
            for secret in SECRET_PARTS + [password]:
                if secret in text:
                    fail("%r readable in a %s named %r" % (secret, node.getRoleName(), node.name))
    print("no secret is readable")
    print("ok")


if __name__ == "__main__":
    main()
