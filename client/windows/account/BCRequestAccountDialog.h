// The request-account dialog: the administrator's registration notes, the
// new owner's details and a reason, sent as a request for an account.
#pragma once
#include "BCDialog.h"
#include <cstdint>

class BCOwner;
class BCProtocolPacket;

class BCRequestAccountDialog : public BCDialog {
public:
    BCRequestAccountDialog(BCOwner* owner, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL IsBusy() const { return m_busy; }
    const CString& GetReason() const { return m_reason; }
    // The text of a failure code; empty for codes without one.
    static const char* FailureText(int code);
    // Runs the user details dialog for the new owner; IDOK when filled in.
    // Without one installed the step counts as done.
    typedef INT_PTR (*DetailsRunner)(BCOwner* owner, CWnd* parent);
    static void SetDetailsRunner(DetailsRunner runner);

protected:
    DECLARE_MESSAGE_MAP()
    void OnNotes() { Connect(true); }
    void OnDetails();
    void OnReason();
    void OnSend() { Connect(false); }
    void OnCancel() override;
    LRESULT OnConnectResult(WPARAM code, LPARAM);
    LRESULT OnListenerReady(WPARAM, LPARAM);
    LRESULT OnConnectionTested(WPARAM code, LPARAM);
    LRESULT OnNotesReply(WPARAM code, LPARAM packet);
    LRESULT OnRequestReply(WPARAM code, LPARAM packet);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM);

    void Connect(bool notes);
    void Animate(bool play);
    // Every button reached so far; with notesOnly only the first.
    void EnableButtons(bool on, bool notesOnly = false);
    // The failure text in a box, the animation stopped, the client offline.
    void Fail(int code);
    // The wait is over: offline, not busy, no request left.
    void EndWait();
    // The organisation data the notes carry; false when cut short.
    bool ReadNotes(BCProtocolPacket& packet, CString& note, bool& open);

    BCOwner* m_newOwner;
    CString m_reason;
    bool m_busy = false;
    bool m_notes = false;
    bool m_detailsOpen = false;
    bool m_reasonOpen = false;
    bool m_sendOpen = false;
};
