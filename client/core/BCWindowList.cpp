// Finding, messaging, closing and forgetting the registered windows.
#include "BCWindowList.h"
#include "WindowSeam.h"

// Ties windows to a key and a subkey and uses those entries to reach the windows or let go of
// them. Single lookups go through Find, which yields the first match, and messages then pass
// through the entry's Post or Send, which fetch the window handle anew on each call. The Close and
// Forget methods delete entries through RemoveAndDestroy; the entry's destructor then posts the
// close message, unless the key was set to WINDOW_KEY_FORGOTTEN beforehand.
BCWindowEntry::~BCWindowEntry()
{
    if (m_key != WINDOW_KEY_FORGOTTEN)
        Post(B_MSG_CLOSE_WINDOW, 0, 0);
}

void BCWindowEntry::Activate() const
{
    HWND hwnd = GetWindowHandle(m_window);
    if (!hwnd)
        return;
    // Only a minimised window is shown this way: SW_SHOWNORMAL would also shrink a maximised one
    // to its normal size.
    if (IsIconic(hwnd))
        ShowWindow(hwnd, SW_SHOWNORMAL);
    SetActiveWindow(hwnd);
    BringWindowToTop(hwnd);
}

BOOL BCWindowEntry::Post(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // A null handle would post to the thread's own queue instead.
    HWND hwnd = GetWindowHandle(m_window);
    // FALSE means either that there is no window handle or that the message could not be queued.
    return hwnd ? PostMessageA(hwnd, message, wParam, lParam) : FALSE;
}

// Waits until the window has handled the message. A result of 0 may be the window's own answer or
// mean that it has no handle.
LRESULT BCWindowEntry::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    HWND hwnd = GetWindowHandle(m_window);
    return hwnd ? SendMessageA(hwnd, message, wParam, lParam) : 0;
}

int BCWindowList::Add(CWnd* window, int32_t key, int32_t subkey)
{
    // The new entry belongs to the list. Duplicates are not checked for, and lookups by key or
    // subkey then find the one with the lowest index.
    return BCPtrArray::Add(new BCWindowEntry(window, key, subkey));
}

// A criterion whose flag is false is ignored, so callers pass 0 for it as a mere filler. The
// result is the lowest matching index, or -1.
int BCWindowList::Find(int32_t key, int32_t subkey, bool byKey, bool bySubkey) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const BCWindowEntry* e = EntryAt(i);
        if ((!byKey || e->m_key == key) && (!bySubkey || e->m_subkey == subkey))
            return i;
    }
    return -1;
}

CWnd* BCWindowList::FindWindowByKey(int32_t key) const
{
    int i = IndexOfKey(key);
    return i < 0 ? nullptr : EntryAt(i)->m_window;
}

int BCWindowList::IndexOfKey(int32_t key) const { return Find(key, 0, true, false); }

bool BCWindowList::ContainsSubkey(int32_t subkey) const { return Find(0, subkey, false, true) >= 0; }

bool BCWindowList::ContainsKeyAndSubkey(int32_t key, int32_t subkey) const
{
    return Find(key, subkey, true, true) >= 0;
}

int BCWindowList::ActivateByKey(int32_t key) const
{
    int i = IndexOfKey(key);
    if (i < 0)
        return 0;
    EntryAt(i)->Activate();
    return 1;
}

int BCWindowList::ActivateByKeyAndSubkey(int32_t key, int32_t subkey) const
{
    int i = Find(key, subkey, true, true);
    if (i < 0)
        return 0;
    EntryAt(i)->Activate();
    return 1;
}

int BCWindowList::PostToKey(int32_t key, UINT message, WPARAM wParam, LPARAM lParam) const
{
    int i = IndexOfKey(key);
    // 1 means the message was queued, not just that an entry was found.
    return i >= 0 && EntryAt(i)->Post(message, wParam, lParam) ? 1 : 0;
}

int BCWindowList::SendToKey(int32_t key, UINT message, WPARAM wParam, LPARAM lParam) const
{
    int i = IndexOfKey(key);
    if (i < 0)
        return 0;
    // The window's answer is dropped; the 1 returned below says only that an entry with this key
    // exists.
    EntryAt(i)->Send(message, wParam, lParam);
    return 1;
}

int BCWindowList::PostToKeyAndSubkey(int32_t key, int32_t subkey, UINT message, WPARAM wParam, LPARAM lParam) const
{
    int i = Find(key, subkey, true, true);
    return i >= 0 && EntryAt(i)->Post(message, wParam, lParam) ? 1 : 0;
}

int BCWindowList::PostToSubkey(int32_t subkey, UINT message, WPARAM wParam, LPARAM lParam) const
{
    int i = Find(0, subkey, false, true);
    return i >= 0 && EntryAt(i)->Post(message, wParam, lParam) ? 1 : 0;
}

