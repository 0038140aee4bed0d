#!/usr/bin/env python3
"""The browser integration switched on and off from outside while the window runs:
after `quillet-cli browser enable` a real quillet-proxy reaches the running window
(its key exchange is answered by the window, not by the proxy's "database not
opened"), and after `quillet-cli browser disable` it no longer does, with no restart.

Usage: browser_live_switch.py <quillet> <quillet-cli> <quillet-proxy>
"""
import base64
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import nacl.public

quillet, cli, proxy = sys.argv[1:4]
# A timeout's TERM still ends the window through the finally clause below.
signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by a signal"))
work = tempfile.mkdtemp()
for sub in ("home", "config", "runtime", "settings"):
    os.makedirs(os.path.join(work, sub), mode=0o700)
with open(os.path.join(work, "settings", "vexil.ini"), "w") as f:
    f.write("[Normal]\nLanguageId=1\nShowWarn=0\n")
env = dict(os.environ, HOME=f"{work}/home", XDG_CONFIG_HOME=f"{work}/config", XDG_RUNTIME_DIR=f"{work}/runtime",
           QUILLET_SETTINGS_DIR=f"{work}/settings", QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")


def fail(text):
    raise AssertionError(text)


def exchange_keys():
    """One key exchange through a fresh quillet-proxy; the answer as a dict."""
    key = nacl.public.PrivateKey.generate()
    message = json.dumps({
        "action": "change-public-keys",
        "publicKey": base64.b64encode(bytes(key.public_key)).decode(),
        "nonce": base64.b64encode(os.urandom(24)).decode(),
        "clientID": base64.b64encode(os.urandom(24)).decode(),
    }).encode()
    # The browser keeps the host's input open while it waits for the answer.
    host = subprocess.Popen([proxy], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    try:
        host.stdin.write(struct.pack("=I", len(message)) + message)
        host.stdin.flush()
        header = host.stdout.read(4)
        if len(header) < 4:
            fail(f"quillet-proxy answered nothing: {header!r}")
        (length,) = struct.unpack("=I", header)
        return json.loads(host.stdout.read(length))
    finally:
        host.stdin.close()
        try:
            host.wait(timeout=10)
        except subprocess.TimeoutExpired:
            host.kill()
            host.wait()


def window_answers():
    return "publicKey" in exchange_keys()


def wait_for(expected, what):
    end = time.monotonic() + 15
    while time.monotonic() < end:
        if window_answers() == expected:
            return
        time.sleep(0.3)
    fail(what)


def run_cli(*args):
    subprocess.run([cli, *args], check=True, env=env, timeout=20, capture_output=True)


window = None
try:
    window = subprocess.Popen([quillet], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(1)
    if window.poll() is not None:
        fail(f"the window ended: {window.stderr.read().decode(errors='replace')}")
    # Off: the proxy finds nobody and answers for itself.
    answer = exchange_keys()
    if answer.get("errorCode") != "1":
        fail(f"with the integration off the proxy should answer error 1: {answer}")

    run_cli("browser", "enable")
    wait_for(True, "the running window did not start listening after quillet-cli browser enable")

    run_cli("browser", "disable")
    wait_for(False, "the running window still listens after quillet-cli browser disable")
    print("PASS: the running window followed quillet-cli browser enable and disable")
finally:
    if window is not None:
        window.kill()
        window.wait()
    shutil.rmtree(work, ignore_errors=True)
