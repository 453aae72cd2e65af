// The main window and the sign-in's dialogs behind the core's seam.
#include "MainWindowSeam.h"
#include "BCChangePasswordDialog.h"
#include "BCConnectDialog.h"
#include "BCFloatingWnd.h"
#include "BCMainWnd.h"
#include "BCNetErrorDialog.h"
#include "BCNoticeDialog.h"
#include "BCSplashWnd.h"
#include "BCTextEntryDialog.h"
#include "BCWarningDialog.h"
#include "CoreState.h"
#include <cstring>

namespace {

// Passes the core's window requests on to the one main window and runs the modal dialogs for it.
// The forwarding methods ask MainWindow first, so a request that comes before the window exists or
// after it has gone is dropped quietly. The dialog methods take MainWindow as parent, which may be
// null, and bring the answers back through return values and the caller's variables. The state
// behind it all is global: g_mainDialog and g_helperWnd.
CString LoadText(UINT id)
{
    // Starting out empty makes a missing string come back as an empty text; a string of more than
    // 511 characters is cut.
    char text[512] = "";
    ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return CString(text);
}

} // namespace

// The object can exist without a window, so both are tested; callers may use g_mainDialog and its
// handle once this is non-null.
CWnd* BCMainWindowSeam::MainWindow() { return g_mainDialog && g_mainDialog->m_hWnd ? g_mainDialog : nullptr; }

HWND BCMainWindowSeam::GetCommandWindowHandle()
{
    return g_mainDialog ? g_mainDialog->GetCommandWindowHandle() : nullptr;
}

void BCMainWindowSeam::SetStatusDisplay(int status)
{
    if (MainWindow())
        g_mainDialog->SetStatusDisplay(status);
}

void BCMainWindowSeam::ShowMainWindow(int minimise)
{
    if (MainWindow())
        g_mainDialog->ShowMainWindow(minimise);
}

void BCMainWindowSeam::SetTitle(const char* text)
{
    if (MainWindow())
        ::SetWindowTextA(g_mainDialog->m_hWnd, text ? text : "");
}

void BCMainWindowSeam::RebuildLists()
{
    if (MainWindow())
        g_mainDialog->RebuildLists();
}

void BCMainWindowSeam::AddContact(BCContact* user)
{
    if (MainWindow())
        g_mainDialog->AddContact(user);
}

void BCMainWindowSeam::RemoveContact(BCContact* user)
{
    if (MainWindow())
        g_mainDialog->RemoveContact(user);
}

void BCMainWindowSeam::UpdateContact(BCContact* user)
{
    if (MainWindow())
        g_mainDialog->UpdateContact(user);
}

void BCMainWindowSeam::MoveContact(BCContact* user, int32_t state)
{
    if (MainWindow())
        g_mainDialog->MoveContact(user, state);
}

void BCMainWindowSeam::SelectContact(BCContact* user)
{
    if (MainWindow())
        g_mainDialog->SelectContact(user);
}

void BCMainWindowSeam::RedrawContact(BCContact* user)
{
    if (MainWindow())
        g_mainDialog->RedrawContactIfVisible(user);
}

// The core counts cells from 1 ("All" alone, or with "Online").
void BCMainWindowSeam::SelectGroupCell(int cell)
{
    if (MainWindow())
        g_mainDialog->SetCellCount(cell);
}

void BCMainWindowSeam::CountModal(int delta)
{
    // Needs the object but not its window, so a raise and its matching lowering both count even if
    // the window is gone in between.
    if (g_mainDialog)
        g_mainDialog->CountModal(delta);
}

bool BCMainWindowSeam::HasModalDialog() { return g_mainDialog && g_mainDialog->GetModalCount() > 0; }

void BCMainWindowSeam::ShowMainOnTop()
{
    if (MainWindow())
        g_mainDialog->ShowOnTop();
}

bool BCMainWindowSeam::IsMainWindowVisible() { return MainWindow() && ::IsWindowVisible(g_mainDialog->m_hWnd); }

