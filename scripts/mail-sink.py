#!/usr/bin/python3
# A mail server for the tests on 127.0.0.1: every message it accepts is
# written to a file of its own in the folder, with its envelope first.
# Usage: mail-sink.py FOLDER PORTFILE [PORT]  (the port, a free one unless
# given, is written to PORTFILE)
import itertools
import os
import signal
import socket
import sys

from aiosmtpd.controller import Controller


class FolderHandler:
    def __init__(self, folder):
        self.folder = folder
        self.count = itertools.count(1)

    async def handle_DATA(self, server, session, envelope):
        n = next(self.count)
        lines = ["X-Envelope-From: " + envelope.mail_from]
        lines += ["X-Envelope-To: " + r for r in envelope.rcpt_tos]
        data = envelope.original_content or envelope.content
        path = os.path.join(self.folder, "mail-%04d.eml" % n)
        with open(path + ".part", "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode())
            f.write(data)
        os.replace(path + ".part", path)  # whole files only
        return "250 Message accepted"


def main():
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    folder, portfile = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    # A free port of the moment (the controller checks its own start by
    # connecting, so it needs the number beforehand).
    if len(sys.argv) > 3:
        port = int(sys.argv[3])
    else:
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
    controller = Controller(FolderHandler(folder), hostname="127.0.0.1", port=port)
    controller.start()
    with open(portfile + ".part", "w") as f:
        f.write(str(port))
    os.replace(portfile + ".part", portfile)
    try:
        signal.sigwait({signal.SIGTERM, signal.SIGINT})
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
