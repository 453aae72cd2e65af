// The details pane: the embedded user details form.
#include "BCPhoneDetailsView.h"

#include "BCUserInfoDialog.h"
#include "UserInfoDialogIds.h"

// Hosts the user form as a child window filling the view and passes it the contact to show. The
// contact is also remembered here, so that a deletion can be matched against what is on screen.
// Both pointers are dropped when the window is destroyed.
BEGIN_MESSAGE_MAP(BCPhoneDetailsView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

int BCPhoneDetailsView::OnCreate(LPCREATESTRUCT create)
{
    if (CView::OnCreate(create) == -1)
        return -1;
    auto* form = new BCUserInfoDialog(1, nullptr, this);
    if (!form->Create(IDD_USER_INFO_CHILD, this)) {
        delete form;
        return -1;
    }
    m_form = form;
    CRect rect;
    m_form->GetWindowRect(&rect);
    // Measured before the first resize, so it stays the size the form was created with; the frame
    // sets the pane width from it.
    m_formSize = rect.Size();
    m_form->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_form->SetUser(nullptr);
    m_form->ShowWindow(SW_SHOW);
    return 0;
}

void BCPhoneDetailsView::OnSize(UINT type, int cx, int cy)
{
    Default();
    if (m_form && m_form->m_hWnd && type != SIZE_MINIMIZED)
        m_form->MoveWindow(0, 0, cx, cy);
}

void BCPhoneDetailsView::OnDestroy()
{
    // The form goes with its window; nothing may reach it afterwards.
    m_form = nullptr;
    m_user = nullptr;
    CView::OnDestroy();
}

void BCPhoneDetailsView::ShowUser(BCContact* user)
{
    m_user = user;
    if (m_form && m_form->m_hWnd)
        m_form->SetUser(user);
}

void BCPhoneDetailsView::ForgetUser(BCContact* user)
{
    if (user && user == m_user)
        ShowUser(nullptr);
}
