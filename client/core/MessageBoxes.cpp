// Message boxes over the platform's MessageBox, owned by a framework window.
#include "MessageBoxes.h"
#include "WindowSeam.h"

std::string LoadResourceText(UINT id)
{
    char text[1024];
    int n = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return n > 0 ? std::string(text, size_t(n)) : std::string();
}

int ShowMessageText(const char* text, const char* caption, UINT style, CWnd* window)
{
    return MessageBoxA(window ? GetWindowHandle(window) : nullptr, text, caption, style);
}

int ShowResourceMessage(UINT textId, UINT captionId, UINT style, CWnd* window)
{
    std::string text = LoadResourceText(textId);
    std::string caption = captionId ? LoadResourceText(captionId) : std::string();
    return ShowMessageText(text.c_str(), captionId ? caption.c_str() : nullptr, style, window);
}
