// A notice about adding a user, or the question for the reason of an
// authorization request; modal it ends with its code, modeless it hands the
// code to the core.
#pragma once
#include "BCDialog.h"

constexpr int REASON_MODE_NOTICE = 10;
constexpr int REASON_MODE_ASK = 11;
constexpr int REASON_TEXT_LIMIT = 100;

class BCReasonDialog : public BCDialog {
public:
    BCReasonDialog(BCContact* user, CWnd* parent);

    // Loads the title and the message (the user's name given twice) of the
    // kind; the kind becomes the mode it shows. FALSE for an unknown kind.
    BOOL SetKind(int kind, const char* userName);
    int GetKind() const { return m_kind; }
    const CString& GetReason() const { return m_reason; }
    const CString& GetMessage() const { return m_message; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose();
    void OnRequest();
    void OnNoticeOk();
    void OnCancelButton();
    // Ends a modal dialog with the code; a modeless one tells the core and closes.
    void Finish(int code);
    DECLARE_MESSAGE_MAP()

    int m_kind = REASON_MODE_NOTICE;
    CString m_title;
    CString m_message;
    CString m_reason;
};
