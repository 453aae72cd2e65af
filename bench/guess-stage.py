#!/usr/bin/env python3
"""Guessing stage of the load benchmark: one address guesses passwords at
full speed while another signs users in with the right one.

  guess-stage.py --port P --password PW --first-uin U --probes N --guess-uin G
                 [--seconds 15] [--rate 2000] [--guesser 127.0.0.2] [--prober 127.0.0.1]

The guesser sends sign-ins (1000) with wrong passwords for UIN G from its
own address, each with a new sequence number, as fast as it can. The prober
signs in N other users one after another from its address, each with the
right password, and times each from its 1000 to the verdict. The rate is
ten times what one client guessing passwords was measured to send; a flood
of datagrams (no rate) only measures the socket, not the checks. Prints what
the guesser was answered (busy 30 without a digest, wrong password 100
after one) and the probes' sign-in times; never judges them.
"""
import argparse
import socket
import struct
import threading
import time

LOGIN, ACK, ACCEPTED, WRONG, BUSY = 1000, 10, 90, 100, 30


def datagram(command, sequence, uin, body=b""):
    return struct.pack("<HHHHII", 3, command, sequence, 0, uin, 0) + body


def hello_body(password):
    text = password.encode() + b"\0"
    return (struct.pack("<IH", 4100, len(text)) + text +
            struct.pack("<HHIBIHHII", 122, 1, 0x0A00000A, 4, 0x11, 2, 0, 0, 122 << 16))


def percentile(values, p):
    if not values:
        return 0.0
    values = sorted(values)
    return values[min(len(values) - 1, int(p / 100.0 * (len(values) - 1) + 0.5))]


def guess(args, stop, counts):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((args.guesser, 0))
    s.setblocking(False)
    body = hello_body("nope")
    sequence = 0
    began = time.monotonic()
    while not stop.is_set():
        ahead = counts["sent"] / args.rate - (time.monotonic() - began)
        if ahead > 0:
            time.sleep(min(ahead, 0.01))
        sequence = (sequence + 1) & 0xFFFF
        try:
            s.sendto(datagram(LOGIN, sequence, args.guess_uin, body), ("127.0.0.1", args.port))
            counts["sent"] += 1
        except BlockingIOError:
            time.sleep(0.001)
        while True:
            try:
                reply = s.recv(600)
            except BlockingIOError:
                break
            command = struct.unpack("<H", reply[2:4])[0]
            counts[command] = counts.get(command, 0) + 1


def probe(args, uin):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((args.prober, 0))
    s.settimeout(0.2)
    start = time.monotonic()
    deadline = start + 10
    next_send = start
    sequence = 1
    while time.monotonic() < deadline:
        if time.monotonic() >= next_send:
            # A new sign-in after a busy answer or a lost one, as a client does.
            s.sendto(datagram(LOGIN, sequence, uin, hello_body(args.password)), ("127.0.0.1", args.port))
            next_send = time.monotonic() + 2
        try:
            reply = s.recv(600)
        except socket.timeout:
            continue
        command, seq = struct.unpack("<HH", reply[2:6])
        if command == ACCEPTED:
            elapsed = time.monotonic() - start
            s.sendto(datagram(ACK, seq, uin), ("127.0.0.1", args.port))
            s.sendto(datagram(1080, sequence + 1, uin), ("127.0.0.1", args.port))
            return elapsed, None
        if command in (WRONG, BUSY):
            sequence += 1
            next_send = time.monotonic() + (0.5 if command == BUSY else 2)
            if command == WRONG:
                return None, "wrong password"
    return None, "no verdict in 10 s"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--first-uin", type=int, required=True)
    p.add_argument("--probes", type=int, default=40)
    p.add_argument("--guess-uin", type=int, required=True)
    p.add_argument("--seconds", type=float, default=15)
    p.add_argument("--rate", type=float, default=2000)
    p.add_argument("--guesser", default="127.0.0.2")
    p.add_argument("--prober", default="127.0.0.1")
    args = p.parse_args()

    stop = threading.Event()
    counts = {"sent": 0}
    guesser = threading.Thread(target=guess, args=(args, stop, counts))
    started = time.monotonic()
    guesser.start()
    time.sleep(1)  # the guesser is past its burst and held
    times, failures = [], []
    for i in range(args.probes):
        if time.monotonic() - started > args.seconds:
            break
        elapsed, failure = probe(args, args.first_uin + i)
        if failure:
            failures.append(failure)
        else:
            times.append(elapsed * 1000)
    stop.set()
    guesser.join()
    seconds = time.monotonic() - started
    print("  guesser %s: %d sign-ins in %.1f s (%.0f/s); answered busy %d, wrong password %d (a digest each), "
          "acknowledged %d" % (args.guesser, counts["sent"], seconds, counts["sent"] / seconds,
                               counts.get(BUSY, 0), counts.get(WRONG, 0), counts.get(ACK, 0)))
    print("  legitimate sign-ins from %s meanwhile: %d accepted, %d failed%s; p50 %.1f ms, p99 %.1f ms, max %.1f ms"
          % (args.prober, len(times), len(failures), (" (" + ", ".join(sorted(set(failures))) + ")") if failures else "",
             percentile(times, 50), percentile(times, 99), max(times) if times else 0.0))


if __name__ == "__main__":
    main()
