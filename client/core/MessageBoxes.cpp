// Message boxes owned by a framework window, through the application's box
// seam (the platform's MessageBox without an application).
#include "MessageBoxes.h"
#include "WindowSeam.h"
#include "WinApp.h"

std::string LoadResourceText(UINT id)
{
    char text[1024];
    int n = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return n > 0 ? std::string(text, size_t(n)) : std::string();
}

int ShowMessageText(const char* text, const char* caption, UINT style, CWnd* window)
{
    HWND owner = window ? GetWindowHandle(window) : nullptr;
    // Through the application when there is one, the seam of every box.
    if (CWinApp* app = AfxGetApp())
        return app->ShowMessageBox(owner, text, caption, style);
    return MessageBoxA(owner, text, caption, style);
}

int ShowResourceMessage(UINT textId, UINT captionId, UINT style, CWnd* window)
{
    std::string text = LoadResourceText(textId);
    std::string caption = captionId ? LoadResourceText(captionId) : std::string();
    return ShowMessageText(text.c_str(), captionId ? caption.c_str() : nullptr, style, window);
}
