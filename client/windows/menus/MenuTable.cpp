// The item table with its side-bar picture, and the external applications'
// items.
#include "MenuTable.h"

#include "BCExternalApp.h"
#include "BCMenu.h"
#include "BCPtrArray.h"
#include "ClientArtIds.h"
#include "MenuIds.h"
#include "Menulink.h"
#include "WinApp.h"
#include <cstring>

namespace {
// Owns the item objects that owner-drawn menu entries point to. BuildMenus fills the main table
// from the icon, side-bar and title lists and from the link library, and DestroyMenus frees both
// tables and the shared side-bar picture. FindMenuItem searches the main table by command id. The
// externals table is matched to g_externalApps whenever BuildExternalsMenus runs, reusing items
// whose name and icon still fit. Menus borrow the items, so a table must not be freed while a menu
// still uses it.
BCPtrArray g_items;     // BCMenuItem
BCPtrArray g_externals; // BCIconMenuItem, by application index
CBitmap* g_sideBar = nullptr;

struct IconEntry {
    UINT id;
    int icon;
};

const IconEntry kIconItems[] = {
    {61388, 21}, {61482, 21}, {61549, 10}, {61383, 10}, {61387, 17}, {61220, 18}, {61221, 19}, {61623, 19},
    {61630, 84}, {61204, 1},  {61205, 3},  {61470, 65}, {61473, 66}, {61399, 24}, {61436, 59}, {61357, 3},
    {61358, 3},  {61300, 49}, {61206, 5},  {61207, 6},  {61208, 2},  {61209, 8},  {61210, 7},  {61211, 4},
    {61597, 4},  {61259, 46}, {61212, 10}, {61214, 0},  {61213, 9},  {61216, 50}, {61250, 50}, {61215, 20},
    {61222, 12}, {61402, 2},  {61394, 2},  {61225, 18}, {61226, 19}, {61227, 2},  {61238, 73}, {61595, 18},
    {61598, 18}, {61424, 24}, {61426, 61}, {61425, 59}, {61423, 25}, {61422, 23},
};

const IconEntry kSideBarIconItems[] = {
    {61571, 15}, {61572, 74}, {61224, 15}, {61342, 15}, {61217, 13}, {61299, 50},
    {61218, 14}, {61219, 16}, {61232, 44}, {61249, 43}, {61223, 17},
};

const UINT kTitleItems[] = {61545, 61544, 61396, 61341, 61419, 61420, 61421, 61427, 61596};

CString CommandText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The table takes ownership; DeleteItems later deletes what is added here.
void Add(BCMenuItem* item) { g_items.Add(item); }

void AddMenulinkItems()
{
    // The library's names are read with its resources current.
    HINSTANCE own = AfxGetResourceHandle();
    BCMenuConectedToURL::LoadResource();
    BCMenuSystemIconsLoad::LoadImages();
    Add(new BCMenuItem(GetMenuSystemSeperator(), BCMenuConectedToURL::GetSeperatorName()));
    HIMAGELIST icons = GetiIconsImageList();
    int count = BCMenuConectedToURL::GetNumberOfMenus();
    // Both ends of the range count. A range from 100 to 109, for instance, gives a span of 10, and
    // index 9 gets the last id, 109. The loop stops at the span or at the library's count,
    // whichever is smaller, so no item gets an id past the range.
    UINT span = GetMenuSystemEnd() - GetMenuSystemStart() + 1;
    for (int i = 0; i < count && (UINT)i < span; ++i)
        Add(new BCIconMenuItem(GetMenuSystemStart() + (UINT)i, BCMenuConectedToURL::GetMenuURLName(i), icons, i));
    // Puts the program's own resources back, so that later string loads do not search the
    // library's.
    AfxSetResourceHandle(own);
}

void DeleteItems(BCPtrArray& items)
{
    // The array holds bare pointers, so the objects are deleted before the slots are dropped.
    for (int i = 0; i < items.GetCount(); ++i)
        delete static_cast<BCMenuItem*>(items.GetAt(i));
    items.RemoveAll();
}

// A null text equals an empty one, so an application without a name does not count as changed
// because of that.
bool SameText(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }
} // namespace

