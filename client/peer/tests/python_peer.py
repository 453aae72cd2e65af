#!/usr/bin/env python3
"""An independent peer for the file transfer, written from the wire format
alone (standard library only). It runs the Wine test program twice: once
sending a tree (with hostile names and an over-long file) to the program's
receiver, once receiving the program's tree, checking every byte both ways.

usage: python_peer.py WINE PROGRAM
"""
import hashlib
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SELF_UIN, PROGRAM_UIN = 1001, 2002
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def string(text):
    data = text.encode("latin-1") + b"\0"
    return struct.pack("<H", len(data)) + data


def frame(body):
    return struct.pack("<H", len(body)) + body


def greeting(uin):
    return struct.pack("<BHHIIIIBI", 0xFF, 2, 0, 0, uin, 0x0100007F, 0x0100007F, 4, 0)


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError("closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


def read_frame(conn):
    (length,) = struct.unpack("<H", read_exact(conn, 2))
    return read_exact(conn, length)


def read_string(body, at):
    (length,) = struct.unpack_from("<H", body, at)
    text = body[at + 2:at + 2 + length]
    check(length == 0 or text.endswith(b"\0"), "string carries its NUL")
    return text.rstrip(b"\0").decode("latin-1"), at + 2 + length


def wait_for_port(path):
    for _ in range(600):
        if os.path.exists(path) and os.path.getsize(path) > 0:
            with open(path) as f:
                return int(f.read().strip())
        time.sleep(0.1)
    raise TimeoutError("no port from the program")


def run_program(wine, program, test, env):
    return subprocess.run([wine, program, "--gtest_filter=PythonPeer." + test, "--gtest_color=no"],
                          env=env, timeout=240).returncode


def as_windows(path):
    return "Z:" + path.replace("/", "\\")


def sender_to_program(base, wine, program):
    """We send; the program receives into base/in."""
    target = os.path.join(base, "in")
    os.makedirs(target)
    port_file = os.path.join(base, "receiver.port")
    env = dict(os.environ, KIV_PY_DIR=as_windows(target), KIV_PY_PORTFILE=as_windows(port_file))
    files = [("a.bin", "pick", os.urandom(5000)), ("zero", "pick", b""), ("inner.bin", "pick\\deep", os.urandom(4097))]
    hostile = [("..\\..\\evil", ""), ("evil", "..\\.."), ("CON", ""), ("C:\\evil", ""), ("x", "\\\\host\\share"),
               ("n" * 300, ""), ("trailing.", "")]

    def peer():
        conn = socket.create_connection(("127.0.0.1", wait_for_port(port_file)))
        conn.sendall(frame(greeting(SELF_UIN)))
        entries = 2 + len(files) + len(hostile) + 1
        total = sum(len(d) for _, _, d in files)
        conn.sendall(frame(struct.pack("<BIIII", 0, 0, entries, total, 100) + string("Py")))
        reply = read_frame(conn)
        check(reply == struct.pack("<BI", 1, 100) + string("Bob"), "introduction answer %r" % reply)

        def header(is_dir, name, sub, size):
            conn.sendall(frame(struct.pack("<BB", 2, is_dir) + string(name) + string(sub)
                               + struct.pack("<III", size, 1700000000, 100)))
            answer = read_frame(conn)
            check(len(answer) == 13 and answer[0] == 3, "header answer of %s: %r" % (name, answer))
            return struct.unpack("<III", answer[1:])

        check(header(1, "pick", "", 0) == (0, 0, 100), "directory created")
        check(header(1, "deep", "pick", 0) == (0, 0, 100), "sub-directory created")
        for name, sub, data in files:
            offset, skip, _ = header(0, name, sub, len(data))
            check((offset, skip) == (0, 0), "file %s accepted" % name)
            for at in range(0, max(len(data), 1), 2048):
                conn.sendall(frame(b"\x06" + data[at:at + 2048]))
        for name, sub in hostile:
            check(header(0, name, sub, 4)[1] == 1, "hostile %r skipped" % name[:20])
            conn.sendall(frame(b"\x06evil"))
        # The last entry is longer than it said: the program must close.
        check(header(0, "long.bin", "", 3)[:2] == (0, 0), "long.bin accepted")
        conn.sendall(frame(b"\x06" + b"12345"))
        conn.settimeout(30)
        try:
            check(conn.recv(1) == b"", "closed after data past the size")
        except OSError:
            pass
        conn.close()
        return files

    thread = threading.Thread(target=peer)
    thread.start()
    code = run_program(wine, program, "ReceivesFromAnIndependentSender", env)
    thread.join(60)
    check(code == 0, "program exit %d" % code)
    for name, sub, data in files:
        path = os.path.join(target, *sub.split("\\"), name)
        got = open(path, "rb").read() if os.path.exists(path) else None
        check(got is not None and hashlib.sha256(got).digest() == hashlib.sha256(data).digest(),
              "received %s byte-equal" % name)
    for root, _dirs, names in os.walk(base):
        for n in names:
            check("evil" not in n, "no hostile file written: %s" % os.path.join(root, n))
    check(os.path.getsize(os.path.join(target, "long.bin")) <= 3, "nothing past the announced size")


def burst_to_program(base, wine, program):
    """We send frames the way a busy network delivers them: several in one
    segment, and the last data arriving together with our close."""
    target = os.path.join(base, "burst")
    os.makedirs(target)
    port_file = os.path.join(base, "burst.port")
    env = dict(os.environ, KIV_PY_DIR=as_windows(target), KIV_PY_PORTFILE=as_windows(port_file))
    data = os.urandom(50000)

    def peer():
        conn = socket.create_connection(("127.0.0.1", wait_for_port(port_file)))
        conn.sendall(frame(greeting(SELF_UIN))
                     + frame(struct.pack("<BIIII", 0, 0, 1, len(data), 100) + string("Py")))
        reply = read_frame(conn)
        check(reply[:1] == b"\x01", "introduction answered in a burst: %r" % reply)
        conn.sendall(frame(struct.pack("<BB", 2, 0) + string("burst.bin") + string("")
                           + struct.pack("<III", len(data), 1700000000, 100)))
        answer = read_frame(conn)
        check(answer == struct.pack("<BIII", 3, 0, 0, 100), "burst.bin accepted: %r" % answer)
        conn.sendall(b"".join(frame(b"\x06" + data[at:at + 2048]) for at in range(0, len(data), 2048)))
        conn.close()

    thread = threading.Thread(target=peer)
    thread.start()
    code = run_program(wine, program, "ReceivesFromAnIndependentSender", env)
    thread.join(60)
    check(code == 0, "program exit %d" % code)
    path = os.path.join(target, "burst.bin")
    got = open(path, "rb").read() if os.path.exists(path) else b""
    check(got == data, "burst.bin whole although the close came with its data (%d of %d)" % (len(got), len(data)))


def receiver_for_program(base, wine, program):
    """The program sends its tree; we receive and check every frame."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port_file = os.path.join(base, "sender.port")
    with open(port_file, "w") as f:
        f.write(str(listener.getsockname()[1]))
    env = dict(os.environ, KIV_PY_PORTFILE=as_windows(port_file))
    received = {}

    def peer():
        listener.settimeout(120)
        conn, _ = listener.accept()
        hello = read_frame(conn)
        check(len(hello) == 26 and hello[0] == 0xFF, "greeting of 26 bytes with the marker")
        fields = struct.unpack("<BHHIIIIBI", hello)
        check(fields[1] == 2 and fields[4] == PROGRAM_UIN, "greeting version 2 and UIN: %r" % (fields,))
        init = read_frame(conn)
        check(init[0] == 0 and struct.unpack_from("<I", init, 1)[0] == 0, "introduction")
        entries, total, speed = struct.unpack_from("<III", init, 5)
        nick, _ = read_string(init, 17)
        check(nick == "Ann" and speed == 100, "sender's nickname and speed")
        conn.sendall(frame(struct.pack("<BI", 1, 100) + string("Py")))
        got_total = 0
        for number in range(1, entries + 1):
            head = read_frame(conn)
            check(head[0] == 2, "header of entry %d" % number)
            is_dir = head[1]
            name, at = read_string(head, 2)
            sub, at = read_string(head, at)
            size, _mtime, _speed = struct.unpack_from("<III", head, at)
            if is_dir:
                conn.sendall(frame(struct.pack("<BIII", 3, 0, 0, 100)))
                received[(sub, name)] = None
                continue
            conn.sendall(frame(struct.pack("<BIII", 3, 0, 0, 100)))
            data = b""
            while True:
                block = read_frame(conn)
                check(block[0] == 6 and len(block) <= 2049, "data frame of at most 2048 bytes")
                data += block[1:]
                if len(data) >= size:
                    break
            check(len(data) == size, "no byte past the size of %s" % name)
            received[(sub, name)] = data
            got_total += size
        check(got_total == total, "total bytes as introduced")
        conn.close()

    thread = threading.Thread(target=peer)
    thread.start()
    code = run_program(wine, program, "SendsToAnIndependentReceiver", env)
    thread.join(60)
    listener.close()
    check(code == 0, "program exit %d" % code)
    check(received.get(("kiv_py_pick", "empty"), 1) is None, "empty directory listed")
    check(received.get(("kiv_py_pick", "zero")) == b"", "zero-byte file")
    expected = bytes((i * 7 + i // 251) & 0xFF for i in range(70001))
    check(received.get(("kiv_py_pick\\deep", "inner.bin")) == expected, "inner.bin byte-equal")


def main():
    wine, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="kivpy") as base:
        sender_to_program(base, wine, program)
        burst_to_program(base, wine, program)
        receiver_for_program(base, wine, program)
    print("python peer: %d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
