// The address book frame: creation, the split layout, the core's messages,
// import and export, help and the close that saves the book.
#include "BCPhoneFrame.h"

#include "AddressBook.h"
#include "AddressBookIds.h"
#include "BCContact.h"
#include "BCDialog.h"
#include "BCOwner.h"
#include "BCPhoneDetailsView.h"
#include "BCPhoneTreeView.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "MenuHelpContext.h"
#include "SharedGdiResources.h"
#include "UserWindows.h"
#include "WindowPlacement.h"

namespace {
// Builds the window as a splitter holding the tree and the details, and passes the core's messages
// to the pane they concern. Two flags steer the end of its life: m_closing marks the real teardown
// and m_letGo a book the core has already cleared, and under either of them added nodes are
// ignored. Closing takes two steps: OnClose stores the position and leaves the owner's list, then
// the close request empties both panes before the book is saved and freed.
const char* const POSITION_NAME = "Phone";
constexpr int ICON_BOOK = 50;
} // namespace

BEGIN_MESSAGE_MAP(BCPhoneFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_COMMAND(ID_PHONE_IMPORT, OnImport)
    ON_COMMAND(ID_PHONE_EXPORT, OnExport)
    ON_COMMAND(ID_PHONE_CLOSE, OnCloseCommand)
    ON_MESSAGE(BC_MSG_ADDRESS_NODE_ADDED, OnNodeAdded)
    ON_MESSAGE(BC_MSG_ADDRESS_USER_DELETED, OnNodeDeleted)
    ON_MESSAGE(BC_MSG_ADDRESS_IGNORED, OnIgnored)
    ON_MESSAGE(BC_MSG_ADDRESS_SHOW_USER, OnShowUser)
    ON_MESSAGE(BC_MSG_ADDRESS_USER_MOVED, OnUserMoved)
    ON_MESSAGE(B_MSG_CLOSE_WINDOW, OnCloseRequest)
END_MESSAGE_MAP()

BCPhoneFrame* BCPhoneFrame::s_open = nullptr;

void BCPhoneFrame::LetGoOfTheBook()
{
    BCPhoneFrame* frame = s_open;
    // A frame that is closing empties its own panes, and after a first call there is nothing left
    // to let go.
    if (!frame || frame->m_closing || frame->m_letGo)
        return;
    frame->m_letGo = true;
    if (frame->m_details)
        frame->m_details->ShowUser(nullptr);
    if (frame->m_tree)
        frame->m_tree->RemoveAllItems();
}

// Deleted without a close (the owner's windows destroyed at once).
BCPhoneFrame::~BCPhoneFrame()
{
    if (s_open == this)
        s_open = nullptr;
}

void BCPhoneFrame::OnDestroy()
{
    if (s_open == this)
        s_open = nullptr;
    CFrameWnd::OnDestroy();
}

BOOL BCPhoneFrame::CreateFrame(bool large)
{
    CRect rect(0, 0, large ? 800 : 640, large ? 456 : 380);
    return Create(nullptr, "Address Book", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, rect, nullptr,
                  MAKEINTRESOURCEA(IDR_PHONE_MENU));
}

int BCPhoneFrame::OnCreate(LPCREATESTRUCT create)
{
    if (CFrameWnd::OnCreate(create) == -1)
        return -1;
    CString caption;
    caption.Format("%s's Address Book", g_owner && g_owner->GetDisplayName() ? g_owner->GetDisplayName() : "");
    SetWindowText(caption);
    if (HICON icon = GetSharedImageList() ? GetIcon(ICON_BOOK) : nullptr) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    RestoreWindowPosition(this, POSITION_NAME);
    s_open = this;

    if (!m_splitter.Create(this, 2, WS_CHILD | WS_VISIBLE, kFirstPaneId))
        return -1;
    m_splitter.SetOrientation(0);
    m_tree = new BCPhoneTreeView;
    if (!m_tree->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 100, 200), &m_splitter, 1)) {
        // Views delete themselves, so the pointer is cleared; the frame's teardown still tests it.
        m_tree = nullptr;
        return -1;
    }
    m_details = new BCPhoneDetailsView;
    if (!m_details->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 330, 200), &m_splitter, 2)) {
        m_details = nullptr;
        return -1;
    }
    m_splitter.InsertPane(m_tree);
    m_splitter.InsertPane(m_details);
    SetActiveView(m_details);
    // A layout pass before this point finds fewer than two panes and leaves the splitter alone, so
    // the widths are set here for the first time.
    RecalcLayout();
    return 0;
}

void BCPhoneFrame::RecalcLayout()
{
    CFrameWnd::RecalcLayout();
    if (!m_splitter.m_hWnd || m_splitter.GetPaneCount() < 2 || !m_details)
        return;
    // The details keep the form's width; the tree takes the rest.
    CRect inside;
    m_splitter.GetInsideRect(inside);
    int form = m_details->GetFormSize().cx;
    // With 794 pixels inside, a form of 500 and a gap of 4, the tree gets 290. With only 400
    // inside the result would be -104, and the tree is given 0 instead.
    int tree = inside.Width() - form - m_splitter.GetGap();
    if (tree < 0)
        tree = 0;
    m_splitter.SetPaneSize(0, tree, 0);
    m_splitter.SetPaneSize(1, form, 0);
    m_splitter.RecalcLayout(FALSE);
}

