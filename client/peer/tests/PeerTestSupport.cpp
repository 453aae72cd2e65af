// The collecting window of the peer tests.
#include "PeerTestSupport.h"
#include "Framework.h"
#include <cstring>

// Provides the Win32 side of the peer tests: a message-only window that records what is posted to
// it, and small file and directory helpers. The constructor puts the address of m_received in the
// window's user data; this procedure appends messages from WM_USER up to 0x7FFF to it, and Drain
// dispatches the queue and hands the collection over. Window messages reach only the thread that
// created the window, so Drain has to run on that thread. Pointers in lParam are kept as plain
// numbers, so whoever drains them must release what they point to.
static LRESULT CALLBACK CollectorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<std::vector<PostedMessage>*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && message >= WM_USER && message < 0x8000) {
        self->push_back({message, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

CollectorWindow::CollectorWindow()
{
    // The static initializer registers the class once per process; a second registration under the
    // same name would fail.
    static ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CollectorProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KivPeerTestCollector";
        return RegisterClassA(&wc);
    }();
    (void)atom;
    m_hwnd = CreateWindowExA(0, "KivPeerTestCollector", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, LONG_PTR(&m_received));
}

CollectorWindow::~CollectorWindow()
{
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

std::vector<PostedMessage> CollectorWindow::Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, m_hwnd, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    std::vector<PostedMessage> out;
    // The swap empties m_received but leaves it at the same address, which the window's user data
    // still holds.
    out.swap(m_received);
    return out;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        if (!bytes.empty())
            WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
}

std::string ReadFileBytes(const std::string& path)
{
    std::string out;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char block[65536];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof(block), &got, nullptr) && got)
        out.append(block, got);
    CloseHandle(file);
    return out;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path.c_str());
        return;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Following these two entries would recurse into the same directory or its parent.
            if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
                RemoveTree(path + "\\" + found.cFileName);
        } while (FindNextFileA(search, &found));
        // An open search handle can keep the directory from being removed.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

// The framework's windows want an application object.
static CWinApp s_app("Peer Tests");

std::string ScratchDir(const char* name)
{
    char here[MAX_PATH];
    GetCurrentDirectoryA(sizeof(here), here);
    std::string root = std::string(here) + "\\peer_scratch";
    CreateDirectoryA(root.c_str(), nullptr);
    std::string dir = root + "\\" + name;
    // Whatever an earlier run left is removed first, since CreateDirectoryA keeps the content of
    // an existing directory.
    RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}
