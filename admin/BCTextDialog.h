// Two small text-editing dialogs: a prompt with one text, and a prompt
// with a body and a subject.
#pragma once
#include "Framework.h"

class BCTextDialog : public CDialog {
public:
    BCTextDialog(UINT promptId, const char* text, int limit, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    const CString& GetText() const { return m_text; }

private:
    UINT m_promptId;
    CString m_text;
    int m_limit;
};

class BCNoticeTextDialog : public CDialog {
public:
    BCNoticeTextDialog(UINT promptId, const char* body, UINT labelId, const char* subject, int limit, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    const CString& GetBody() const { return m_body; }
    const CString& GetSubject() const { return m_subject; }

private:
    UINT m_promptId, m_labelId;
    CString m_body, m_subject;
    int m_limit;
};
