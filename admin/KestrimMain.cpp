// Kestrim's application object and its version box: the box shows for
// five seconds, then the main dialog runs until the program ends.
#include "AdminStartup.h"
#include "BCAdminDialog.h"
#include "BCStartupBox.h"

class BCAdminApp : public CWinApp {
public:
    BCAdminApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override
    {
        Enable3dControls();
        BCStartupBox box(nullptr);
        box.DoModal();
        auto* dialog = new BCAdminDialog(nullptr);
        m_pMainWnd = dialog;
        dialog->DoModal();
        delete dialog;
        m_pMainWnd = nullptr;
        return TRUE;
    }
};

BCAdminApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
