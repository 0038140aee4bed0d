#!/usr/bin/python3
"""An independent reader of Quillet's second database format, written from
docs/database-format-2.md alone (Python and PyNaCl, no Quillet code).

Usage: format2_reader.py FILE < password
Prints the database as JSON: its id and creation time, and the categories with
their accounts (texts decoded from GB18030). Exit status 2 when the file does not
authenticate with the password."""

import base64
import json
import sys

import nacl.bindings as sodium
import nacl.exceptions

MAGIC = b"QUILLET\x1a"
HEADER = 65


def u16(b, at):
    return int.from_bytes(b[at:at + 2], "little")


def u32(b, at):
    return int.from_bytes(b[at:at + 4], "little")


def varint(b, at):
    value, shift = 0, 0
    while True:
        if at >= len(b) or shift > 63:
            raise ValueError("varint")
        byte = b[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def items(b):
    at = 0
    while at < len(b):
        tag, at = varint(b, at)
        length, at = varint(b, at)
        if at + length > len(b):
            raise ValueError("item past the end")
        yield tag, b[at:at + length]
        at += length


def decrypt(data, password):
    if data[:8] != MAGIC:
        raise ValueError("not a second-format file")
    if u16(data, 8) != 2 or data[10] != 1 or data[11] != 1 or data[36] != 1:
        raise ValueError("unknown version, derivation or cipher")
    memory_kib, passes = u32(data, 12), u32(data, 16)
    if not (19456 <= memory_kib <= 4194304 and 2 <= passes <= 100):
        raise ValueError("cost outside the allowed range")
    salt, chunk = data[20:36], u32(data, 37)
    if not 1024 <= chunk <= 16777216:
        raise ValueError("chunk size")
    header = data[:HEADER]
    key = sodium.crypto_pwhash_alg(32, password, salt, passes, memory_kib * 1024,
                                   sodium.crypto_pwhash_ALG_ARGON2ID13)
    state = sodium.crypto_secretstream_xchacha20poly1305_state()
    sodium.crypto_secretstream_xchacha20poly1305_init_pull(state, data[41:65], key)
    body, full = data[HEADER:], chunk + 17
    count = -(-len(body) // full)
    plain = b""
    for i in range(count):
        piece = body[i * full:(i + 1) * full]
        message, tag = sodium.crypto_secretstream_xchacha20poly1305_pull(
            state, piece, header if i == 0 else None)
        final = sodium.crypto_secretstream_xchacha20poly1305_TAG_FINAL
        if tag != (final if i == count - 1 else sodium.crypto_secretstream_xchacha20poly1305_TAG_MESSAGE):
            raise nacl.exceptions.CryptoError("stream tag")
        plain += message
    return plain


def fields(payload, repeated=()):
    out = {}
    for tag, value in items(payload):
        if tag in repeated:
            out.setdefault(tag, []).append(value)
            continue
        if tag in out:
            raise ValueError("field twice")
        if tag % 2 == 1 and tag not in (2, 4, 6, 8, 10, 12, 14, 16):
            raise ValueError("unknown odd field")
        out[tag] = value
    return out


def text(f, tag):
    return f.get(tag, b"").decode("gb18030")


def records(plain):
    database, categories = None, []
    for n, (tag, payload) in enumerate(items(plain)):
        if (n == 0) != (tag == 2):
            raise ValueError("the database entry must come first, once")
        f = fields(payload, (10, 12) if tag == 2 else ())
        if tag == 2:
            database = {"id": f[2].hex(), "created": int.from_bytes(f[4], "little", signed=True),
                        "browsers": [], "sites": []}
            for value in f.get(10, []):
                c = fields(value)
                database["browsers"].append({"name": c[2].decode("utf-8"), "key": base64.b64encode(c[4]).decode()})
            for value in f.get(12, []):
                a = fields(value)
                database["sites"].append({"site": a[2].decode("utf-8"), "allow": a[4] == b"\x01"})
        elif tag == 4:
            categories.append({"id": f[2].hex(), "name": text(f, 8), "accounts": []})
        elif tag == 6:
            categories[-1]["accounts"].append({
                "id": f[2].hex(),
                "created": int.from_bytes(f[4], "little", signed=True),
                "changed": int.from_bytes(f[6], "little", signed=True),
                "name": text(f, 8), "user": text(f, 10), "password": text(f, 12),
                "url": text(f, 14), "remark": text(f, 16)})
        elif tag % 2 == 1:
            raise ValueError("unknown odd entry")
    return {"database": database, "categories": categories}


def main():
    password = sys.stdin.buffer.readline().rstrip(b"\n")
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        plain = decrypt(data, password)
    except nacl.exceptions.CryptoError:
        print("the password is wrong, or the file was changed or damaged", file=sys.stderr)
        return 2
    json.dump(records(plain), sys.stdout, ensure_ascii=False, indent=1)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
