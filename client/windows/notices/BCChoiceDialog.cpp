// Choices: texts, hidden buttons, the narrower box and the answers.
#include "BCChoiceDialog.h"
#include "NoticeDialogIds.h"

namespace {
// In the order of the answers 1 to 4.
constexpr UINT kButtonIds[4] = {IDC_CHOICE_BUTTON_1, IDC_CHOICE_BUTTON_2, IDC_CHOICE_BUTTON_3, IDC_CHOICE_BUTTON_4};
} // namespace

// The range takes clicks from every control id between buttons 2 and 4, not just from the buttons,
// so OnButton sorts out the others. Button 1 is not routed by this entry.
BEGIN_MESSAGE_MAP(BCChoiceDialog, BCDialog)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_CHOICE_BUTTON_2, IDC_CHOICE_BUTTON_4, OnButton)
END_MESSAGE_MAP()

BCChoiceDialog::BCChoiceDialog(BCContact* owner, const char* caption, const char* message, const char* button1,
                               const char* button2, const char* button3, const char* button4, CWnd* parent)
    : BCDialog(owner, IDD_CHOICE, nullptr, nullptr, 0, parent), m_caption(caption ? caption : ""),
      m_message(message ? message : "")
{
    const char* texts[4] = {button1, button2, button3, button4};
    for (int i = 0; i < 4; ++i) {
        // Null means no button, while an empty string gives a visible button without a caption.
        // The flag keeps the two apart, because both are stored as empty text.
        m_hasButton[i] = texts[i] != nullptr;
        m_buttons[i] = texts[i] ? texts[i] : "";
    }
}

void BCChoiceDialog::SetMessage(const char* message)
{
    // Stored first, so a message set before the window exists is shown by OnInitDialog.
    m_message = message ? message : "";
    if (m_hWnd)
        SetDlgItemText(IDC_CHOICE_TEXT, m_message);
}

BOOL BCChoiceDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(IDC_CHOICE_TEXT, m_message);
    SetWindowText(m_caption);
    for (int i = 0; i < 4; ++i) {
        SetDlgItemText(kButtonIds[i], m_buttons[i]);
        if (!m_hasButton[i])
            GetDlgItem(kButtonIds[i])->ShowWindow(SW_HIDE);
    }
    // Only a missing fourth button narrows the box; hiding one of the others leaves its width as
    // it is.
    if (!m_hasButton[3])
        Narrow();
    return TRUE;
}

// The right edge moves to the fourth button's left edge plus the margin
// left of the first button; the text loses the same width.
void BCChoiceDialog::Narrow()
{
    CWnd* first = GetDlgItem(IDC_CHOICE_BUTTON_1);
    CWnd* fourth = GetDlgItem(IDC_CHOICE_BUTTON_4);
    if (!first || !fourth)
        return;
    CRect client, firstRc, fourthRc;
    GetClientRect(&client);
    first->GetWindowRect(&firstRc);
    fourth->GetWindowRect(&fourthRc);
    // GetWindowRect answers in screen coordinates, which must become client ones before they are
    // compared with the client rectangle.
    ScreenToClient(&firstRc);
    ScreenToClient(&fourthRc);
    // With a client area from 0 to 340, the first button at 10 and the fourth at 250, the new
    // right edge is 250 + 10 = 260 and the box shrinks by 80.
    const int newRight = fourthRc.left + (firstRc.left - client.left);
    const int shrink = client.right - newRight;
    if (shrink <= 0)
        return;
    CRect window;
    GetWindowRect(&window);
    // The frame keeps its thickness, so taking the client difference off the whole window width is
    // exact.
    SetWindowPos(nullptr, 0, 0, window.Width() - shrink, window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (CWnd* text = GetDlgItem(IDC_CHOICE_TEXT)) {
        CRect rc;
        text->GetWindowRect(&rc);
        text->SetWindowPos(nullptr, 0, 0, rc.Width() - shrink, rc.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void BCChoiceDialog::OnButton(UINT id)
{
    if (id == IDC_CHOICE_TEXT)
        return;
    // The answer is the button's place in kButtonIds plus one; 0 means that no button matched.
    int answer = 0;
    for (int i = 0; i < 4; ++i)
        if (kButtonIds[i] == id)
            answer = i + 1;
    if (answer == 0)
        return;
    // EndDialog hands the answer to the waiting DoModal call. A modeless dialog has no such
    // caller, so it just closes and the answer goes no further here.
    if (m_modal)
        EndDialog(answer);
    else
        SendMessage(WM_CLOSE);
}
