// The base of the send dialogs: the recipient block, Send with its
// animation, the result of the request and the peer's answer, the "Can't
// Send" choice with Retry, "Send Later" and "Send Thru Server", the hold,
// away and do-not-disturb notices, and the question when a dialog that is
// still sending is closed. The core sends; the dialog only follows.
#pragma once
#include "BCDialog.h"
#include "BCImageButton.h"
#include "BCSendEdit.h"
#include <cstdint>

class BCChoiceDialog;
class BCEvent;

// Send modes: directly to the peer, or through the server.
constexpr int32_t SEND_MODE_DIRECT = 0;
constexpr int32_t SEND_MODE_SERVER = 2;

class BCSendDialog : public BCDialog {
public:
    BCSendDialog(BCContact* contact, int32_t kind, int32_t onlineOnly, UINT templateId, UINT helpId, int32_t value,
                 CWnd* parent);
    ~BCSendDialog() override;

    virtual void UpdateTitle();
    virtual int32_t GetLaterMode();
    // The button's number, 1 to 4, in the order of the choice's columns.
    virtual int AskCantSend(int code, int offerServer);
    virtual void EnableLaterOptions(BOOL on);
    virtual void OnPeerAccepted(BCEvent* answer);
    virtual void EnableControls(BOOL on);
    virtual CString GetText();
    virtual BOOL Validate() = 0;
    // The bookkeeping every kind's override runs before calling the core.
    virtual void Send(BCContact* contact, int32_t mode, uint32_t flags);
    // A new outgoing event of the kind, for "Send Later".
    virtual BCEvent* CreateEvent() { return nullptr; }
    virtual void AbortSend();
    // Runs after a successful Validate of a single-recipient Send; false
    // refuses the Send (the kind has said why).
    virtual BOOL PrepareSend() { return TRUE; }

    INT_PTR DoModal() override;
    BOOL CreateModeless(UINT dialogId) override;
    BOOL OnInitDialog() override;
    BOOL CanClose() override;
    void SetOwner(BCContact* owner) override;

    BCContact* GetContact() const { return m_contact; }
    int32_t GetMode() const { return m_mode; }
    uint32_t GetFlags() const { return m_flags; }
    int16_t GetSequence() const { return int16_t(m_sequence); }
    BOOL IsSending() const { return m_sending; }
    int32_t GetKind() const { return m_kind; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnClose();
    void OnDetails();
    void OnSendCommand();
    void OnLaterBox();
    LRESULT OnResult(WPARAM code, LPARAM sequence);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM value);
    LRESULT OnPeerAnswer(WPARAM, LPARAM answer);

    // The single-recipient Send of command 1102.
    void SendSingle();
    // What a result other than success does for one recipient.
    void HandleFailure(int code);
    void HandleAnswer(BCEvent* answer);
    void ShowRecipient();
    void StartAnimation();
    void StopAnimation();
    void RestoreIfMinimised();
    // The do-not-disturb notice; false when cancelled.
    bool OfferDndNotice();
    void OfferAwayNotice(const char* text);
    // Runs a notice over this dialog, remembered so that a close can reach it.
    INT_PTR RunModalOver(BCDialog& dialog);
    bool IsTransient() const;
    // Whether a direct request can reach the contact; shows why not. The
    // version test also refuses a contact the core cannot reach directly.
    BOOL CheckReachable(BOOL versionTest);
    // A direct request still out is withdrawn from the peer.
    void CancelOutstandingRequest();
    bool CloseDeferred() const { return m_subDialog.IsClosePending(); }
    CString KindName() const;
    void SetSequence(int sequence) { m_sequence = int32_t(int16_t(sequence)); }
    // Keeps the core's sequence; 0 (nothing could be sent) is reported as
    // not connected rather than waited for.
    void TakeSequence(int sequence);
    // Reads the edit, cuts its leading blanks into m_text and checks it
    // under the field name.
    BOOL ValidateEditText(const char* fieldName, int limit);

    BCDialog* m_detailsDialog = nullptr;
    int32_t m_mode;
    uint32_t m_flags = 0x100000;
    int32_t m_laterMode = 0;
    uint32_t m_statusFlags;
    uint32_t m_shownTime = 0;
    int32_t m_leaveMessage;
    int32_t m_onlineOnly;
    int32_t m_kind;
    BCDialog* m_modalDialog = nullptr;
    int32_t m_closing = 0;
    int32_t m_sequence = 0;
    int32_t m_sending = 0;
    int32_t m_laterWarningShown = 0;
    int32_t m_holdShown = 0;
    int32_t m_cancelAsked = 0;
    BCSendEdit m_edit;
    CString m_text;
    BCImageButton m_detailsButton;

    BCContact* m_contact;
    BCChoiceDialog* m_holdDialog = nullptr;
    // Set by OnPeerAccepted when the dialog must stay open after it.
    BOOL m_staysAfterAnswer = FALSE;
};
