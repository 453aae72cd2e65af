# Sourced by the bench scripts: waits until Hubrin serves on a UDP port.
# Hubrin answers a keep-alive from a UIN that is not signed in with 240
# once its start-up is done.
wait_until_serving() {
  python3 - "$1" <<'PY'
import socket, struct, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(0.3)
for i in range(200):
    s.sendto(struct.pack("<HHHHII", 3, 1070, i, 0, 1, 0), ("127.0.0.1", int(sys.argv[1])))
    try:
        if struct.unpack("<HH", s.recv(600)[:4])[1] == 240:
            sys.exit(0)
    except socket.timeout:
        pass
sys.exit(1)
PY
}
