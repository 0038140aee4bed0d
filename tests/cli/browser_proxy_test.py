#!/usr/bin/env python3
"""quillet-proxy seen from outside: the browser's side on its stdin and stdout, and a
stand-in for the window on the socket (a second process).

- without a window, every message gets "database not opened" (error 1);
- with a window of this user, messages and answers pass both ways unchanged;
- a folder others may enter, or a window of another user (when run as root), is not
  trusted: the answer is error 1 again and nothing reaches that socket;
- a frame longer than 1 MiB ends the proxy.

Usage: browser_proxy_test.py <quillet-proxy>
"""
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading

proxy = sys.argv[1]


def frame(body: bytes) -> bytes:
    return struct.pack("=I", len(body)) + body


def read_frame(stream) -> dict:
    header = stream.read(4)
    if len(header) < 4:
        raise AssertionError("the proxy closed its output")
    (length,) = struct.unpack("=I", header)
    return json.loads(stream.read(length))


def start(runtime):
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    return subprocess.Popen([proxy], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)


def ask(process, message: dict) -> dict:
    process.stdin.write(frame(json.dumps(message).encode()))
    process.stdin.flush()
    return read_frame(process.stdout)


def window(path, answers, before_listen=None):
    """A stand-in window: answers each frame with the next of `answers`, records what came."""
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    got = []

    def serve():
        if before_listen:
            before_listen()
        server.listen(1)
        server.settimeout(5)
        try:
            conn, _ = server.accept()
        except OSError:
            return
        with conn:
            buffer = b""
            for answer in answers:
                while len(buffer) < 4 or len(buffer) < 4 + struct.unpack("=I", buffer[:4])[0]:
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    buffer += chunk
                (length,) = struct.unpack("=I", buffer[:4])
                got.append(json.loads(buffer[4 : 4 + length]))
                buffer = buffer[4 + length :]
                conn.sendall(frame(json.dumps(answer).encode()))

    return server, threading.Thread(target=serve, daemon=True), got


def check(condition, text):
    if not condition:
        print("FAIL:", text, file=sys.stderr)
        sys.exit(1)


with tempfile.TemporaryDirectory() as runtime:
    exchange = {"action": "change-public-keys", "publicKey": "AAAA", "nonce": "BBBB", "clientID": "c"}

    # No window: "database not opened", every time, the action named.
    p = start(runtime)
    for action in ("change-public-keys", "get-databasehash"):
        answer = ask(p, dict(exchange, action=action))
        check(answer.get("errorCode") == "1" and answer.get("action") == action, f"no window: {answer}")
    p.stdin.close()
    check(p.wait(timeout=10) == 0, "the proxy did not end with its input")

    # A window of this user: both ways, byte for byte as JSON.
    folder = os.path.join(runtime, "quillet")
    os.mkdir(folder, 0o700)
    path = os.path.join(folder, "browser.sock")
    reply = {"action": "change-public-keys", "publicKey": "window-key", "nonce": "n", "success": "true"}
    server, thread, got = window(path, [reply, {"action": "x"}])
    thread.start()
    p = start(runtime)
    check(ask(p, exchange) == reply, "the window's answer did not come back")
    check(got == [exchange], f"the window got {got}")
    # Two frames in one write, the second cut in the middle of its header.
    two = frame(b'{"action":"x"}') + frame(b'{"action":"y"}')
    p.stdin.write(two[:20])
    p.stdin.flush()
    check(read_frame(p.stdout) == {"action": "x"}, "the next answer did not come back")
    p.stdin.close()
    p.wait(timeout=10)
    thread.join(5)
    server.close()
    os.unlink(path)

    # A folder that others may enter is not the window's.
    os.chmod(folder, 0o755)
    server, thread, got = window(path, [reply])
    thread.start()
    p = start(runtime)
    check(ask(p, exchange).get("errorCode") == "1", "a socket in an open folder was used")
    p.stdin.close()
    p.wait(timeout=10)
    check(got == [], "a message reached the socket in an open folder")
    server.close()
    os.unlink(path)
    os.chmod(folder, 0o700)

    # A window of another user (the listener's credentials are taken at listen()).
    if os.getuid() == 0:
        pid = os.fork()
        if pid == 0:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.bind(path)
            os.setuid(65534)
            s.listen(1)
            s.settimeout(5)
            try:
                conn, _ = s.accept()
                conn.sendall(frame(json.dumps(reply).encode()))
            except OSError:
                pass
            os._exit(0)
        import time

        for _ in range(100):
            if os.path.exists(path):
                break
            time.sleep(0.05)
        time.sleep(0.2)
        p = start(runtime)
        check(ask(p, exchange).get("errorCode") == "1", "another user's window was trusted")
        p.stdin.close()
        p.wait(timeout=10)
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        os.unlink(path)
    else:
        print("(not root: the other user's window is not tried)")

    # A length beyond 1 MiB ends the proxy.
    p = start(runtime)
    p.stdin.write(struct.pack("=I", 1024 * 1024 + 1) + b"x" * 100)
    p.stdin.flush()
    check(p.wait(timeout=10) != 0, "an oversized frame did not end the proxy")
    check(p.stdout.read() == b"", "an oversized frame got an answer")

print("quillet-proxy: relays, refuses untrusted windows, answers without one")
