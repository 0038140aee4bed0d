"""Opens a first-format database in quillet and pictures the offer to upgrade it.

quillet runs on a virtual X display with the file named on its command line; this
script types its password and saves a picture of the question that follows, then
answers it with Escape ("not now"), which leaves the file as it is. Environment: SET
(resource set name), DB_PASSWORD, OUT (picture prefix), ROOT (repository).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot_database import shoot, strings, type_text, window_titled, xdotool  # noqa: E402


def main():
    text = strings["strings"]
    prompt = text["61858"].replace("%s", "old.psw")
    window_titled(prompt)
    type_text(os.environ["DB_PASSWORD"])
    xdotool("key", "Return")
    shoot(window_titled(text["61800"]), "upgrade-offer")
    xdotool("key", "Escape")


if __name__ == "__main__":
    main()
