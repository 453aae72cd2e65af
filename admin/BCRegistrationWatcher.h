// The registration requests: the store of those waiting, the merge of the
// server's request file into it, and the watcher thread that waits for size
// changes in the file's folder and tells a window when the file has
// content. The list and the store are used on the window's thread alone.
#pragma once
#include "BCGrowArray.h"
#include "BCRecordDatabase.h"
#include "RequestFileHandOver.h"
#include <windows.h>
#include <cstdint>
#include <string>

class BCUserRecord;

class BCRegistrationWatcher {
public:
    BCRegistrationWatcher() = default;
    ~BCRegistrationWatcher() { Stop(); }
    BCRegistrationWatcher(const BCRegistrationWatcher&) = delete;
    BCRegistrationWatcher& operator=(const BCRegistrationWatcher&) = delete;

    // The key number of the stored requests, the store's base name and the
    // request file's path.
    void SetFiles(uint32_t keyNumber, const char* storeName, const char* requestFile);
    // Starts the thread that posts message (0, 0) to window and returns once
    // its watch is made; 0, with no handles left behind, when the events or
    // the thread cannot be had.
    int Start(HWND window, UINT message);
    // Ends the thread and waits for it.
    void Stop();
    int IsRunning() const { return m_thread != nullptr; }
    // The server held the file during a merge: look again a second later.
    void RetryLater();

    // Whether the file exists with a size other than 0. The size is taken
    // without opening the file: an open handle would make the server's
    // append fail, and the applicant would be refused.
    static int HasContent(const char* path);

    // Reads the stored requests into the list; the number read.
    int LoadRequests();
    // Takes the request file's whole entries into the store and the list
    // (appended). A file the server holds is looked at again a second later.
    BCHandOverResult MergeNewRequests();
    // Takes the request out of the list and the store; the record stays the caller's.
    int RemoveRequest(BCUserRecord* request);
    // Deletes the list's records (for an owner whose view did not take them).
    void DeleteRequests();
    int GetCount() const { return m_requests.GetCount(); }
    BCUserRecord* GetAt(int n) const { return m_requests[n]; }

    uint32_t GetKeyNumber() const { return m_keyNumber; }
    const std::string& GetStoreName() const { return m_storeName; }
    const std::string& GetRequestFile() const { return m_requestFile; }

private:
    static DWORD WINAPI ThreadEntry(void* self);
    void Watch();
    void PostIfContent();

    BCGrowArray<BCUserRecord*> m_requests;
    BCRecordDatabase m_store;
    uint32_t m_keyNumber = 10;
    std::string m_storeName, m_requestFile;
    HWND m_window = nullptr;
    UINT m_message = 0;
    HANDLE m_thread = nullptr;
    HANDLE m_stop = nullptr;  // auto-reset
    HANDLE m_retry = nullptr; // auto-reset
    HANDLE m_ready = nullptr; // set by the thread once its watch is made (during Start only)
};

// The program's one watcher and request list.
BCRegistrationWatcher& Registrations();
// Merges the request file into the program's request list.
BCHandOverResult ReloadRegistrationRequests();
// Reads the file names from the service's "Files" key (else the server
// directory's Data folder), loads the stored requests and merges the file.
void OpenRegistrationRequests(const char* serverDirectory);
