"""Reads the detail panel and the account dialog of an account with a one-time code
and extra fields over AT-SPI, as another program on the bus would.

quillet was started on a second-format database whose account 工作/邮箱 has a
one-time code, a protected field and an ordinary one. The probe types the password
and selects the account; the panel then shows the code. Neither the code (of this
period or the ones around it), nor the protected value, nor the code's secret may be
readable anywhere in the application; the seconds the code has left must be, and
must count down. Then "编辑 → 修改" opens the account dialog, where the secret and
the protected value must stay unreadable too, also with the code's hide box
unticked. The dialog is cancelled.
"""

import base64
import hashlib
import hmac
import os
import re
import struct
import time

from atspi_support import (by_height, checked, click, fail, find_app, main_window, showing, showing_object, texts_of,
                           type_database_password, wait_for, walk, xdotool)

CATEGORY, ACCOUNT = "工作", "邮箱"
SECRET = os.environ["OTP_SECRET"]
PROTECTED_VALUE = os.environ["PROTECTED_VALUE"]
SECONDS_LEFT = re.compile(r"^还剩 (\d+) 秒$")


def code_at(moment):
    key = base64.b32decode(SECRET)
    digest = hmac.new(key, struct.pack(">Q", int(moment) // 30), hashlib.sha1).digest()
    offset = digest[-1] & 0x0F
    number = struct.unpack(">I", digest[offset:offset + 4])[0] & 0x7FFFFFFF
    return "%06d" % (number % 1000000)


def secrets_now():
    now = time.time()
    return [code_at(now + shift) for shift in (-30, 0, 30)] + [SECRET, SECRET.lower(), PROTECTED_VALUE]


def nothing_readable(app, when):
    secrets = secrets_now()
    for node in walk(app):
        for text in texts_of(node):
            for secret in secrets:
                if secret in text:
                    fail("%s: %r readable in a %s named %r" % (when, secret, node.getRoleName(), node.name))
    print("%s: neither the code, the secret nor the protected value is readable" % when)


def seconds_left(app):
    for node in walk(app):
        if not showing(node):
            continue
        for text in texts_of(node):
            match = SECONDS_LEFT.match(text)
            if match:
                return int(match.group(1))
    return None


def main():
    type_database_password(os.environ["QUILLET_PASSWORD"])
    app = find_app()
    window = main_window(app)
    item = lambda name: showing_object(window, ("tree item", "table cell", "list item"), name)
    click(wait_for("category item", lambda: item(CATEGORY)), within=30)
    click(wait_for("account item", lambda: item(ACCOUNT)), within=30)

    first = wait_for("the seconds left", lambda: seconds_left(app))
    if not 1 <= first <= 30:
        fail("seconds left out of range: %d" % first)
    # The label follows the clock: within a few seconds it shows another number.
    wait_for("the seconds left counting", lambda: True if seconds_left(app) not in (None, first) else None,
             timeout=5)
    print("the seconds left are readable: %d, then %d" % (first, seconds_left(app)))
    nothing_readable(app, "panel")

    click(wait_for("menu 编辑", lambda: showing_object(app, ("menu item", "menu"), "编辑")))
    xdotool("key", "m")  # 修改(&M)
    dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^修改帐户的资料$").split()[0]
    xdotool("windowfocus", "--sync", dialog)
    node = wait_for("the dialog on the bus", lambda: next(
        (app.getChildAtIndex(i) for i in range(app.childCount)
         if app.getChildAtIndex(i) is not None and app.getChildAtIndex(i).name == "修改帐户的资料"), None))
    nothing_readable(app, "dialog, masked")
    # The hide boxes from the top: name, user name, password, URL, remark, code.
    boxes = by_height([n for n in walk(node) if n.getRoleName() == "check box" and showing(n) and n.name == "隐藏"])
    if len(boxes) != 6:
        fail("hide boxes of the dialog found: %d" % len(boxes))
    code_hide = boxes[5]
    click(code_hide)
    wait_for("the code's box unticked", lambda: True if not checked(code_hide) else None)
    nothing_readable(app, "dialog, code in clear")
    xdotool("key", "Escape")
    wait_for("the dialog closed", lambda: True if showing_object(app, ("dialog",), "修改帐户的资料") is None else None)
    print("ok")


if __name__ == "__main__":
    main()
