#!/usr/bin/env python3
"""Chat members in Python (standard library only, written from the wire
format) against the real chat window that the program opens through the
core's launchers: a window that hosts two members, who vote its user out;
a window that joins a chat of four, votes with the host and asks for
votes itself; a window that joins a host it cannot reach, which connects
back to it, and a hosting window that connects back to a joiner.

usage: python_window_chat.py WINE PROGRAM
"""
import socket
import struct
import threading

import python_chat as wire
from python_chat import check, frame, read_exact, read_frame

WINDOW_UIN, WINDOW_NICK = 2002, "Bo"
SKIPPED = (3, 4, 10)  # focus and keep-alive: any time, never asked for
ARGUMENTS = {0: 4, 1: 4, 2: 4, 5: 4, 6: 4, 9: 6, 14: 2, 15: 6, 17: 4, 18: 4}


def read_string(data, at):
    (length,) = struct.unpack_from("<H", data, at)
    text = data[at + 2:at + 2 + length]
    return text.rstrip(b"\0").decode("latin-1"), at + 2 + length


def parse_reply(data, with_list):
    """Welcome, address block and (for a host) the list of a reply frame."""
    version, uin = struct.unpack_from("<II", data, 0)
    nick, at = read_string(data, 8)
    at += 8  # pen and background colour
    block = struct.unpack_from("<HHIIIBh", data, at)
    at += struct.calcsize("<HHIIIBh") + 8
    _, at = read_string(data, at)
    at += 2
    records = []
    if with_list:
        count = data[at]
        at += 1
        for _ in range(count):
            records.append(struct.unpack_from("<HHIIIIBHHI", data, at))
            at += 29
    return {"version": version, "uin": uin, "nick": nick, "listen": block[2], "records": records, "rest": data[at:]}


def parse_hello(data):
    version, minus, uin = struct.unpack_from("<IiI", data, 0)
    nick, at = read_string(data, 12)
    (port,) = struct.unpack_from(">H", data, at)
    return {"version": version, "minus": minus, "uin": uin, "nick": nick, "port": port}


class Link:
    """One member's connection to another, after the hand-shake."""

    def __init__(self, conn, uin, listen, chat_port):
        self.conn, self.uin, self.listen, self.chat_port = conn, uin, listen, chat_port
        self.text = b""

    def record(self):
        return wire.full_record(self.uin, self.listen, self.chat_port, 0)

    def send(self, data):
        self.conn.sendall(data)

    def item(self):
        """The next byte that counts: text alone, a control code with its
        arguments."""
        while True:
            code = read_exact(self.conn, 1)[0]
            if code not in SKIPPED:
                return code, read_exact(self.conn, ARGUMENTS.get(code, 0))

    @staticmethod
    def is_text(code):
        return code >= 19 or code in (8, 13)

    def command(self):
        """The next control code with its arguments; text is collected."""
        while True:
            code, args = self.item()
            if not self.is_text(code):
                return code, args
            self.text += bytes([code])

    def expect_text(self, text):
        while len(self.text) < len(text):
            code, args = self.item()
            if self.is_text(code):
                self.text += bytes([code])
            else:
                check(False, "%d: code %d %r while text was due" % (self.uin, code, args))
        got, self.text = self.text[:len(text)], self.text[len(text):]
        check(got == text, "%d: text %r, not %r" % (self.uin, got, text))

    def expect(self, code, args, what):
        got = self.command()
        check(got == (code, args), "%s: %r" % (what, got))

    def expect_end(self, what):
        check(wire.is_refused_after_stream(self.conn), what)


class Member:
    def __init__(self, uin, nick, ip="127.0.0.1"):
        self.uin, self.nick = uin, nick
        self.listener = socket.socket()
        self.listener.bind((ip, 0))
        self.listener.listen(5)
        self.listener.settimeout(60)
        self.port = self.listener.getsockname()[1]
        self.links = {}

    def block(self):
        return wire.address_block(self.port, 0, 10, 0, "Arial", 0, 0)

    def welcome(self):
        return wire.welcome(self.uin, self.nick, 0x00FF00, 0)

    def joined_list(self):
        return bytes([len(self.links)]) + b"".join(l.record() for l in self.links.values())

    def greet_and_accept(self, conn, greeting_expected):
        """The accepting side: greeting, hello, the reply, the address block."""
        conn.settimeout(60)
        first = read_frame(conn)
        greeting = None
        if len(first) == 26 and first[0] == 0xFF:
            greeting, first = first, read_frame(conn)
        if greeting_expected is not None:
            check((greeting is not None) == greeting_expected, "%s: greeting %r" % (self.nick, greeting))
        hello = parse_hello(first)
        conn.sendall(frame(self.welcome() + self.block() + self.joined_list()))
        block = read_frame(conn)
        (listen,) = struct.unpack_from("<I", block, 4)
        link = Link(conn, hello["uin"], listen, hello["port"])
        self.links[hello["uin"]] = link
        return link, hello, greeting

    def accept(self, greeting_expected):
        conn, _ = self.listener.accept()
        return self.greet_and_accept(conn, greeting_expected)

    def join(self, port, with_list=True):
        return self.join_on(wire.connect(port), port, with_list)

    def join_on(self, conn, port, with_list=True):
        """The connecting side: hello, the reply, own address block."""
        conn.settimeout(60)
        conn.sendall(frame(wire.hello(self.uin, self.nick, self.port, 0x0000FF, 0)))
        reply = parse_reply(read_frame(conn), with_list)
        conn.sendall(frame(self.block()))
        link = Link(conn, reply["uin"], reply["listen"], port)
        self.links[reply["uin"]] = link
        return link, reply

    def close(self):
        for link in self.links.values():
            link.conn.close()
        self.listener.close()


