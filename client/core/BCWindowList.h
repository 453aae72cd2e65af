// The registry of open windows: entries naming a window with a key and a
// subkey. A user record's list is keyed by window kind; the pending-request
// list by the peer (0 for the server) with the request's sequence as
// subkey. Removing an entry tells its window to close, unless the entry is
// forgotten instead.
#pragma once
#include "BCPtrArray.h"
#include "ClientMessages.h"
#include "DateTime.h"
#include <windows.h>
#include <cstdint>

class CWnd;

// An entry being removed without closing its window.
constexpr int32_t WINDOW_KEY_FORGOTTEN = -1001;
// The window exists once per user and kind.
constexpr int32_t WINDOW_NO_SUBKEY = -1000;

class BCWindowEntry {
public:
    BCWindowEntry(CWnd* window, int32_t key, int32_t subkey) : m_window(window), m_key(key), m_subkey(subkey) {}
    // Posts B_MSG_CLOSE_WINDOW unless the entry was marked forgotten.
    ~BCWindowEntry();
    BCWindowEntry(const BCWindowEntry&) = delete;
    BCWindowEntry& operator=(const BCWindowEntry&) = delete;

    // Restores a minimised window, activates it and brings it to the top.
    void Activate() const;
    BOOL Post(UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;

    BCDateTime m_timeStamp; // made or last touched
    CWnd* m_window;
    int32_t m_key;
    int32_t m_subkey;
};

class BCWindowList : public BCPtrArray {
public:
    BCWindowList() = default;
    // Frees the array only: owners first empty it with ForgetAll, DestroyAll
    // or DeleteWindowEntries.
    virtual ~BCWindowList() = default;

    int Add(CWnd* window, int32_t key, int32_t subkey);
    BCWindowEntry* EntryAt(int index) const { return static_cast<BCWindowEntry*>(GetAt(index)); }

    CWnd* FindWindowByKey(int32_t key) const;
    int IndexOfKey(int32_t key) const;
    bool ContainsKey(int32_t key) const { return IndexOfKey(key) >= 0; }
    bool ContainsSubkey(int32_t subkey) const;
    bool ContainsKeyAndSubkey(int32_t key, int32_t subkey) const;

    int ActivateByKey(int32_t key) const;
    int ActivateByKeyAndSubkey(int32_t key, int32_t subkey) const;
    int PostToKey(int32_t key, UINT message, WPARAM wParam, LPARAM lParam) const;
    int SendToKey(int32_t key, UINT message, WPARAM wParam, LPARAM lParam) const;
    int PostToKeyAndSubkey(int32_t key, int32_t subkey, UINT message, WPARAM wParam, LPARAM lParam) const;
    int PostToSubkey(int32_t subkey, UINT message, WPARAM wParam, LPARAM lParam) const;
    void PostToAll(UINT message, WPARAM wParam, LPARAM lParam) const;
    void PostToAllWithSubkey(int32_t subkey, UINT message, WPARAM wParam, LPARAM lParam) const;
    bool SendToAllWithKey(int32_t key, UINT message, WPARAM wParam, LPARAM lParam) const;

    void TouchByKeyAndSubkey(int32_t key, int32_t subkey);
    void SetKeyOfWindow(CWnd* window, int32_t key);

    void CloseByKey(int32_t key);
    void CloseWindowEntry(CWnd* window);
    void CloseAllWithSubkey(int32_t subkey);
    void CloseAllExceptKey(int32_t key);

    void ForgetByKey(int32_t key);
    void ForgetBySubkey(int32_t subkey);
    void ForgetByKeyAndSubkey(int32_t key, int32_t subkey);
    void ForgetWindow(CWnd* window);
    void ForgetAll();
    // Deletes every window object itself; no window is told to close.
    void DestroyAll();

    // Called for each entry that moves to another list.
    typedef void (*SurvivorCallback)(CWnd* window, void* data);
    void MoveSurvivors(BCWindowList& target, SurvivorCallback callback, void* data);

private:
    int Find(int32_t key, int32_t subkey, bool byKey, bool bySubkey) const;
    void RemoveAndDestroy(int index, bool close);
};
