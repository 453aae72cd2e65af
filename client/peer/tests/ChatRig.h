// A chat host or joiner for the tests: a listener window with a room that
// takes the chat sockets' events the way a chat window does (hand-over,
// lists, departures) and records every event for the checks.
#pragma once
#include "BCChatHandshakeSocket.h"
#include "BCChatListenSocket.h"
#include "BCChatRoom.h"
#include "BCChatStreamSocket.h"
#include "BCListenerWnd.h"
#include <functional>
#include <vector>

struct ChatRigEvent {
    UINT message;
    WPARAM code;
    LPARAM value;
    uint32_t uin; // the participant's, when there was one
    BCChatVoteRecord vote;
};

class ChatRig : public BCListenerWnd {
public:
    // The settings: the owner's record (copied).
    explicit ChatRig(const BCNetSettings& settings);
    ~ChatRig() override;

    // The window and its room; false when the window could not be made.
    bool Create();
    // The listening port, 0 on failure.
    int Listen();
    // Joins the host at 127.0.0.1:port; false when the attempt failed at once.
    bool Join(uint32_t hostUin, uint16_t port);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BCListenSocket* CreateListenSocket(UINT message, HWND window) override;
    void OnConnectionAccepted(BCTcpConnection* connection) override;

    BCChatRoom& Room() { return *m_room; }
    const std::vector<ChatRigEvent>& Events() const { return m_events; }
    int Count(WPARAM code) const;
    // Called when a member's hand-shake has finished.
    std::function<void(BCChatParticipant*)> onConnected;
    // The lines members finished (nick, text), also of those who left.
    std::vector<std::pair<std::string, std::string>> Lines() const;

private:
    void OnChatEvent(WPARAM code, LPARAM value);
    bool Connect(BCChatParticipant* p, int32_t state);
    // Out of the lists now, deleted once its socket has returned.
    void Drop(BCChatParticipant* p);

    BCChatRoom* m_room = nullptr;
    std::vector<ChatRigEvent> m_events;
};

// Runs the calling thread's messages until done or steps run out.
bool PumpChatUntil(const std::function<bool()>& done, int steps = 40000);