void BuildMenus()
{
    // The picture is created once and shared by the side-bar items, which only receive the
    // pointer. The items below are added on each call, so DestroyMenus belongs between two calls.
    if (!g_sideBar) {
        g_sideBar = new CBitmap;
        g_sideBar->LoadBitmap(IDB_MENU_SIDEBAR);
    }
    for (const IconEntry& entry : kIconItems)
        Add(new BCIconMenuItem(entry.id, CommandText(entry.id), nullptr, entry.icon));
    for (const IconEntry& entry : kSideBarIconItems)
        Add(new BCIconMenuItem(entry.id, CommandText(entry.id), nullptr, entry.icon, g_sideBar));
    Add(new BCMenuItem(61573, "Exit", g_sideBar));
    Add(new BCMenuItem(61586, "My Settings", g_sideBar));
    Add(new BCMenuItem(61574, nullptr, g_sideBar));
    for (UINT id : kTitleItems)
        Add(new BCMenuItem(id, CommandText(id)));
    AddMenulinkItems();
}

void DestroyMenus()
{
    DeleteItems(g_items);
    DeleteItems(g_externals);
    delete g_sideBar;
    g_sideBar = nullptr;
}

BCMenuItem* FindMenuItem(UINT commandId)
{
    // The first match wins, so an id entered twice would always yield the earlier item.
    for (int i = 0; i < g_items.GetCount(); ++i) {
        auto* item = static_cast<BCMenuItem*>(g_items.GetAt(i));
        if (item->GetId() == commandId)
            return item;
    }
    return nullptr;
}

int GetMenuItemHeight(UINT commandId)
{
    BCMenuItem* item = FindMenuItem(commandId);
    return item ? item->Height() : 0;
}

int GetMenuItemWidth(UINT commandId)
{
    BCMenuItem* item = FindMenuItem(commandId);
    return item ? item->Width() : 0;
}

BCMenuItem* GetExternalMenuItem(int index)
{
    return index >= 0 && index < g_externals.GetCount() ? static_cast<BCMenuItem*>(g_externals.GetAt(index)) : nullptr;
}

void BuildExternalsMenus(BCMenu& installed, BCMenu& supported)
{
    int count = g_externalApps.GetCount();
    // The range 33078 to 33278 holds 201 ids. One application more would get 33279, the first id
    // for switching owners.
    const int limit = ID_EXTERNAL_LAST - ID_EXTERNAL_FIRST + 1;
    if (count > limit)
        count = limit;
    for (int i = 0; i < count; ++i) {
        BCExternalApp* app = g_externalApps.At(i);
        auto* item = static_cast<BCIconMenuItem*>(GetExternalMenuItem(i));
        // An item is replaced when it is missing or when its name or icon differs from the
        // application's; otherwise the one from the last opening is used again.
        if (!item || !SameText(item->GetText(), app->m_name) || item->GetIcon() != app->m_clientIcon) {
            HICON icon = item && !app->IsAvailable() ? nullptr : app->m_clientIcon;
            auto* fresh = new BCIconMenuItem(ID_EXTERNAL_FIRST + (UINT)i, app->m_name, icon);
            if (item) {
                delete item;
                g_externals.SetAt(i, fresh);
            } else {
                // The slots are filled in order, so a missing item means i equals the array's
                // count and Add puts the new one exactly at index i.
                g_externals.Add(fresh);
            }
            item = fresh;
        }
        if (item->GetIcon())
            installed.AppendOwnerDrawItem(item->GetId(), item);
        else
            supported.AppendOwnerDrawItem(item->GetId(), item);
    }
    // Drops items of applications that are gone, from the end so the other indexes hold. With 5
    // items and 3 applications, index 4 goes and then index 3. The loop above added no entry for
    // them.
    while (g_externals.GetCount() > count) {
        int last = g_externals.GetCount() - 1;
        delete static_cast<BCMenuItem*>(g_externals.GetAt(last));
        g_externals.RemoveAt(last);
    }
    // Whether there is an installed application is known only after the loop, so the title is
    // inserted at the top afterwards, and left out when there is none.
    if (installed.GetMenuItemCount() > 0)
        installed.InsertTitle(0, MF_BYPOSITION, 61545, FindMenuItem(61545));
    installed.AppendTitle(61544, FindMenuItem(61544));
    // Detach only after success, since the installed menu then owns the handle. On failure the
    // caller's object keeps it.
    if (installed.AppendSubmenu(FindMenuItem(61259), supported.GetSafeHmenu()))
        supported.Detach();
}