def uin_bytes(uin):
    return struct.pack("<I", uin)


def join_member(joiner, member):
    """A joiner goes on to a listed member, who takes the connection as any
    member does; the joiner's end and the member's."""
    accepted = []
    taking = threading.Thread(target=lambda: accepted.append(member.accept(greeting_expected=False)))
    taking.start()
    to_member, _ = joiner.join(member.port, with_list=False)
    taking.join(60)
    return to_member, accepted[0][0]


def window_hosts_and_is_voted_out(base):
    """Pia and Quin join the window's chat; Pia asks Quin, both say yes;
    the window's user is told and both leave him."""
    port = int(wire.await_file(base, "vote.port"))
    pia, quin = Member(5001, "Pia"), Member(5002, "Quin")
    to_bo, reply = pia.join(port)
    check((reply["uin"], reply["nick"], reply["records"]) == (WINDOW_UIN, WINDOW_NICK, []),
          "the first member gets the window alone %r" % reply)
    check(reply["listen"] == port, "the window's listen port %d" % reply["listen"])
    quin_to_bo, reply = quin.join(port)
    check(reply["records"] == [(2, 0, pia.port, 5001, wire.LOOPBACK, wire.LOOPBACK, 4, pia.port, 0, 100)],
          "the second member gets the first %r" % reply["records"])
    # Quin goes on to the members listed, as a joiner does.
    quin_to_pia, pia_to_quin = join_member(quin, pia)

    to_bo.send(b"Hello Bo\r")
    quin_to_bo.send(b"Hi from Quin\r")
    to_bo.expect_text(b"Hello both\r")
    quin_to_bo.expect_text(b"Hello both\r")

    # Pia asks Quin, never the target; Quin votes for.
    pia_to_quin.send(b"\x02" + uin_bytes(WINDOW_UIN))
    quin_to_pia.expect(2, uin_bytes(WINDOW_UIN), "Quin is asked")
    quin_to_pia.send(b"\x05" + uin_bytes(WINDOW_UIN))
    pia_to_quin.expect(5, uin_bytes(WINDOW_UIN), "Quin's vote")
    # 2 for (Pia and Quin), 1 against (the target's own): removed.
    pia_to_quin.send(b"\x09" + struct.pack("<IBB", WINDOW_UIN, 2, 1))
    to_bo.send(b"\x0e\x02\x01")
    to_bo.conn.close()
    quin_to_pia.expect(9, struct.pack("<IBB", WINDOW_UIN, 2, 1), "the outcome to Quin")
    quin_to_bo.send(b"\x0c")
    quin_to_bo.conn.close()
    wire.await_file(base, "vote.done")
    pia.close()
    quin.close()


