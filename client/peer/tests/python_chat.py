#!/usr/bin/env python3
"""Independent chat members written from the wire format alone (standard
library only). They join the program's chat as hosts and joiners of both
protocol versions, check every hand-shake byte, speak the stream and try
impostor and malformed hellos.

usage: python_chat.py WINE PROGRAM
"""
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

LOOPBACK = 0x0100007F
PROGRAM_UIN, PROGRAM_NICK, PROGRAM_PEN, PROGRAM_BACK = 2002, "Talvo", 0xFFFFFF, 0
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


def hello(uin, nick, port, pen, back, version=100, minus=-2):
    return struct.pack("<Ii I", version, minus, uin) + string(nick) + struct.pack(">H", port) + \
        struct.pack("<IIB", pen, back, 0)


def welcome(uin, nick, pen, back, version=100):
    return struct.pack("<II", version, uin) + string(nick) + struct.pack("<II", pen, back)


def address_block(listen, peer_port, height, effects, face, charset, pitch, version=2, ip=LOOPBACK):
    return struct.pack("<HHIIIBhII", version, 0, listen, ip, ip, 4, peer_port, height, effects) + \
        string(face) + struct.pack("<BB", charset, pitch)


def full_record(uin, listen, chat_port, peer_port, chat_version=100, version=2):
    return struct.pack("<HHIIIIBHHI", version, 0, listen, uin, LOOPBACK, LOOPBACK, 4, chat_port, peer_port,
                       chat_version)


def program_block(port):
    return address_block(port, 0, 12, 0, "Arial", 1, 0)


def connect(port):
    conn = socket.create_connection(("127.0.0.1", port), timeout=30)
    conn.settimeout(30)
    return conn


def is_refused(conn):
    """The program closes without sending anything."""
    try:
        data = conn.recv(1)
    except (ConnectionResetError, ConnectionAbortedError):
        return True
    except socket.timeout:
        return False
    return data == b""


def is_refused_after_stream(conn):
    """The program closes; whatever it still sends before is drained."""
    try:
        while True:
            data = conn.recv(65536)
            if not data:
                return True
    except (ConnectionResetError, ConnectionAbortedError):
        return True
    except socket.timeout:
        return False


def publish(base, name, text):
    with open(os.path.join(base, name), "w") as f:
        f.write(text)
    open(os.path.join(base, name + ".ok"), "w").close()


def await_file(base, name, seconds=120):
    for _ in range(seconds * 10):
        if os.path.exists(os.path.join(base, name + ".ok")):
            with open(os.path.join(base, name)) as f:
                return f.read()
        time.sleep(0.1)
    raise TimeoutError("no %s from the program" % name)


