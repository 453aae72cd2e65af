// What the core relies on of the multi-party chat window and its room: the
// window registers itself in the core's chat list while it exists, has a
// name (the chat's title) and a listening socket, and its room knows who
// takes part. The chat module provides the implementation.
#pragma once
#include "BCChatRoom.h"
#include "Framework.h"
#include <cstdint>

class BCChatWindow : public CWnd {
public:
    // Adds the window to the core's chat list; the destructor removes it.
    BCChatWindow(CWnd* owner, BCNetSettings* session, const char* title);
    ~BCChatWindow() override;

    // The participant record of the inviting host and the connection to it;
    // 0 on failure.
    int ConnectToHost(BCPeerAddress* peer);
    void ShowStartDialog(int flag);
    // Starts the window's listener; the port chosen, 0 when none opened.
    int StartListening();

    const char* GetChatName() const;
    // The listening socket's port in network byte order.
    uint16_t GetListenPort() const;
    BCChatRoom* GetRoom();
};
