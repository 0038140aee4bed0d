"""The window follows its file while nobody touches it.

quillet was started with the database named on its command line. After the password,
nothing more is given to the window: quillet-cli adds a category to the file, and
the new category must be in the tree (read over AT-SPI) within 2 s. Then, with
nothing changing, the window's threads together may wake only a few times in 10 s
(their context switches, counted in /proc).
"""

import glob
import os
import subprocess
import time

from atspi_support import fail, find_app, main_window, showing_object, type_database_password, wait_for

ITEM_ROLES = ("tree item", "table cell", "list item")
NEW_CATEGORY = "外来"
MAX_IDLE_WAKES = 20


def wakes(pid):
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as lines:
                for line in lines:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def main():
    type_database_password(os.environ["QUILLET_PASSWORD"])
    app = find_app()
    window = main_window(app)
    wait_for("category item 工作", lambda: showing_object(window, ITEM_ROLES, "工作"))
    pid = app.get_process_id()
    time.sleep(1)  # the window has settled after opening

    subprocess.run(["timeout", "30", os.environ["QUILLET_CLI"], "--password-stdin", "add-category",
                    os.environ["QUILLET_FILE"], NEW_CATEGORY],
                   input=(os.environ["QUILLET_PASSWORD"] + "\n").encode(), check=True)
    added = time.time()
    wait_for("category %s added by another program" % NEW_CATEGORY,
             lambda: showing_object(window, ITEM_ROLES, NEW_CATEGORY), timeout=10)
    took = time.time() - added
    if took > 2:
        fail("the outside change showed only after %.1f s" % took)
    print("the category added outside showed after %.1f s" % took)

    time.sleep(6)  # the reload's title note has gone
    before = wakes(pid)
    time.sleep(10)
    woke = wakes(pid) - before
    if woke > MAX_IDLE_WAKES:
        fail("the idle window woke %d times in 10 s" % woke)
    print("the idle window woke %d times in 10 s" % woke)


if __name__ == "__main__":
    main()