def hosted_by_program(base):
    port = int(await_file(base, "host.port"))

    # Nobody is connected: only the member the chat was opened for may come.
    stranger = connect(port)
    stranger.sendall(frame(hello(5999, "S", 1, 0, 0)))
    check(is_refused(stranger), "an uninvited first member is refused")
    stranger.close()

    m1 = connect(port)
    m1.sendall(frame(hello(5001, "M1", 41234, 0x123456, 0x654321)))
    reply = read_frame(m1)
    expected = welcome(PROGRAM_UIN, PROGRAM_NICK, PROGRAM_PEN, PROGRAM_BACK) + program_block(port) + b"\x00"
    check(reply == expected, "reply to a v2 joiner %r" % reply)
    m1.sendall(frame(address_block(41234, 0x1111, 0x7FFFFFFF, 0xFF, "Courier New", 0, 0)))
    check(read_exact(m1, 3) == b"ok\r", "the pasted line as text and a new line")
    # A colour and a font split inside their arguments.
    m1.sendall(b"Hi\x00\xff")
    time.sleep(0.2)
    m1.sendall(b"\x00\x00\x00!\x10" + struct.pack("<H", 7) + b"Tahoma\x00")
    time.sleep(0.2)
    m1.sendall(b"\x00\x22\x0d")

    # Impostors while M1 is here.
    for name, body in [("a present UIN", hello(5001, "Twin", 1, 0, 0)),
                       ("the program's own UIN", hello(PROGRAM_UIN, "Me", 1, 0, 0)),
                       ("UIN 0 from a v2 peer", hello(0, "Nobody", 1, 0, 0)),
                       ("a nick of 5000", hello(5003, "n" * 5000, 1, 0, 0)),
                       ("a cut hello", b"\x64\x00\x00")]:
        c = connect(port)
        c.sendall(frame(body))
        check(is_refused(c), "refused: " + name)
        c.close()

    # An older member: no address block, short records.
    old = connect(port)
    old.sendall(frame(hello(5004, "Old", 40000, 0x00FF00, 0, version=99, minus=-1)))
    reply = read_frame(old)
    expected = welcome(PROGRAM_UIN, PROGRAM_NICK, PROGRAM_PEN, PROGRAM_BACK) + b"\x01" + \
        struct.pack("<I", LOOPBACK) + struct.pack(">H", 41234)
    check(reply == expected, "reply to a v1 joiner %r" % reply)
    old.sendall(b"\x10A\x11B\x12\x0d")

    # A later joiner gets both as full records, in order of arrival.
    m2 = connect(port)
    m2.sendall(frame(hello(5002, "M2", 41235, 0, 0)))
    reply = read_frame(m2)
    expected = welcome(PROGRAM_UIN, PROGRAM_NICK, PROGRAM_PEN, PROGRAM_BACK) + program_block(port) + b"\x02" + \
        full_record(5001, 41234, 41234, 0x1111) + full_record(5004, 0, 40000, 0, chat_version=99, version=0)
    check(reply == expected, "list of two %r" % reply)
    m2.sendall(frame(address_block(41235, 0, 10, 0, "Arial", 0, 0)))
    time.sleep(0.3)
    m2.close()

    # Hostile members after a good hello.
    def joined(uin, nick):
        c = connect(port)
        c.sendall(frame(hello(uin, nick, 1, 0, 0)))
        read_frame(c)
        return c

    flood = joined(5010, "Flood")
    flood.sendall(frame(address_block(1, 0, 12, 0, "Arial", 0, 0)))
    flood.sendall(b"t" * 100000 + b"\r")
    # A face that no field holds: waiting for it would stall the stream.
    flood.sendall(b"\x10" + struct.pack("<H", 60000) + b"f" * 100)
    check(is_refused_after_stream(flood), "a font name of 60000 closes the stream")
    flood.close()
    for name, body in [("a face of 200", address_block(1, 0, 12, 0, "f" * 200, 0, 0)),
                       ("random bytes for an address block", bytes([0x5A, 0x13, 0xF0]))]:
        c = joined(5011, "Bad")
        c.sendall(frame(body))
        check(is_refused_after_stream(c), "refused: " + name)
        c.close()
    noise = joined(5012, "Noise")
    noise.sendall(frame(address_block(1, 0, 12, 0, "Arial", 0, 0)))
    rng = __import__("random").Random(22)
    noise.sendall(bytes(rng.randrange(256) for _ in range(20000)))
    time.sleep(0.3)
    noise.close()

    # A leave ends M1: what follows it is nobody's.
    data = b""
    while not data.endswith(b"#"):
        data += m1.recv(100)
    m1.sendall(b"\x0bXYZ\x0d")
    time.sleep(0.5)
    m1.close()
    old.close()
    publish(base, "host.done", "")