void BCWindowList::PostToAll(UINT message, WPARAM wParam, LPARAM lParam) const
{
    for (int i = 0; i < GetCount(); ++i)
        EntryAt(i)->Post(message, wParam, lParam);
}

void BCWindowList::PostToAllWithSubkey(int32_t subkey, UINT message, WPARAM wParam, LPARAM lParam) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (EntryAt(i)->m_subkey == subkey)
            EntryAt(i)->Post(message, wParam, lParam);
}

bool BCWindowList::SendToAllWithKey(int32_t key, UINT message, WPARAM wParam, LPARAM lParam) const
{
    bool any = false;
    for (int i = 0; i < GetCount(); ++i)
        if (EntryAt(i)->m_key == key) {
            EntryAt(i)->Send(message, wParam, lParam);
            any = true;
        }
    return any;
}

void BCWindowList::TouchByKeyAndSubkey(int32_t key, int32_t subkey)
{
    int i = Find(key, subkey, true, true);
    if (i >= 0)
        EntryAt(i)->m_timeStamp.SetFromTime();
}

void BCWindowList::SetKeyOfWindow(CWnd* window, int32_t key)
{
    for (int i = 0; i < GetCount(); ++i)
        if (EntryAt(i)->m_window == window) {
            EntryAt(i)->m_key = key;
            return;
        }
}

// Callers may pass Find's -1 straight in; a null from RemoveAt ends the call with nothing deleted.
void BCWindowList::RemoveAndDestroy(int index, bool close)
{
    auto* entry = static_cast<BCWindowEntry*>(RemoveAt(index));
    if (!entry)
        return;
    // Must come before the delete, because the destructor reads the key to decide whether to post
    // the close message.
    if (!close)
        entry->m_key = WINDOW_KEY_FORGOTTEN;
    delete entry;
}

void BCWindowList::CloseByKey(int32_t key) { RemoveAndDestroy(IndexOfKey(key), true); }

// Stops at the first entry of the window, whereas ForgetWindow drops all of them.
void BCWindowList::CloseWindowEntry(CWnd* window)
{
    for (int i = 0; i < GetCount(); ++i)
        if (EntryAt(i)->m_window == window) {
            RemoveAndDestroy(i, true);
            return;
        }
}

void BCWindowList::CloseAllWithSubkey(int32_t subkey)
{
    // Runs from the end so that a removal does not shift the entries still to be visited.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (EntryAt(i)->m_subkey == subkey)
            RemoveAndDestroy(i, true);
}

void BCWindowList::CloseAllExceptKey(int32_t key)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (EntryAt(i)->m_key != key)
            RemoveAndDestroy(i, true);
}

void BCWindowList::ForgetByKey(int32_t key) { RemoveAndDestroy(IndexOfKey(key), false); }

void BCWindowList::ForgetBySubkey(int32_t subkey) { RemoveAndDestroy(Find(0, subkey, false, true), false); }

void BCWindowList::ForgetByKeyAndSubkey(int32_t key, int32_t subkey)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (EntryAt(i)->m_key == key && EntryAt(i)->m_subkey == subkey)
            RemoveAndDestroy(i, false);
}

void BCWindowList::ForgetWindow(CWnd* window)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (EntryAt(i)->m_window == window)
            RemoveAndDestroy(i, false);
}

void BCWindowList::ForgetAll()
{
    for (int i = GetCount() - 1; i >= 0; --i)
        RemoveAndDestroy(i, false);
}

void BCWindowList::DestroyAll()
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        // Taken out first, since the entry that holds the pointer is deleted before the window
        // object is.
        CWnd* window = EntryAt(i)->m_window;
        RemoveAndDestroy(i, false);
        DeleteWindowObject(window);
    }
}

// The target is checked again for each entry, so when two entries here share a key, the one with
// the higher index moves and the other is closed.
void BCWindowList::MoveSurvivors(BCWindowList& target, SurvivorCallback callback, void* data)
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        BCWindowEntry* e = EntryAt(i);
        if (e->m_key == WINDOW_KEY_FORGOTTEN || target.ContainsKey(e->m_key)) {
            RemoveAndDestroy(i, e->m_key != WINDOW_KEY_FORGOTTEN);
            continue;
        }
        if (callback)
            callback(e->m_window, data);
        // The entry itself changes lists without being deleted, so no close message is posted.
        target.BCPtrArray::Add(RemoveAt(i));
    }
}

// Entries not marked forgotten still post the close message as they are deleted; the cast makes
// their destructor run.
void BCPtrArray::DeleteWindowEntries()
{
    while (GetCount() > 0)
        delete static_cast<BCWindowEntry*>(RemoveAt(GetCount() - 1));
}