BOOL BCPhoneFrame::OnCmdMsg(UINT id, int code, KivMsg* message)
{
    // The tree takes its commands from the frame's menu too.
    if (m_tree && m_tree->m_hWnd && m_tree->OnCmdMsg(id, code, message))
        return TRUE;
    // Reached when the tree did not take the command, as with import, export and close, which the
    // frame handles itself.
    return CFrameWnd::OnCmdMsg(id, code, message);
}

LRESULT BCPhoneFrame::OnNodeAdded(WPARAM, LPARAM node)
{
    if (m_tree && !m_closing && !m_letGo)
        m_tree->InsertNode(reinterpret_cast<BCAddressNode*>(node));
    return 0;
}

LRESULT BCPhoneFrame::OnNodeDeleted(WPARAM, LPARAM lParam)
{
    auto* node = reinterpret_cast<BCAddressNode*>(lParam);
    if (!node || !m_tree || m_letGo)
        return 0;
    // A confirmation open for that node has nothing left to ask.
    BCSubDialogSlot& slot = m_tree->GetSubDialogSlot();
    if (slot.GetDialog() && m_tree->GetSelectedNode() == node)
        slot.GetDialog()->PostMessage(B_MSG_CLOSE_WINDOW);
    // The contact is read from the node at this point because NodeDeleted below frees a node that
    // has a parent.
    if (m_details && node->m_item && node->m_item->GetKind() == LIST_KIND_USER)
        m_details->ForgetUser(static_cast<BCContact*>(node->m_item));
    m_tree->NodeDeleted(node);
    return 0;
}

LRESULT BCPhoneFrame::OnShowUser(WPARAM, LPARAM user)
{
    // A null user comes from selecting a folder, and clears the form.
    if (m_details)
        m_details->ShowUser(reinterpret_cast<BCContact*>(user));
    return 0;
}

LRESULT BCPhoneFrame::OnUserMoved(WPARAM, LPARAM node)
{
    if (m_tree && !m_letGo)
        m_tree->RedrawNode(reinterpret_cast<BCAddressNode*>(node));
    return 0;
}

// Nothing is destroyed here: the window lives on until OnCloseRequest handles the posted message.
void BCPhoneFrame::OnClose()
{
    SaveWindowPosition(this, POSITION_NAME);
    // Leaving the owner's list posts the close request.
    if (!UnregisterUserWindow(g_owner, this))
        PostMessage(B_MSG_CLOSE_WINDOW);
}

LRESULT BCPhoneFrame::OnCloseRequest(WPARAM, LPARAM)
{
    if (m_closing)
        return 0;
    // A method of the tree is still waiting for this dialog, so the view must not be destroyed
    // under it. The request ends here, and the tree's FinishChild posts it again once the dialog
    // has returned with the close pending.
    if (m_tree && m_tree->GetSubDialogSlot().GetDialog()) {
        m_tree->GetSubDialogSlot().RequestClose();
        return 0;
    }
    m_closing = true;
    // A close that did not come from the owner's list leaves no entry behind.
    if (g_owner)
        g_owner->m_windows.ForgetWindow(this);
    if (m_details)
        m_details->ShowUser(nullptr);
    if (m_tree)
        m_tree->RemoveAllItems();
    ShowWindow(SW_HIDE);
    // Once let go, the book in memory is another owner's (or none).
    if (!m_letGo)
        SaveAndClearAddressBook();
    // The frame deletes itself with its window, so no member may be read after this call.
    DestroyWindow();
    return 0;
}

BOOL BCPhoneFrame::OnHelpInfo(HELPINFO* info)
{
    UINT topic = 0;
    if (info && info->iContextType == HELPINFO_MENUITEM)
        topic = GetMenuHelpContext((UINT)info->iCtrlId);
    // Help asked for outside a menu, or for a menu item whose topic is 0, opens the window's
    // general topic.
    WinHelp(topic ? topic : IDH_PHONE, HELP_CONTEXT);
    return TRUE;
}

bool BCPhoneFrame::ChooseBookFile(bool open, CString& path)
{
    CFileDialog dialog(open ? TRUE : FALSE, nullptr, nullptr, OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
                       nullptr, this);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return path.GetLength() > 0;
}

namespace {
void ShowFileError(CWnd* window, UINT text, UINT caption)
{
    CString message, title;
    message.LoadString(text);
    title.LoadString(caption);
    window->MessageBox(message, title, MB_OK | MB_ICONSTOP);
}
} // namespace

void BCPhoneFrame::Import()
{
    CString path;
    // A cancelled choice stops at the first condition and shows no error; the message appears for
    // a failed import alone.
    if (ChooseBookFile(true, path) && !ImportAddressBook(path))
        ShowFileError(this, 61377, 61378);
}

void BCPhoneFrame::Export()
{
    CString path;
    if (ChooseBookFile(false, path) && !ExportAddressBook(path))
        ShowFileError(this, 61375, 61376);
}
