// A connection of the client on base's buffered socket: a queue of
// outgoing packets in one send buffer, a receive buffer, the peer's address
// record and the settings of the thread. Subclasses say what a usable,
// failed or lost connection and a received packet mean.
#pragma once
#include "BCFramedSocket.h"
#include "BCNetSettings.h"
#include "BCPeerAddress.h"

enum BCConnectionState : int32_t {
    BC_CONN_IDLE = 10,
    BC_CONN_CONNECTING = 11,
    BC_CONN_WAITING_PEER = 12,
    BC_CONN_WAITING_ADDRESS = 13,
    BC_CONN_ACCEPTED = 14,
    BC_CONN_BOUND = 15,
    BC_CONN_CONNECTED = 16,
};

class BCPacketConnection : public BCFramedSocket {
public:
    // The address record becomes the connection's.
    BCPacketConnection(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address);
    ~BCPacketConnection() override;

    // An established connection was closed.
    virtual void OnConnectionLost(int error) = 0;
    // 0: the connection is usable; anything else: the attempt failed.
    virtual void OnConnected(int result) = 0;
    virtual void OnSendDone(uintptr_t tag, int error) = 0;
    // A whole packet lies in the receive buffer (0), or reading failed.
    virtual void OnPacket(int error) = 0;
    virtual int Create(int port) = 0;
    virtual int Connect(void* context) = 0;
    // The bytes written since the last packet go out as one, framed with
    // a 16-bit length or not.
    virtual int QueuePacket(uintptr_t tag, int framed);
    void Reset() override;

    int GetState() const { return m_state; }
    BCPeerAddress* GetPeerAddress() const { return m_address; }
    BCNetSettings* GetSettings() const { return m_settings; }
    HWND GetOwnerWindow() const { return m_ownerWindow; }
    void SetNotify(UINT notify) { m_notify = notify; }
    // Gives the address record away; the connection keeps an empty one.
    BCPeerAddress* TakePeerAddress();

protected:
    void OnDisconnect(int error) override { OnConnectionLost(error); }
    void OnFrame(int status) override { OnPacket(status); }
    void OnSent(uintptr_t cookie, int error) override { OnSendDone(cookie, error); }
    // Copies the peer's port, addresses and type from the address record.
    void CopyPeerAddress();
    // Sends a report to the owner window.
    LRESULT Report(WPARAM code, LPARAM value);

    uint32_t m_port = 0; // host order
    uint32_t m_ip = 0;
    uint32_t m_realIp = 0;
    uint32_t m_connectionType = 0;
    int32_t m_route = 0;
    int32_t m_socksState = 9;
    UINT m_notify;
    HWND m_ownerWindow;
    uint16_t m_expected = 0;
    int32_t m_state = BC_CONN_IDLE;
    BCNetSettings* m_settings;
    BCPeerAddress* m_address;
};