def member_accepting(listener, uin, nick, own_list, program_port, greeted):
    conn, _ = listener.accept()
    conn.settimeout(30)
    first = read_frame(conn)
    if greeted:
        check(len(first) == 26 and first[0] == 0xFF, "%s: a greeting before the hello" % nick)
        first = read_frame(conn)
    check(first == hello(PROGRAM_UIN, PROGRAM_NICK, program_port, PROGRAM_PEN, PROGRAM_BACK),
          "%s: the program's hello %r" % (nick, first))
    port = listener.getsockname()[1]
    conn.sendall(frame(welcome(uin, nick, 0x00FF00, 0x000080) + address_block(port, 0, 10, 1, "Arial", 0, 0) +
                       own_list))
    block = read_frame(conn)
    check(block == program_block(program_port), "%s: the joiner's address block %r" % (nick, block))
    return conn


def joining_python_host(base):
    host = socket.socket()
    host.bind(("127.0.0.1", 0))
    host.listen(5)
    member = socket.socket()
    member.bind(("127.0.0.1", 0))
    member.listen(5)
    host_port, member_port = host.getsockname()[1], member.getsockname()[1]
    publish(base, "join.port", str(host_port))
    program_port = int(await_file(base, "join.mine"))
    host_list = b"\x03" + full_record(6002, member_port, member_port, 0) + \
        full_record(PROGRAM_UIN, program_port, program_port, 0) + full_record(6001, host_port, host_port, 0)
    h = member_accepting(host, 6001, "Host", host_list, program_port, greeted=False)
    # A listed member hears from the joiner, with its greeting first.
    m = member_accepting(member, 6002, "Member", b"\x01" + full_record(6099, 1, 1, 1), program_port, greeted=True)
    check(read_exact(h, 4) == b"hey\r", "host gets the line")
    check(read_exact(m, 4) == b"hey\r", "member gets the line")
    m.sendall(b"m\r")
    time.sleep(0.3)
    publish(base, "join.done", "")
    time.sleep(0.5)
    for s in (h, m, host, member):
        s.close()


def joining_older_host(base):
    old = socket.socket()
    old.bind(("127.0.0.1", 0))
    old.listen(5)
    publish(base, "old.port", str(old.getsockname()[1]))
    conn, _ = old.accept()
    conn.settimeout(30)
    read_frame(conn)
    # 255 strangers at closed ports: each is tried once and fails. The ports
    # are held bound, never listening, so no server of the machine answers.
    closed = []
    for _ in range(255):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        closed.append(s)
    strangers = b"".join(struct.pack("<I", LOOPBACK) + struct.pack(">H", s.getsockname()[1]) for s in closed)
    conn.sendall(frame(welcome(7001, "Old", 0, 0, version=99) + b"\xff" + strangers))
    check(read_exact(conn, 1) == b"z", "nothing but the stream after the hello to an older host")
    conn.sendall(b"\x10A\x11B\x0d")
    await_file(base, "old.seen")
    publish(base, "old.done", "")
    time.sleep(0.5)
    conn.close()
    old.close()
    for s in closed:
        s.close()


def joining_through_socks(base):
    if ":" not in os.environ.get("KIV_TEST_SOCKS5", ""):
        return  # the program skips its side too
    host = socket.socket()
    host.bind(("127.0.0.1", 0))
    host.listen(5)
    publish(base, "socks.port", str(host.getsockname()[1]))
    program_port = int(await_file(base, "socks.mine"))
    conn, _ = host.accept()
    conn.settimeout(30)
    first = read_frame(conn)
    check(first == hello(PROGRAM_UIN, PROGRAM_NICK, program_port, PROGRAM_PEN, PROGRAM_BACK),
          "the hello through the proxy %r" % first)
    conn.sendall(frame(welcome(8001, "Proxied", 0, 0) + address_block(1, 0, 10, 0, "Arial", 0, 0) + b"\x00"))
    block = read_frame(conn)
    check(len(block) == len(program_block(program_port)), "the joiner's address block through the proxy")
    check(read_exact(conn, 1) == b"s", "the stream through the proxy")
    publish(base, "socks.done", "")
    time.sleep(0.5)
    conn.close()
    host.close()