def window_joins_and_votes(base):
    """The window joins Pia's chat with Quin, Rae and Uma in it: it votes
    with Pia to remove Rae, then asks Pia and Uma to remove Quin, then Pia
    to remove Uma, who leaves before the vote ends; then it leaves."""
    pia, quin, rae, uma = Member(5001, "Pia"), Member(5002, "Quin"), Member(5003, "Rae"), Member(5004, "Uma")
    others = (quin, rae, uma)
    for other in others:  # already in Pia's chat (the list is what counts)
        pia.links[other.uin] = Link(None, other.uin, other.port, other.port)
    wire.publish(base, "join.port", str(pia.port))
    bo, hello, greeting = pia.accept(greeting_expected=True)
    check(hello["uin"] == WINDOW_UIN and hello["nick"] == WINDOW_NICK and hello["minus"] == -2,
          "the window's hello %r" % hello)
    check(greeting is not None and struct.unpack("<BHHIIIIBI", greeting) ==
          (0xFF, 2, 0, hello["port"], WINDOW_UIN, wire.LOOPBACK, wire.LOOPBACK, 4, hello["port"]),
          "the window's greeting %r" % greeting)
    for other in others:
        del pia.links[other.uin]
    # The window reaches the listed members, greeting each first.
    quin.links[5001] = Link(None, 5001, pia.port, pia.port)
    quin_bo, hello_q, _ = quin.accept(greeting_expected=True)
    rae_bo, hello_r, _ = rae.accept(greeting_expected=True)
    uma_bo, hello_u, _ = uma.accept(greeting_expected=True)
    check(hello_q == hello and hello_r == hello and hello_u == hello, "one hello for everybody")
    del quin.links[5001]

    links = ((bo, b"Pia here\r"), (quin_bo, b"Quin here\r"), (rae_bo, b"Rae here\r"), (uma_bo, b"Uma here\r"))
    for link, text in links:
        link.send(text)
    for link, _ in links:
        link.expect_text(b"Bo here\r")

    # Pia asks the window to remove Rae; its user says yes.
    bo.send(b"\x02" + uin_bytes(5003))
    bo.expect(5, uin_bytes(5003), "the window's vote for")
    bo.send(b"\x09" + struct.pack("<IBB", 5003, 2, 1))
    rae_bo.expect(12, b"", "the window drops Rae")
    rae_bo.expect_end("and closes Rae's connection")

    # The window's user asks to remove Quin: Pia and Uma are asked.
    for voter in (bo, uma_bo):
        voter.expect(2, uin_bytes(5002), "the window's request")
        voter.send(b"\x05" + uin_bytes(5002))
    for voter in (bo, uma_bo):
        voter.expect(9, struct.pack("<IBB", 5002, 3, 1), "the outcome to the voters")
    quin_bo.expect(14, b"\x03\x01", "Quin is told, and asked nothing before")
    quin_bo.expect_end("and his connection ends")

    # Uma leaves while Pia is asked about her; Pia's late vote ends nothing.
    bo.expect(2, uin_bytes(5004), "the request about Uma")
    uma_bo.send(b"\x0b")
    uma_bo.conn.close()
    bo.send(b"\x05" + uin_bytes(5004) + b"late\r")
    bo.expect(11, b"", "the window leaves")
    bo.expect_end("and closes")
    for m in (pia,) + others:
        m.close()


def window_joins_through_connect_back(base):
    """Sam takes no connections: the window asks him, through the program
    standing in for the server, to connect back to its chat port."""
    sam = Member(5005, "Sam", ip="127.0.0.2")
    wire.publish(base, "back.port", str(sam.port))
    ip, port = wire.await_file(base, "back.ask").split(":")
    check(ip == "127.0.0.1", "the window's address in the request %s" % ip)
    conn = socket.socket()
    conn.bind(("127.0.0.2", 0))
    conn.settimeout(60)
    conn.connect((ip, int(port)))
    conn.sendall(frame(struct.pack("<BHHIIIIBI", 0xFF, 2, 0, sam.port, sam.uin, 0x0200007F, 0x0200007F, 1, sam.port)))
    bo, hello, _ = sam.greet_and_accept(conn, greeting_expected=None)
    check(hello["uin"] == WINDOW_UIN and hello["port"] == int(port), "the hello over the connection back %r" % hello)
    bo.send(b"Sam here\r")
    bo.expect_text(b"Bo here\r")
    bo.expect(11, b"", "the window leaves")
    sam.close()


def window_hosts_and_connects_back(base):
    """Tia cannot be reached by the window's chat: the window, asked through
    the program standing in for the server, connects to her and greets;
    then she speaks as any joiner."""
    tia, impostor = Member(5006, "Tia"), Member(5999, "Tio")
    wire.publish(base, "ask.port", "%d %d" % (impostor.port, tia.port))
    # Asked to reach Tia, the window finds another member: refused.
    conn, _ = impostor.listener.accept()
    conn.settimeout(60)
    read_frame(conn)
    conn.sendall(frame(wire.hello(impostor.uin, impostor.nick, impostor.port, 0, 0)))
    check(wire.is_refused(conn), "a hello from another UIN than the one to connect back to")
    conn.close()
    impostor.close()
    wire.publish(base, "impostor.done", "")
    conn, _ = tia.listener.accept()
    conn.settimeout(60)
    greeting = read_frame(conn)
    bo, reply = tia.join_on(conn, 0)
    check((reply["uin"], reply["nick"], reply["records"]) == (WINDOW_UIN, WINDOW_NICK, []),
          "the reply over the connection back %r" % reply)
    check(len(greeting) == 26 and struct.unpack("<BHHIIIIBI", greeting) ==
          (0xFF, 2, 0, reply["listen"], WINDOW_UIN, wire.LOOPBACK, wire.LOOPBACK, 4, reply["listen"]),
          "the window greets first %r" % greeting)
    bo.send(b"Tia here\r")
    bo.expect_text(b"Bo here\r")
    bo.expect(11, b"", "the window leaves")
    tia.close()


if __name__ == "__main__":
    wire.run_members([window_hosts_and_is_voted_out, window_joins_and_votes, window_joins_through_connect_back,
                      window_hosts_and_connects_back], "ChatWithPython.*", "python members and the chat window")
