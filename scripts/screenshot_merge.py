"""Opens a database beside which a file-sync tool left a conflict copy, and pictures
the offer to merge the copy, the report of the merge and the offer to move the copy
to the trash.

quillet runs on a virtual X display with the file named on its command line; this
script types its password, pictures the offer and accepts it, types the copy's
password, pictures the report and closes it, pictures the trash offer and answers it
with Escape (the copy stays). Environment: SET (resource set name), DB_PASSWORD,
COPY_NAME (the copy's file name), OUT (picture prefix), ROOT (repository).
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot_database import shoot, strings, type_text, window_titled, xdotool  # noqa: E402


def answer_password(file_name):
    window_titled(strings["strings"]["61858"].replace("%s", file_name))
    type_text(os.environ["DB_PASSWORD"])
    xdotool("key", "Return")


def main():
    text = strings["strings"]
    answer_password("sample.psw")
    shoot(window_titled(text["61800"]), "conflict-copy-offer")
    xdotool("key", "Return")
    answer_password(os.environ["COPY_NAME"])
    shoot(window_titled(text["62959"]), "merge-report")
    xdotool("key", "Return")
    time.sleep(1)
    shoot(window_titled(text["61800"]), "trash-offer")
    xdotool("key", "Escape")


if __name__ == "__main__":
    main()
