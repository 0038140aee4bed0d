"""Pictures of the search bar, the start-up options, the About box and the "文件" and "显示"
menus with the lock items (see screenshots.sh).

Runs after screenshot_database.py in the same session, with the sample database open
in quillet: shows the search bar from the "编辑" menu, types a text and searches from
the start, then opens "设置启动选项" and "关于" from the "常规" menu, then the "文件" and
"显示" menus. Environment as for screenshot_database.py, plus FIND (the text to search
for).
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.argv = sys.argv[:1]
import screenshot_database as shots  # noqa: E402
from screenshot_database import (click, find, find_app, menu_key, shoot, shoot_together, type_text,  # noqa: E402
                                 window_titled, xdotool)


def dialog_caption(dialog_id):
    return shots.strings["dialogs"][str(dialog_id)]["caption"]


def main():
    general_menu = shots.strings["menus"]["130"][0]
    edit_menu = shots.strings["menus"]["130"][2]
    app = find_app()
    main_window = xdotool("search", "--sync", "--onlyvisible", "--name", "^Quillet ").split()[0]
    xdotool("windowfocus", "--sync", main_window)

    # "查找": the bar in the top panel's place; a text, then "从头查找" (Enter).
    click(find(app, "menu item", edit_menu["text"]))
    xdotool("key", menu_key(edit_menu, 32846))
    type_text(os.environ["FIND"])
    xdotool("key", "Return")
    xdotool("mousemove", "--sync", "0", "0")
    shoot(main_window, "search-bar")

    click(find(app, "menu item", general_menu["text"]))
    xdotool("key", menu_key(general_menu, 32820))
    dialog = window_titled(dialog_caption(140))
    shoot(dialog, "startup-options")
    xdotool("key", "Escape")

    click(find(app, "menu item", general_menu["text"]))
    xdotool("key", menu_key(general_menu, 57664))
    dialog = window_titled(dialog_caption(100))
    shoot(dialog, "about")
    xdotool("key", "Escape")

    # "显示" with the clipboard clearing, the idle lock and the lock with the desktop
    # session ("文件" is pictured with a database open, by screenshot_menus.py). A popup
    # is a window of its own: the picture takes the screen part that holds the program's
    # visible windows.
    menus = shots.strings["menus"]["130"]
    for popup, name in ((menus[3], "view-menu"),):
        click(find(app, "menu item", popup["text"]))
        time.sleep(0.5)
        shoot_together(xdotool("search", "--onlyvisible", "--class", "quillet").split(), name)
        xdotool("key", "Escape")


if __name__ == "__main__":
    main()
