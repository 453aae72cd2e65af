// A notice with an optional button that opens a web page. Its one other
// button (id 2) closes it.
#pragma once
#include "BCDialog.h"

// The notice's texts by string id.
struct BCNoticeTexts {
    BCContact* owner;
    UINT captionId;
    UINT messageId;
    const char* buttonText;
    const char* link;
    int iconNumber;
    UINT helpId;
    CWnd* parent;
};

class BCNoticeDialog : public BCDialog {
public:
    // Icon -1 is image 26; without a link there is no web button.
    BCNoticeDialog(BCContact* owner, const char* caption, const char* message, const char* buttonText, const char* link,
                   int iconNumber, UINT helpId, CWnd* parent);
    explicit BCNoticeDialog(const BCNoticeTexts& texts);

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnOpenLink();

    CString m_caption;
    CString m_message;
    CString m_buttonText;
    CString m_link;
    bool m_hasLink;
};
