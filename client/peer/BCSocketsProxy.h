// The user-interface thread's handle on the sockets thread: it numbers
// every order with one descending sequence, builds the peer packets of
// every direct request, reply, cancel and hold, and posts them to the
// Sockets Window. Ownership of every posted packet passes with the message.
#pragma once
#include <windows.h>
#include "BCPeerAddress.h"
#include "BCPeerBody.h"
#include "BCPeerPacket.h"
#include "Framework.h"
#include <cstdint>
#include <vector>

class BCSocketsProxy {
public:
    BCSocketsProxy() = default;
    ~BCSocketsProxy();
    BCSocketsProxy(const BCSocketsProxy&) = delete;
    BCSocketsProxy& operator=(const BCSocketsProxy&) = delete;

    // Starts the sockets thread and configures its window to report to
    // the owner window (the settings pass to the thread); the configure
    // answer, 0 when the thread could not be started.
    int StartThread(HWND ownerWindow, BCNetSettings* settings);
    // Closes everything, ends the thread and waits for it.
    void StopThread();
    // A Sockets Window run by someone else (no thread of the proxy's).
    void Attach(HWND window) { m_window = window; }
    HWND GetWindow() const { return m_window; }
    void CloseAll(int flag);
    void StopListening() { CloseAll(1); }
    void SetListening(bool listening) { m_listening = listening; }
    bool IsListening() const { return m_listening; }

    // What every body says about the owner; the core keeps it current.
    BCPeerSelf& Self() { return m_self; }
    int16_t CurrentSequence() const { return m_sequence; }

    int SendSettings(uint32_t ownerUin, uint32_t ip, uint32_t realIp, uint32_t port, uint8_t connectionType,
                     int32_t firewallTimeout, int32_t rangeFrom, int32_t rangeTo, uint32_t socksPort,
                     uint32_t socksAddress, uint8_t socksVersion, uint8_t socksAuth, const char* socksUser,
                     const char* socksPassword);
    void SendOwnerUin();

    // Requests to a contact (its address block is copied into the packet).
    int SendText(const BCPeerAddress& contact, uint16_t type, const char* text, uint32_t flags);
    int SendMessageRequest(const BCPeerAddress& contact, uint16_t type, const char* text, uint32_t flags);
    // The chat port in host order; the body carries it and its htons form.
    int SendChatRequest(const BCPeerAddress& contact, const char* reason, uint32_t port, const char* chatName,
                        uint32_t flags);
    int SendFileRequest(const BCPeerAddress& contact, const char* description, const char* fileName, uint32_t totalSize,
                        uint32_t flags);
    int SendContactList(const BCPeerAddress& contact, const std::vector<BCPeerContactItem>& contacts, const char* text,
                        uint32_t port, uint32_t flags);
    int SendExternalRequest(const BCPeerAddress& contact, const char* description,
                            const BCExternalApplication& application, const std::vector<BCPeerExternalParam>& params,
                            const char* serverText, uint32_t serverRole, uint32_t externalValue, uint32_t flags,
                            uint16_t type);

    // Answers, holds and cancels to a bare UIN (they travel only over an
    // existing connection).
    int SendReply(uint32_t uin, uint16_t type, const char* text, uint32_t answer, int16_t requestSequence);
    int SendAckType1003(uint32_t uin, const char* text, uint32_t answer, int16_t requestSequence);
    int SendFileReply(uint32_t uin, const char* reason, uint32_t answer, int16_t requestSequence, uint32_t port);
    int SendChatReply(uint32_t uin, const char* reason, const char* chatName, uint32_t answer, int16_t requestSequence,
                      uint32_t port);
    int SendExternalReply(uint32_t uin, const char* reason, const char* applicationName, uint32_t answer,
                          int16_t requestSequence, const char* serverText, uint32_t externalValue, uint16_t type);
    int SendStatusReply(uint32_t uin, uint16_t type, const char* text, uint32_t answer, int16_t requestSequence);
    int CancelChatRequest(uint32_t uin, int16_t sequence);
    int CancelFileRequest(uint32_t uin, int16_t sequence);
    int CancelExternalRequest(uint32_t uin, int16_t sequence, uint16_t type);
    void CancelBySequence(int16_t sequence);
    void CloseContactConnections(uint32_t uin);

    int StartMailCheck(const char* host, const char* user, const char* password);
    int StopMailCheck();

    // Builders and posting, also used by the operations above.
    BCPeerPacket* BuildPeerMessage(uint32_t peerUin, uint16_t type, const char* text, uint32_t flags,
                                   uint16_t command) const;
    BCPeerPacket* BuildRequest(const BCPeerAddress& contact, uint16_t type, const char* text, uint32_t flags,
                               uint16_t command) const;
    BCPeerPacket* BuildContactListMessage(const BCPeerAddress& contact, const std::vector<BCPeerContactItem>& contacts,
                                          uint32_t flags, uint16_t command) const;
    int PostPacket(BCProtocolPacket* packet, int code, bool append, UINT message = 0);
    int PostCancel(BCProtocolPacket* packet, int16_t sequence);

private:
    void Advance();
    bool Post(UINT message, WPARAM code, LPARAM value);

    CWinThread* m_thread = nullptr;
    HWND m_window = nullptr;
    int16_t m_sequence = -1;
    bool m_listening = false;
    BCPeerSelf m_self;
};
