// A chat connection during its hand-shake: the joiner's hello and the
// reply with welcome, address block and participant list, or the
// accepting side's answer to a hello. When it is done the window moves
// the socket into a stream connection.
#pragma once
#include "BCTcpConnection.h"
#include "ChatWire.h"

class BCChatRoom;
class BCChatParticipant;

enum BCChatHandshakeState : int32_t {
    BC_CHAT_TO_HOST = 0,
    BC_CHAT_ACCEPTING = 1,
    BC_CHAT_TO_MEMBER = 2,
    BC_CHAT_AWAITING_ADDRESS = 3,
};

class BCChatHandshakeSocket : public BCTcpConnection {
public:
    // An outgoing connection: the room's record is the own side, the
    // participant's the peer's (the connection owns it from now on).
    BCChatHandshakeSocket(BCChatRoom* room, BCChatParticipant* participant, int32_t state, UINT report, HWND window);
    // An accepted connection before its first frame (state 1, no
    // participant yet).
    BCChatHandshakeSocket(BCChatRoom* room, BCPeerAddress* peer, UINT report, HWND window);
    // An accepted connection on a handle that the listener passes on.
    BCChatHandshakeSocket(BCChatRoom* room, SOCKET handle, BCPeerAddress* peer, UINT report, HWND window);
    ~BCChatHandshakeSocket() override;

    void OnConnectionLost(int error) override;
    void OnConnected(int result) override;
    void OnSendDone(uintptr_t tag, int error) override;
    void OnPacket(int error) override;

    // The window takes an accepted connection: a new member in state
    // "connected", in no list yet, sharing this connection's record.
    BCChatParticipant* AdoptParticipant();
    BCChatParticipant* GetParticipant() const { return m_participant; }
    int32_t GetHandshakeState() const { return m_chatState; }
    // Gives the handle away for the stream connection; this object is
    // inert afterwards and waits for its deletion.
    SOCKET ReleaseForHandOver();

private:
    void OnHello(BCChatFrameReader& in);
    void OnReply(BCChatFrameReader& in);
    void OnJoinerAddress(BCChatFrameReader& in);
    bool IsAcceptableHello(const BCChatHello& hello) const;
    void WriteParticipantList(bool full);
    void ReadParticipantList(BCChatFrameReader& in, bool full);
    BCChatFont OwnFont() const;
    void ApplyFont(const BCChatFont& font);
    // Closes with a reset and reports the loss: nothing more is sent.
    void Refuse();
    LRESULT Event(WPARAM code, LPARAM value);

    BCChatRoom* m_room;
    BCChatParticipant* m_participant = nullptr;
    int32_t m_chatState;
    bool m_reported = false;
};
