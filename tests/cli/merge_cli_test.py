#!/usr/bin/python3
"""Two copies of one database edited by quillet-cli in turns, then merged.

From a fixed seed, each copy gets 50 random changes (edits, additions, deletions,
moves, category renames), the two copies taking turns, while a model of each copy
follows along. After `quillet-cli merge A B`, every change of either copy is in the
merged file or named by the report, and no account is there twice. Then: merging
again takes nothing, a dry run writes nothing, --delete-other removes B only after
a successful merge, and a format-1 file or another database is refused with A left
as it was.

Usage: merge_cli_test.py QUILLET_CLI
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

CLI = sys.argv[1]
PW = "Merge-Pa55"
OTHER_PW = "Other-Pa55"
FLOOR = ["--kdf-memory", "19", "--kdf-passes", "2"]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def cli(passwords, *args, check=True):
    stdin = "".join(p + "\n" for p in passwords)
    r = subprocess.run([CLI, "--password-stdin", *args], input=stdin, capture_output=True, text=True, timeout=120)
    for p in (PW, OTHER_PW):
        if p in r.stdout or p in r.stderr:
            fail(f"a database password appears in the output of {args}")
    if check and r.returncode != 0:
        raise RuntimeError(f"{args} failed ({r.returncode}): {r.stderr}")
    return r


class Copy:
    """A model of one copy: categories by identity, each with its name and accounts."""

    def __init__(self, path, password, categories):
        self.path, self.password = path, password
        self.categories = {cid: {"name": c["name"], "accounts": list(c["accounts"])} for cid, c in categories.items()}
        self.urls = {}  # account -> the URL this copy last gave it
        # account -> the turn of this copy's last change to it: an edit, or a move
        # (its place is part of the record, so a move counts as a change of it)
        self.touched = {}
        self.added, self.deleted, self.renamed = set(), {}, {}

    def home(self, account):
        for cid, c in self.categories.items():
            if account in c["accounts"]:
                return cid
        return None

    def change(self, rng, side, turn):
        accounts = [a for c in self.categories.values() for a in c["accounts"]]
        kind = rng.choice(["edit", "edit", "edit", "add", "delete", "move", "rename"])
        if kind in ("delete", "move", "edit") and not accounts:
            kind = "add"
        if kind == "edit":
            account = rng.choice(accounts)
            url = f"{side}{turn}"
            cli([self.password], "edit", self.path, self.categories[self.home(account)]["name"], account, "--url", url)
            self.urls[account] = url
            self.touched[account] = turn
        elif kind == "add":
            cid = rng.choice(sorted(self.categories))
            account = f"n{side}{turn}"
            cli([self.password], "add-account", self.path, self.categories[cid]["name"], account)
            self.categories[cid]["accounts"].append(account)
            self.added.add(account)
        elif kind == "delete":
            account = rng.choice(accounts)
            cid = self.home(account)
            cli([self.password], "rm", self.path, self.categories[cid]["name"], account)
            self.categories[cid]["accounts"].remove(account)
            self.deleted[account] = turn
        elif kind == "move":
            account = rng.choice(accounts)
            cid = self.home(account)
            order = self.categories[cid]["accounts"]
            i = order.index(account)
            up = rng.random() < 0.5
            j = i - 1 if up else i + 1
            if 0 <= j < len(order):  # a move past the end changes nothing
                cli([self.password], "move-up" if up else "move-down", self.path, self.categories[cid]["name"], account)
                order[i], order[j] = order[j], order[i]
                self.touched[account] = turn
        else:
            cid = rng.choice(sorted(self.categories))
            name = f"K{side}{turn}"
            cli([self.password], "rename", self.path, self.categories[cid]["name"], name)
            self.categories[cid]["name"] = name
            self.renamed[cid] = turn


def read_database(path, password):
    """{category name: {account: url}} as quillet-cli shows it."""
    out = {}
    for category in cli([password], "ls", path).stdout.splitlines():
        accounts = {}
        for account in cli([password], "ls", path, category).stdout.splitlines():
            if account in accounts:
                fail(f"account {account} is twice in {category}")
            show = cli([password], "show", path, category, account).stdout
            accounts[account] = next(line[10:] for line in show.splitlines() if line.startswith("URL:"))
        if category in out:
            fail(f"category {category} is there twice")
        out[category] = accounts
    return out


def scenario(work):
    rng = random.Random(37)
    base = {f"c{i}": {"name": f"C{i}", "accounts": [f"a{i}{j}" for j in range(6)]} for i in range(4)}
    a_path, b_path = os.path.join(work, "a.psw"), os.path.join(work, "b.psw")
    cli([PW], "new", a_path, *FLOOR)
    for c in base.values():
        cli([PW], "add-category", a_path, c["name"])
        for account in c["accounts"]:
            cli([PW], "add-account", a_path, c["name"], account, "--url", "base")
    shutil.copyfile(a_path, b_path)
    cli([PW, OTHER_PW], "passwd", b_path)  # the copies' passwords may differ
    a, b = Copy(a_path, PW, base), Copy(b_path, OTHER_PW, base)
    for turn in range(50):
        a.change(rng, "A", 2 * turn)
        b.change(rng, "B", 2 * turn + 1)

    r = cli([PW, OTHER_PW], "merge", a_path, b_path)
    report = r.stdout
    merged = read_database(a_path, PW)
    where = {account: (category, url) for category, accounts in merged.items() for account, url in accounts.items()}

    def reported(account, words):
        return any(f'/{account}"' in line and words in line for line in report.splitlines())

    every = {acc for c in base.values() for acc in c["accounts"]} | a.added | b.added
    for account in sorted(every):
        in_a, in_b = a.home(account) is not None, b.home(account) is not None
        if account in a.added or account in b.added:
            if account in where and not (in_a or in_b):
                fail(f"{account}, added and deleted again on its side, is back")
            if (in_a or in_b) and account not in where:
                fail(f"{account}, added, is missing")
            continue
        deleted_by = [s for s, m in (("A", a), ("B", b)) if account in m.deleted]
        touched = {s: m.touched.get(account) for s, m in (("A", a), ("B", b))}
        if deleted_by:
            other = "B" if deleted_by == ["A"] else "A"
            if len(deleted_by) == 2 or touched[other] is None:
                if account in where:
                    fail(f"{account}, deleted on {deleted_by}, is still there")
            elif account not in where or not reported(account, "was deleted in"):
                fail(f"{account}, deleted on {deleted_by} and changed on the other at {touched}, is not kept and "
                     f"reported: {account in where}\n{report}")
            continue
        if account not in where:
            fail(f"{account}, deleted nowhere, is missing")
            continue
        url = where[account][1]
        urls = {s: m.urls.get(account, "base") for s, m in (("A", a), ("B", b))}
        expected = "base"
        if touched["A"] is not None or touched["B"] is not None:
            side = max((t, s) for s, t in touched.items() if t is not None)[1]
            expected = urls[side]
        if url != expected:
            fail(f"{account} has URL {url}, expected {expected}")
        both = touched["A"] is not None and touched["B"] is not None and urls["A"] != urls["B"]
        if both and not reported(account, "was changed in both"):
            fail(f"{account}, changed on both sides, is not reported")
        # Its category: the later rename of the category it is in.
        cid = a.home(account)
        renames = {s: m.renamed.get(cid) for s, m in (("A", a), ("B", b))}
        names = {"A": a.categories[cid]["name"], "B": b.categories[cid]["name"]}
        latest = max(((t, s) for s, t in renames.items() if t is not None), default=(None, "A"))[1]
        if where[account][0] != names[latest]:
            fail(f"{account} is in {where[account][0]}, expected {names[latest]}")

    # The report names nothing twice.
    lines = report.splitlines()
    if len(lines) != len(set(lines)):
        fail("the report names something twice")

    # Merging again takes nothing, and the other way round gives the same records.
    before = open(a_path, "rb").read()
    r = cli([PW, OTHER_PW], "merge", a_path, b_path)
    if open(a_path, "rb").read() != before or "was not written" not in r.stderr:
        fail("a second merge wrote the file")
    b2 = os.path.join(work, "b2.psw")
    shutil.copyfile(b_path, b2)
    cli([OTHER_PW, PW], "merge", b2, a_path)
    if read_database(b2, OTHER_PW) != merged:
        fail("B+A differs from A+B")
    return a_path, b_path


def refusals_and_options(work, a_path, b_path):
    # A dry run prints the report and writes nothing.
    c_path = os.path.join(work, "c.psw")
    shutil.copyfile(a_path, c_path)
    first = cli([PW], "ls", c_path).stdout.splitlines()[0]
    cli([PW], "add-account", c_path, first, "dry")
    before = open(a_path, "rb").read()
    r = cli([PW, PW], "merge", a_path, c_path, "--dry-run", "--delete-other")
    if f'added account "{first}/dry"' not in r.stdout or "nothing was written" not in r.stderr:
        fail(f"the dry run's report: {r.stdout} {r.stderr}")
    if open(a_path, "rb").read() != before or not os.path.exists(c_path):
        fail("the dry run wrote or removed something")

    # A wrong password for OTHER, a format-1 OTHER, another database: refused, A as it was.
    old = os.path.join(work, "old.psw")
    cli([PW], "new", old, "--format", "1")
    stranger = os.path.join(work, "stranger.psw")
    cli([PW], "new", stranger, *FLOOR)
    for other, password, words in ((c_path, "wrong", "password is wrong"), (old, PW, "upgrade it first"),
                                   (stranger, PW, "different databases")):
        r = cli([PW, password], "merge", a_path, other, "--delete-other", check=False)
        if r.returncode != 1 or words not in r.stderr or open(a_path, "rb").read() != before:
            fail(f"merging {os.path.basename(other)}: status {r.returncode}, {r.stderr}")
        if not os.path.exists(other):
            fail(f"{other} was removed after a refused merge")

    # FILE as OTHER is refused before any password is read.
    r = cli([], "merge", a_path, a_path, "--delete-other", check=False)
    if r.returncode != 1 or "itself" not in r.stderr or not os.path.exists(a_path):
        fail(f"merging a file with itself: {r.returncode} {r.stderr}")

    # A file that cannot be written: the merge fails, says so, and leaves A and OTHER.
    if os.geteuid() != 0:
        os.chmod(work, 0o500)
        os.chmod(a_path, 0o400)
        r = cli([PW, PW], "merge", a_path, c_path, "--delete-other", check=False)
        os.chmod(work, 0o700)
        os.chmod(a_path, 0o600)
        if r.returncode == 0 or open(a_path, "rb").read() != before or not os.path.exists(c_path):
            fail(f"a failed write: {r.returncode} {r.stderr}")

    # --delete-other after a successful merge.
    r = cli([PW, PW], "merge", a_path, c_path, "--delete-other")
    if os.path.exists(c_path) or "removed" not in r.stderr:
        fail("--delete-other left OTHER after a merge")


def main():
    work = tempfile.mkdtemp(prefix="quillet-merge-")
    os.environ.update(QUILLET_SETTINGS_DIR=os.path.join(work, "settings"), LC_ALL="C.UTF-8")
    try:
        a_path, b_path = scenario(work)
        refusals_and_options(work, a_path, b_path)
    finally:
        os.chmod(work, 0o700)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    print("all merge checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
