// Driving another process's windows for the whole-program tests.
#include "RemoteWindows.h"
#include "TalvoTestRig.h"
#include <cstring>

namespace {

// Finds another program's windows by control id or class name and drives them with messages. Both
// searches share one enumeration callback, which goes by the class when one is given and by the id
// otherwise, and gathers its matches here. Messages that need an answer wait at most five seconds.
struct ChildSearch {
    int id;
    const char* classPart;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM data)
{
    auto* search = reinterpret_cast<ChildSearch*>(data);
    if (search->classPart) {
        char name[64] = "";
        GetClassNameA(child, name, sizeof name);
        CharLowerA(name);
        if (strstr(name, search->classPart))
            search->found.push_back(child);
    } else if (GetDlgCtrlID(child) == search->id) {
        search->found.push_back(child);
        // Ends the enumeration at the first match; a search by class goes on to collect them all.
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindDescendant(HWND top, int controlId)
{
    ChildSearch search = {controlId, nullptr, {}};
    // The enumeration also enters the children of children, hence any depth.
    EnumChildWindows(top, CollectChild, LPARAM(&search));
    return search.found.empty() ? nullptr : search.found[0];
}

std::vector<HWND> DescendantsOfClass(HWND top, const char* classPart)
{
    ChildSearch search = {0, classPart, {}};
    EnumChildWindows(top, CollectChild, LPARAM(&search));
    return search.found;
}

HWND FindProcessWindowWith(DWORD processId, std::initializer_list<int> controlIds)
{
    // The capture copies the list but not the ids behind it, so the lambda must not be kept beyond
    // this call.
    return FindProcessWindow(processId, [controlIds](HWND window) {
        if (!IsWindowVisible(window))
            return false;
        for (int id : controlIds)
            if (!FindDescendant(window, id))
                return false;
        return true;
    });
}

std::string RemoteText(HWND window)
{
    std::wstring text(65536, L'\0');
    DWORD_PTR length = 0;
    if (!window
        || !SendMessageTimeoutW(window, WM_GETTEXT, text.size(), LPARAM(&text[0]), SMTO_ABORTIFHUNG, 5000, &length))
        return "";
    // Cuts the buffer at the terminator; the reported length is not used.
    text.resize(wcslen(text.c_str()));
    // Room for two bytes a character; if the code page needs more, the conversion gives 0 and the
    // result is empty.
    std::string narrow(text.size() * 2 + 1, '\0');
    int made = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), &narrow[0], int(narrow.size()), nullptr,
                                   nullptr);
    narrow.resize(size_t(made > 0 ? made : 0));
    return narrow;
}

bool SetRemoteText(HWND window, const std::string& text)
{
    DWORD_PTR done = 0;
    return window && SendMessageTimeoutA(window, WM_SETTEXT, 0, LPARAM(text.c_str()), SMTO_ABORTIFHUNG, 5000, &done)
           && done;
}

bool PostClick(HWND button)
{
    // A disabled window or one below a disabled one (a dialog under its
    // modal box) takes no clicks.
    for (HWND window = button; window; window = GetParent(window)) {
        if (!IsWindowEnabled(window))
            return false;
        // The walk ends at the first window that is no child, because GetParent would give a
        // popup's owner next.
        if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
            break;
    }
    if (!button)
        return false;
    return PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), LPARAM(button))
           != FALSE;
}

void SelectContactRow(HWND mainWindow, int row)
{
    for (HWND list : DescendantsOfClass(GetDlgItem(mainWindow, 107), "listbox"))
        SendMessageTimeoutA(list, LB_SETCURSEL, WPARAM(row), 0, SMTO_ABORTIFHUNG, 5000, nullptr);
}

void PostChars(HWND window, const std::string& text)
{
    // Unsigned, so that a byte such as 0x92 is not sign-extended to 0xFFFFFF92 in the WPARAM.
    for (unsigned char c : text)
        PostMessageA(window, WM_CHAR, WPARAM(c), 1);
}
