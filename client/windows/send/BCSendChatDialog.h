// The chat request dialog: a reason sent to the contact for a new chat, or
// an invitation into one of the owner's open chats ("Join Session").
#pragma once
#include "BCPtrArray.h"
#include "BCSendDialog.h"

class BCSendChatDialog : public BCSendDialog {
public:
    // A new chat; a prepared reason makes it send at once.
    BCSendChatDialog(BCContact* contact, const char* reason, CWnd* parent);
    // An invitation into the running chat on that port (host order); it
    // sends at once.
    BCSendChatDialog(BCContact* contact, uint32_t port, const char* chatName, CWnd* parent);

    BOOL OnInitDialog() override;
    void EnableControls(BOOL on) override;
    BOOL Validate() override;
    BOOL PrepareSend() override;
    void Send(BCContact* contact, int32_t mode, uint32_t flags) override;
    BCEvent* CreateEvent() override;
    void OnPeerAccepted(BCEvent* answer) override;

    uint32_t GetChatPort() const { return m_chatPort; }
    // Joins the open chat on the port (the "Join Session" choice).
    void JoinSession(uint32_t port);

protected:
    DECLARE_MESSAGE_MAP()
    void OnJoinSession();
    void ShowReasonText(const char* reason);

    BCPtrArray m_chatPorts;
    uint32_t m_chatPort = 0;
    CString m_chatName;
    int32_t m_sendAtOnce = 0;
    CString m_reason;
};