void BCMainWindowSeam::ShowMessage(const char* text, const char* caption)
{
    ::MessageBoxA(MainWindow() ? g_mainDialog->m_hWnd : nullptr, text, caption, MB_OK);
}

void BCMainWindowSeam::CloseMainWindow()
{
    if (MainWindow())
        g_mainDialog->Shutdown();
}

void BCMainWindowSeam::CreateHelperWindow()
{
    // A second call keeps the helper that is already there.
    if (g_helperWnd)
        return;
    auto* helper = new CWnd;
    // The helper is a popup of no size and is not shown here. The global is set only after
    // creation worked, so a failed try leaves it null and a later call can try again.
    if (!helper->CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) {
        delete helper;
        return;
    }
    g_helperWnd = helper;
}

CWnd* BCMainWindowSeam::CreateFloatingWindow(BCContact* user, int subkey, int x, int y)
{
    // The leading colons pick the global function; without them the method would call itself.
    return ::CreateFloatingWindow(user, subkey, x, y);
}

int BCMainWindowSeam::RunPasswordPrompt(BCPasswordPrompt& prompt)
{
    BCConnectDialog dialog(prompt.userName, prompt.savedPassword, prompt.saveFlag, prompt.captionId, prompt.promptId,
                           prompt.showSaveBox, prompt.ownerPicker, MainWindow());
    dialog.SetChosenUin(prompt.chosenUin);
    // On any answer but OK the prompt is left exactly as the caller filled it, and 0 tells him so.
    if (dialog.DoModal() != IDOK)
        return 0;
    std::strncpy(prompt.password, dialog.GetPassword(), sizeof prompt.password - 1);
    prompt.save = dialog.GetSaveChoice();
    prompt.chosenUin = dialog.GetChosenUin();
    return 1;
}

// 1 once the server took the new password.
int BCMainWindowSeam::RunChangePassword()
{
    BCChangePasswordDialog dialog(MainWindow());
    return dialog.DoModal() == IDOK ? 1 : 0;
}

BCNetErrorChoice BCMainWindowSeam::RunNetError(int* reconnectBox)
{
    // A null reconnectBox counts as an unticked box.
    BCNetErrorDialog box(nullptr, MainWindow(), reconnectBox && *reconnectBox ? 1 : 0);
    INT_PTR answer = box.DoModal();
    // The box is handed back whatever the answer was, so a tick survives an abort too.
    if (reconnectBox)
        *reconnectBox = box.m_autoReconnect;
    // The dialog's Abort ends with 0; any answer but 1 and 3 is an abort.
    return answer == 1 ? NETERROR_RECONNECT : answer == 3 ? NETERROR_LATER : NETERROR_ABORT;
}

void BCMainWindowSeam::ShowNotice(UINT captionId, UINT textId, const char* linkText, const char*)
{
    CString caption = LoadText(captionId);
    CString text = LoadText(textId);
    BCNoticeDialog notice(nullptr, caption, text, linkText, nullptr, -1, 0, MainWindow());
    notice.DoModal();
}

void BCMainWindowSeam::ShowRefusalText(UINT captionId, UINT promptId, const char* text)
{
    BCTextEntryDialog dialog(nullptr, 0, captionId, promptId, text, -1, MainWindow());
    dialog.DoModal();
}

int BCMainWindowSeam::RunWarning(UINT captionId, UINT textId, int* dontShowAgain)
{
    BCWarningDialog dialog(nullptr, captionId, textId, -1, 0, FALSE, FALSE, MainWindow());
    // Reduced to 1 or 0: EnterSleep, for one, compares the result with 1.
    int answer = dialog.DoModal() == 1;
    if (dontShowAgain)
        *dontShowAgain = dialog.GetCheckState();
    return answer;
}

void BCMainWindowSeam::ShowError(const char* text, const char* caption, CWnd* parent)
{
    ::MessageBoxA(parent ? parent->m_hWnd : nullptr, text, caption, MB_OK | MB_ICONSTOP);
}

void BCMainWindowSeam::ShowMessage(const char* text) { AfxMessageBox(text); }

void BCMainWindowSeam::CloseSplash() { BCSplashWnd::CloseStartupSplash(); }
