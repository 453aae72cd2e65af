// A chat connection after its hand-shake: unframed bytes both ways, typed
// characters and control codes with their arguments. A command whose
// arguments have not all arrived is held until the next read.
#pragma once
#include "BCTcpConnection.h"
#include "ChatCodes.h"
#include <string>

class BCChatRoom;
class BCChatParticipant;
class BCChatHandshakeSocket;

class BCChatStreamSocket : public BCTcpConnection {
public:
    // Takes over the handle in state "connected" for the participant.
    BCChatStreamSocket(BCChatRoom* room, BCChatParticipant* participant, SOCKET handle, UINT report, HWND window);
    ~BCChatStreamSocket() override;

    void OnReceive(int error) override;
    // One read: 1 after progress, 0 when it would block, -1 stopped.
    int ReceiveFrame(int error) override;
    void OnConnectionLost(int error) override;
    void OnConnected(int) override {}
    void OnSendDone(uintptr_t tag, int error) override;
    void OnPacket(int) override {}
    void KeepAlive() override { SendKeepAlive(); }

    void SendPenColor(COLORREF color) { SendCodeLong(BC_CHAT_PEN_COLOR, color); }
    void SendBackColor(COLORREF color) { SendCodeLong(BC_CHAT_BACK_COLOR, color); }
    void SendKickRequest(uint32_t target) { SendCodeLong(BC_CHAT_KICK_REQUEST, target); }
    void SendFocusIn() { SendCode(BC_CHAT_FOCUS_IN); }
    void SendFocusOut() { SendCode(BC_CHAT_FOCUS_OUT); }
    void SendVoteFor(uint32_t target) { SendCodeLong(BC_CHAT_VOTE_FOR, target); }
    void SendVoteAgainst(uint32_t target) { SendCodeLong(BC_CHAT_VOTE_AGAINST, target); }
    void SendBeep() { SendCode(BC_CHAT_BEEP); }
    void SendKicked(uint32_t uin, uint8_t votesFor, uint8_t votesAgainst);
    void SendKeepAlive() { SendCode(BC_CHAT_KEEP_ALIVE); }
    void SendLeave() { SendCode(BC_CHAT_LEAVE); }
    void SendDropNotice() { SendCode(BC_CHAT_DROP, BC_CHAT_SEND_LAST); }
    void SendYouWereKicked(uint8_t votesFor, uint8_t votesAgainst);
    void SendNotKicked(uint32_t uin, uint8_t votesFor, uint8_t votesAgainst);
    void SendFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily);
    void SendFontEffects(uint32_t effects);
    void SendFontSize(int32_t height);
    void SendText(const char* text);
    void SendRepeatedByte(uint8_t value, int count);

    // Reads commands from the buffer's start; answers the bytes used. A
    // leave or a departed participant stops the walk.
    int ParseStream(const uint8_t* data, int length);
    BCChatParticipant* GetParticipant() const { return m_participant; }
    // The participant no longer uses this connection; it keeps the
    // record, and the connection is deleted by the listener.
    void DetachParticipant();

    // Moves a finished hand-shake into a new stream connection: same
    // handle, a small send buffer, the old object deleted by the listener.
    static BCChatStreamSocket* HandOver(BCChatHandshakeSocket* handshake);

private:
    // A command with arguments at data; bytes used, 0 while incomplete,
    // -1 when the connection was closed for it.
    int ParseCommand(const uint8_t* data, int length);
    void SendCode(uint8_t code, uintptr_t type = BC_CHAT_SEND_PLAIN);
    void SendCodeLong(uint8_t code, uint32_t value);
    void Queue(uintptr_t type) { QueuePacket(type, 0); }
    bool PeerKnowsFonts() const;
    void PostVote(UINT message, uint32_t target);
    void PostOutcome(WPARAM code, uint32_t uin, uint8_t votesFor, uint8_t votesAgainst);
    LRESULT Event(WPARAM code, LPARAM value);

    BCChatRoom* m_room;
    BCChatParticipant* m_participant;
    uint8_t m_buffer[BC_CHAT_RECEIVE_SIZE];
    int m_held = 0;
};
