#!/usr/bin/env python3
# A lossy network between the load generator and Hubrin, on 127.0.0.1: each
# client address gets a socket of its own towards the server (so the server
# still sees one session per client), and every datagram, either way, is
# dropped, duplicated or held back behind later ones at the rates given.
#
#   bench/loss-relay.py --listen PORT --to PORT [--drop 0.3] [--duplicate 0.1]
#                       [--reorder 0.1] [--seconds N] [--seed N]
#
# Prints what it did when it ends.
import argparse
import heapq
import random
import selectors
import signal
import socket
import time

p = argparse.ArgumentParser()
p.add_argument("--listen", type=int, required=True)
p.add_argument("--to", type=int, required=True)
p.add_argument("--drop", type=float, default=0.3)
p.add_argument("--duplicate", type=float, default=0.1)
p.add_argument("--reorder", type=float, default=0.1)
p.add_argument("--seconds", type=float, default=3600)
p.add_argument("--seed", type=int, default=1)
a = p.parse_args()
rng = random.Random(a.seed)
server = ("127.0.0.1", a.to)

sel = selectors.DefaultSelector()
front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
front.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
front.bind(("127.0.0.1", a.listen))
front.setblocking(False)
sel.register(front, selectors.EVENT_READ, None)
upstream = {}  # client address -> its socket towards the server
counts = {"passed": 0, "dropped": 0, "duplicated": 0, "reordered": 0}
held = []  # (due, order, socket, data, address)
order = 0


def deliver(sock, data, address):
    global order
    if rng.random() < a.drop:
        counts["dropped"] += 1
        return
    copies = 2 if rng.random() < a.duplicate else 1
    counts["duplicated"] += copies - 1
    for _ in range(copies):
        if rng.random() < a.reorder:
            # Later datagrams overtake it.
            counts["reordered"] += 1
            order += 1
            heapq.heappush(held, (time.monotonic() + rng.uniform(0.005, 0.05), order, sock, data, address))
        else:
            counts["passed"] += 1
            try:
                sock.sendto(data, address)
            except OSError:
                pass


end = time.monotonic() + a.seconds
stopping = []
signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
while time.monotonic() < end and not stopping:
    timeout = max(0.0, held[0][0] - time.monotonic()) if held else 0.05
    for key, _ in sel.select(min(timeout, 0.05)):
        sock = key.fileobj
        try:
            data, source = sock.recvfrom(2048)
        except OSError:
            continue
        if key.data is None:  # from a client, towards the server
            up = upstream.get(source)
            if up is None:
                up = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                up.bind(("127.0.0.1", 0))
                up.setblocking(False)
                sel.register(up, selectors.EVENT_READ, source)
                upstream[source] = up
            deliver(up, data, server)
        else:  # from the server, back to its client
            deliver(front, data, key.data)
    now = time.monotonic()
    while held and held[0][0] <= now:
        _, _, sock, data, address = heapq.heappop(held)
        try:
            sock.sendto(data, address)
        except OSError:
            pass
print("relay: %(passed)d passed, %(dropped)d dropped, %(duplicated)d duplicated, %(reordered)d held back" % counts, flush=True)