def kick_votes(base):
    port = int(await_file(base, "kick.port"))
    members = {}
    for uin in (5101, 5102, 5103):
        c = connect(port)
        c.sendall(frame(hello(uin, "K%d" % uin, 1, 0, 0)))
        read_frame(c)
        c.sendall(frame(address_block(1, 0, 12, 0, "Arial", 0, 0)))
        members[uin] = c
    p1, p2, p3 = members[5101], members[5102], members[5103]
    request = b"\x02" + struct.pack("<I", 5103)

    # A tie keeps the member; the target hears nothing of it.
    check(read_exact(p1, 5) == request and read_exact(p2, 5) == request, "the kick request to the voters")
    p1.sendall(b"\x05" + struct.pack("<I", 5103))
    p2.sendall(b"\x06" + struct.pack("<I", 5103))
    kept = b"\x0f" + struct.pack("<IBB", 5103, 2, 2)
    check(read_exact(p1, 7) == kept and read_exact(p2, 7) == kept, "2 to 2 kept")
    # Nobody answers: after 60 s, 1 to 1.
    check(read_exact(p1, 5) == request and read_exact(p2, 5) == request, "the second request")
    kept = b"\x0f" + struct.pack("<IBB", 5103, 1, 1)
    check(read_exact(p1, 7) == kept and read_exact(p2, 7) == kept, "1 to 1 kept after the time")

    # The members ask: an unknown target is answered against at once.
    p2.sendall(b"\x02" + struct.pack("<I", 9999))
    check(read_exact(p2, 5) == b"\x06" + struct.pack("<I", 9999), "unknown target: against at once")
    p1.sendall(request)
    check(read_exact(p1, 5) == b"\x06" + struct.pack("<I", 5102), "a second question from one requester: against")
    check(read_exact(p1, 5) == b"\x05" + struct.pack("<I", 5103), "the user's vote for")
    p2.sendall(b"\x0f" + struct.pack("<IBB", 5103, 1, 1))
    time.sleep(0.2)
    p1.sendall(b"\x09" + struct.pack("<IBB", 5103, 1, 1))

    # A majority removes the target, which hears it last.
    check(read_exact(p1, 5) == request and read_exact(p2, 5) == request, "the third request")
    p1.sendall(b"\x05" + struct.pack("<I", 5103))
    p2.sendall(b"\x05" + struct.pack("<I", 5103))
    kicked = b"\x09" + struct.pack("<IBB", 5103, 3, 1)
    check(read_exact(p1, 7) == kicked and read_exact(p2, 7) == kicked, "3 to 1 kicked")
    check(read_exact(p3, 3) == b"\x0e\x03\x01", "the target's notice")
    check(is_refused_after_stream(p3), "the target's connection ends")
    publish(base, "kick.done", "")
    time.sleep(0.5)
    for c in members.values():
        c.close()


def run_members(cases, gtest_filter, label):
    """Runs the program (argv: WINE PROGRAM) on the cases it filters while
    the members play their cases in turn; exits with the outcome."""
    wine, program = sys.argv[1], sys.argv[2]
    base = tempfile.mkdtemp(prefix="kiv_chat_")
    env = dict(os.environ, KIV_CHAT_DIR="Z:" + base.replace("/", "\\"))

    def members():
        try:
            for case in cases:
                case(base)
        except Exception as e:  # a hang or a cut stream is a failure too
            traceback.print_exc()
            check(False, "member side: %r" % e)

    thread = threading.Thread(target=members, daemon=True)
    thread.start()
    code = subprocess.run([wine, program, "--gtest_filter=" + gtest_filter, "--gtest_color=no"], env=env,
                          timeout=280).returncode
    thread.join(30)
    check(code == 0, "program exit %d" % code)
    print("%s: %d failure(s)" % (label, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    run_members([hosted_by_program, joining_python_host, joining_older_host, joining_through_socks, kick_votes],
                "ChatPython.*", "python chat members")
