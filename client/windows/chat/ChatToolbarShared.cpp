// The chat toolbars' shared image list, sleep icon and colour menu.
#include "ChatToolbarShared.h"
#include "BCColorItem.h"
#include "BCMenu.h"
#include "ChatWindowIds.h"
#include <memory>
#include <vector>

namespace {

// Keeps one counted set of toolbar resources for the process: the image list, an icon cut from it
// and a menu filled from a fixed colour table. The first acquire builds the set and the last
// release destroys it, so each acquire needs one release. The getters give null while there is no
// set; the colour lookup reads only the table and works without one.
struct ColorEntry {
    UINT id;
    const char* name;
    int32_t paletteIndex;
};

constexpr ColorEntry kColors[] = {
    {32900, "Black", 0},  {32901, "Maroon", 1},   {32902, "Green", 2}, {32903, "Olive", 3},
    {32904, "Navy", 4},   {32905, "Purple", 5},   {32906, "Teal", 6},  {32907, "Gray", 12},
    {32908, "Silver", 7}, {32909, "Red", 13},     {32910, "Lime", 14}, {32911, "Yellow", 15},
    {32912, "Blue", 16},  {32913, "Fuchsia", 17}, {32914, "Aqua", 18}, {32915, "White", 19},
};

struct Shared {
    CImageList images;
    HICON sleepIcon = nullptr;
    BCMenu menu;
    // Owns the items the menu was given as raw pointers; unique_ptr keeps their addresses fixed
    // while the vector grows.
    std::vector<std::unique_ptr<BCColorItem>> items;
};

int g_count = 0;
Shared* g_shared = nullptr;

} // namespace

void AcquireChatToolbarResources()
{
    if (g_count++ > 0)
        return;
    g_shared = new Shared;
    g_shared->images.Create(IDB_CHAT_TOOLBAR, 16, 0, RGB(255, 0, 255));
    if (g_shared->images.GetSafeHandle())
        g_shared->sleepIcon = ImageList_GetIcon(g_shared->images.GetSafeHandle(), BC_CHAT_SLEEP_IMAGE, ILD_NORMAL);
    g_shared->menu.CreatePopupMenu();
    for (const ColorEntry& c : kColors) {
        g_shared->items.push_back(std::make_unique<BCColorItem>(c.id, c.name, c.paletteIndex));
        g_shared->menu.AppendOwnerDrawItem(c.id, g_shared->items.back().get());
    }
}

void ReleaseChatToolbarResources()
{
    if (g_count == 0 || --g_count > 0)
        return;
    // ImageList_GetIcon made a separate icon, which does not go with the image list.
    if (g_shared->sleepIcon)
        ::DestroyIcon(g_shared->sleepIcon);
    g_shared->menu.DestroyMenu();
    delete g_shared;
    g_shared = nullptr;
}

int GetChatToolbarCount() { return g_count; }

CImageList* GetChatImageList() { return g_shared ? &g_shared->images : nullptr; }

HICON GetChatSleepIcon() { return g_shared ? g_shared->sleepIcon : nullptr; }

BCMenu* GetChatColorMenu() { return g_shared ? &g_shared->menu : nullptr; }

COLORREF GetChatMenuColor(UINT id)
{
    for (const ColorEntry& c : kColors)
        if (c.id == id)
            return GetPaletteColor(c.paletteIndex);
    return CLR_INVALID;
}
