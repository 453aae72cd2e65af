// The send dialogs that can address several recipients: the recipients'
// pane with a mark per row, the lower strip of later options, and the
// pass that sends the same event to each chosen recipient in turn, with
// Retry for the ones that failed.
#pragma once
#include "BCContactPickerListBox.h"
#include "BCGrowArray.h"
#include "BCSendDialog.h"

class BCMultiSendDialog : public BCSendDialog {
public:
    BCMultiSendDialog(BCContact* contact, int32_t kind, UINT templateId, UINT helpId, int32_t value, CWnd* parent);

    void UpdateTitle() override;
    int32_t GetLaterMode() override;
    void EnableLaterOptions(BOOL on) override;
    void EnableControls(BOOL on) override;
    BOOL OnInitDialog() override;

    BOOL IsMultiMode() const { return m_multiMode; }
    BCContactPickerListBox& GetRecipientList() { return m_recipients; }
    // Ticks or clears "Multiple Recipients >>" and follows it.
    void SetMultipleRecipients(BOOL on);

protected:
    DECLARE_MESSAGE_MAP()
    void OnSendCommand();
    void OnMButton();
    void OnMultipleButton();
    void OnRetry();
    LRESULT OnResult(WPARAM code, LPARAM sequence);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM value);
    LRESULT OnPeerAnswer(WPARAM, LPARAM answer);
    LRESULT OnContactStateChanged(WPARAM previousState, LPARAM contact);
    LRESULT OnContactRemoved(WPARAM, LPARAM contact);
    LRESULT OnContactAdded(WPARAM, LPARAM contact);

    void StartPass();
    void SendNext();
    // Marks the current row with the outcome plus 1 and goes on.
    void Outcome(int32_t mark);
    void FinishPass();
    void FillRecipients();
    void ShowStrip(BOOL show);
    void ShowPane(BOOL show);
    void OfferLaterWarning();
    void MoveRegistration(BCContact* from, BCContact* to);

    int32_t m_sendingStarted = 0;
    int32_t m_failures = 0;
    BCGrowArray<uint32_t> m_toSend;
    int32_t m_listUnfilled = 1;
    BCContact* m_single;
    int32_t m_stripHeight = 0;
    int32_t m_paneWidth = 0;
    int32_t m_retrying = 0;
    int32_t m_multiMode = 0;
    BCImageButton m_mButton;
    BCContactPickerListBox m_recipients;

    BCContact* m_current = nullptr;
    BOOL m_stripShown = TRUE;
    BOOL m_paneShown = TRUE;
    BOOL m_listLocked = FALSE;
};
