// The watcher thread: change notifications on the request file's folder.
#include "BCRegistrationWatcher.h"
#include <cstdlib>

// Watches the request file's folder on a thread of its own and posts a message to a window when
// the file has content. Start makes the events and the thread and waits until the watch is in
// place; Stop signals the thread and waits for its end; RetryLater asks it for one more look. The
// thread reads the path, window and message without a lock, so SetFiles belongs before Start.
void BCRegistrationWatcher::SetFiles(uint32_t keyNumber, const char* storeName, const char* requestFile)
{
    m_keyNumber = keyNumber;
    m_storeName = storeName ? storeName : "";
    m_requestFile = requestFile ? requestFile : "";
}

int BCRegistrationWatcher::HasContent(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    // Both halves count: a file of exactly 4 GB has a low half of 0 and a high half of 1.
    return (data.nFileSizeHigh || data.nFileSizeLow) ? 1 : 0;
}

int BCRegistrationWatcher::Start(HWND window, UINT message)
{
    if (m_thread)
        return 1;
    // Window and message are set before the thread is made, because it may post at once.
    m_window = window;
    m_message = message;
    m_stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_retry = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_ready = ready;
    if (m_stop && m_retry && ready)
        m_thread = CreateThread(nullptr, 0, ThreadEntry, this, 0, nullptr);
    if (m_thread) {
        // Changes from here on are seen: the watch is made, or the thread has ended.
        const HANDLE waits[2] = {ready, m_thread};
        // The thread handle is waited for too: Watch returns without setting ready when the folder
        // cannot be watched, and a wait on ready alone would then never end.
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
    m_ready = nullptr;
    if (ready)
        CloseHandle(ready);
    if (!m_thread) {
        if (m_stop)
            CloseHandle(m_stop);
        if (m_retry)
            CloseHandle(m_retry);
        m_stop = m_retry = nullptr;
        return 0;
    }
    return 1;
}

void BCRegistrationWatcher::Stop()
{
    if (!m_thread)
        return;
    SetEvent(m_stop);
    // The handles are closed only after the thread has ended, since Watch waits on them.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    CloseHandle(m_stop);
    CloseHandle(m_retry);
    m_thread = m_stop = m_retry = nullptr;
}

void BCRegistrationWatcher::RetryLater()
{
    if (m_retry)
        SetEvent(m_retry);
}

DWORD WINAPI BCRegistrationWatcher::ThreadEntry(void* self)
{
    static_cast<BCRegistrationWatcher*>(self)->Watch();
    return 0;
}

void BCRegistrationWatcher::PostIfContent()
{
    // Posted, not sent: a send would block this thread on the window's thread, which may itself be
    // waiting in Stop.
    if (HasContent(m_requestFile.c_str()))
        PostMessageA(m_window, m_message, 0, 0);
}

void BCRegistrationWatcher::Watch()
{
    char drive[_MAX_DRIVE] = {}, directory[_MAX_DIR] = {};
    _splitpath(m_requestFile.c_str(), drive, directory, nullptr, nullptr);
    const std::string folder = std::string(drive) + directory;
    // Notifications exist for folders, not single files, so a size change of another file there
    // wakes the thread too; PostIfContent then looks at the request file alone.
    HANDLE change = FindFirstChangeNotificationA(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE);
    if (change == INVALID_HANDLE_VALUE)
        return;
    SetEvent(m_ready);
    // When several are signalled the lowest index wins: a change is handled first, and a stop
    // stays set for the next pass.
    const HANDLE waits[3] = {change, m_stop, m_retry};
    for (;;) {
        const DWORD r = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0 + 1)
            break;
        if (r == WAIT_OBJECT_0) {
            PostIfContent();
            // Windows records changes made since the last notification, so one that comes during
            // PostIfContent satisfies the next wait.
            if (!FindNextChangeNotification(change))
                break;
        } else if (r == WAIT_OBJECT_0 + 2) {
            // The server held the file at the last merge; it lets go within an instant.
            if (WaitForSingleObject(m_stop, 1000) == WAIT_OBJECT_0)
                break;
            PostIfContent();
        }
    }
    FindCloseChangeNotification(change);
}
