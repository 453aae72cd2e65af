// Shown while a user's away message, DND message or details are fetched:
// the request goes out when it is made, the answer ends it.
#pragma once
#include "BCDialog.h"
#include "Framework.h"

class BCFetchDialog : public BCDialog {
public:
    // kind 1000 away message, 1001 DND message, 2009 details.
    BCFetchDialog(BCContact* user, int32_t kind, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    LRESULT OnSendResult(WPARAM code, LPARAM);
    LRESULT OnPeerAnswer(WPARAM, LPARAM answer);
    LRESULT OnDetails(WPARAM code, LPARAM packet);
    LRESULT OnAborted(WPARAM code, LPARAM);
    DECLARE_MESSAGE_MAP()

    void StopAnimation();
    // The connection-error box for the code, then the dialog closes.
    void FailWith(int code);
    void CloseSelf();

    int32_t m_kind;
    CAnimateCtrl m_animation;
};
