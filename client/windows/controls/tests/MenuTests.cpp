// The program's menus: the entries each builder gives by state, owners and
// external applications, the side bar's drawing and one real pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BCColorItem.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCMenu.h"
#include "BCMenuItem.h"
#include "BCOwner.h"
#include "BCSeparatorItem.h"
#include "Framework.h"
#include "GuiDriver.h"
#include "MenuFacts.h"
#include "MenuHelpContext.h"
#include "MenuIds.h"
#include "MenuTable.h"
#include "ProgramMenus.h"
#include "SharedGdiResources.h"
#include "TestApp.h"

namespace {

// Answers set by each case.
class CTestFacts : public BCMenuFacts {
public:
    // Handed out by CurrentOwner. It stays null unless a test sets it, and the owner it points at
    // must outlive the menus built from it.
    BCOwner* current = nullptr;
    std::vector<BCOwner*> owners;
    bool connected = false, browser = false, floating = false, announce = false, visible = false;
    bool sound = false, broadcast = false, otherUser = false, ignored = false, contact = false, known = false;
    int connectionType = CONNECTION_PERMANENT;

    BCOwner* CurrentOwner() override { return current; }
    // Count and entries come from the same vector, and OwnerAt does not check its index, so a
    // builder has to stay below the count.
    int OwnerCount() override { return (int)owners.size(); }
    BCOwner* OwnerAt(int i) override { return owners[(size_t)i]; }
    bool IsConnectedOrConnecting() override { return connected; }
    int ConnectionType() override { return connectionType; }
    bool IsBrowserLinkAvailable() override { return browser; }
    // This and the other questions about a contact or UIN ignore their argument and give one
    // answer for everybody. That is enough because each case builds a menu for a single contact.
    bool HasFloatingWindow(const BCContact*) override { return floating; }
    bool ShouldAnnounceFirstPendingEvent() override { return announce; }
    bool IsMainWindowVisible() override { return visible; }
    bool IsSoundOn() override { return sound; }
    bool HasBroadcastRight() override { return broadcast; }
    bool IsOtherUser(uint32_t) override { return otherUser; }
    bool IsIgnored(uint32_t) override { return ignored; }
    bool IsContactOrOwner(uint32_t) override { return contact; }
    bool IsKnownUser(uint32_t) override { return known; }
};

// A contact whose history is whatever the case says.
class CMenuContact : public BCContact {
public:
    CMenuContact(int32_t state, uint32_t uin) : BCContact(state, uin) {}
    bool HasStoredEvents() override { return history; }
    void GiveNewEvent()
    {
        if (!m_newEvents)
            m_newEvents = new BCPtrArray;
        m_newEvents->Add(new BCEvent(1, m_uin, "hello"));
    }
    bool history = false;
};

// One word per entry: "-" separator, "T" title, "s" plain text, "[caption]"
// a plain submenu; then ">" submenu, "~" greyed, "+" checked, "!" default.
std::string Describe(HMENU menu, UINT defaultId)
{
    // Turns a menu into one line, so that a whole menu can be compared at once. Marks follow the
    // id in a fixed order: "61221~!" is greyed and the default entry, "61211>" opens a submenu.
    std::string out;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char caption[128] = "";
        // Set up anew for every entry, because GetMenuItemInfo overwrites cch with the length of
        // the caption and the next call would take that as the size of the buffer.
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = caption;
        info.cch = sizeof caption;
        GetMenuItemInfoA(menu, (UINT)i, TRUE, &info);
        if (!out.empty())
            out += ' ';
        if (info.fType & MFT_SEPARATOR) {
            out += '-';
            continue;
        }
        // The state's own bits keep greyed (MF_GRAYED) and disabled apart.
        UINT state = GetMenuState(menu, (UINT)i, MF_BYPOSITION) & 0xFF;
        // The mask above also drops the high byte, where GetMenuState puts the number of entries
        // when the item opens a submenu.
        bool drawn = (info.fType & MFT_OWNERDRAW) != 0;
        bool grey = (state & MF_GRAYED) != 0;
        // A title is drawn by the program and disabled without being grey. A greyed entry is thus
        // shown by its id and "~", not as a title.
        bool title = drawn && (state & MF_DISABLED) && !grey;
        // A plain submenu is named by its caption, while one drawn by the program keeps its id.
        if (!drawn && info.hSubMenu)
            out += std::string("[") + caption + "]";
        else
            out += (title && !info.hSubMenu ? "T" : drawn ? "" : "s") + std::to_string(info.wID);
        if (info.hSubMenu)
            out += '>';
        if (grey)
            out += '~';
        if (state & MF_CHECKED)
            out += '+';
        // A default id of 0 means that no entry is to be marked.
        if (defaultId && info.wID == defaultId)
            out += '!';
    }
    return out;
}

// Takes the default from the menu object itself, not from Windows, so a default set only in the
// Windows menu does not show up as "!".
std::string Describe(BCMenu& menu) { return Describe(menu, menu.m_defaultId); }

// The submenu of the entry with that position.
HMENU Sub(BCMenu& menu, int position) { return ::GetSubMenu(menu, position); }

// Builds the program's menu table once for the suite and gives each test fresh facts and an empty
// pop-up menu.
class Menus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CreateSharedGdiResources();
        BuildMenus();
    }
    static void TearDownTestSuite()
    {
        DestroyMenus();
        DestroySharedGdiResources();
    }
    void SetUp() override
    {
        TestApp().Reset();
        SetMenuFacts(&facts);
        ASSERT_TRUE(menu.CreatePopupMenu());
    }
    // The facts die with the fixture, so the global pointer to them is cleared first.
    void TearDown() override { SetMenuFacts(nullptr); }
    CTestFacts facts;
    BCMenu menu;
};

// The external applications' ids in the installed menu's places.
const std::string kExternals = "61211>";

TEST_F(Menus, ContactMenuEntriesByState)
{
    // The input is spread over the contact, the facts and the call: fresh, history, status and
    // email describe the contact, while floating, broadcast and otherUser are answers of the
    // facts.
    struct Case {
        const char* name;
        int32_t state;
        uint32_t uin;
        bool fresh, history, floating, fromFloating, broadcast, otherUser;
        uint32_t status;
        const char* email;
        const char* expected;
    };
    // New events put 61220 in front and make it the default in place of 61221, which is greyed
    // without history. An e-mail address enables 61206. STATUS_DND wins over STATUS_AWAY: both
    // together give 61436, not 61399. States 4 and 5 give an empty menu even with new events.
    const Case cases[] = {
        {"listed, nothing new", 0, 5000, false, false, false, false, false, false, 0, nullptr,
         "T61341 61204 61214 61208 61205 61211> - 61221~! 61623 - 61206~ 61207~ - 61209> - 61210 61213 61212 - "
         "61388"},
        {"offline with new events, away, floating", 2, 5000, true, true, true, false, false, false, STATUS_AWAY,
         "a@b.c",
         "61220! T61341 61204 61214 61208 61205 61211> 61399 - 61221 61623 - 61206 61207~ - 61209> - 61210 61213 "
         "61212 - 61383"},
        {"busy, from a floating window", 0, 5000, false, true, true, true, false, false, STATUS_DND | STATUS_AWAY,
         nullptr,
         "T61341 61204 61214 61208 61205 61211> 61436 - 61221! 61623 - 61206~ 61207~ - 61209> - 61210 - 61383 "
         "61387"},
        {"not in list, UIN 1000", 1, 1000, false, false, false, false, false, false, 0, nullptr,
         "61221~! 61623 - - 61210 61212"},
        {"not in list, UIN 1001, new events, an other user", 1, 1001, true, false, false, false, false, true, 0,
         nullptr,
         "61220! - 61215 61216~ 61470 T61341 61204 61205 - 61221~ 61623 - 61206~ 61207~ - 61209> - 61210 61213 "
         "61212"},
        {"awaiting authorization", 3, 2000, false, false, false, false, false, false, 0, nullptr,
         "T61341 61204 - 61221~! 61623 - 61206~ 61207~ - 61209> - 61222 - 61210 61213 61212"},
        {"the owner with the broadcast right", 6, 3000, false, true, false, false, true, false, 0, nullptr,
         "61630 T61396 61226! 61394 61238 T33499 33500 33501 33502"},
        {"the owner with new events, no right", 6, 3000, true, false, false, false, false, false, 0, nullptr,
         "61225! 61630~ T61396 61226~ 61394 61238 T33499 33500 33501 33502"},
        {"future user", 4, 4000, false, false, false, false, false, false, 0, nullptr, ""},
        {"other user", 5, 4000, true, false, false, false, false, false, 0, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A new menu for each case, since the builder adds to what it is given.
        BCMenu built;
        ASSERT_TRUE(built.CreatePopupMenu());
        CMenuContact contact(c.state, c.uin);
        if (c.fresh)
            contact.GiveNewEvent();
        contact.history = c.history;
        contact.m_statusFlags = c.status;
        if (c.email)
            contact.SetEmail(c.email);
        // The home page is set in every case while the browser link stays unavailable, and 61207
        // is expected greyed wherever it appears.
        contact.SetHomePage("http://127.0.0.1/home");
        facts.floating = c.floating;
        facts.broadcast = c.broadcast;
        facts.otherUser = c.otherUser;
        BuildContactMenu(built, &contact, c.fromFloating);
        EXPECT_EQ(Describe(built), c.expected) << c.name;
    }
}

TEST_F(Menus, ModesAndExternalsSubmenus)
{
    CMenuContact contact(0, 5000);
    // The two options set here match the two checked entries expected below, 32846 and 32889.
    contact.m_options.onlineAlert = 1;
    contact.m_options.acceptInAway = 1;
    BuildModesMenu(menu, &contact);
    EXPECT_EQ(Describe(menu), "T61419 s32846+ s32887 T61420 s32848 s32849 s32850 s32888 s32889+ T61421 s32874 s32847~");

    // No application available: no "Installed" title, still the supported list.
    BCMenu none;
    none.CreatePopupMenu();
    BuildContactMenu(none, &contact, false);
    // Position 5 is the entry 61211, after the title and four commands. In the menu for a
    // transient contact 61215 comes first and moves it to 6.
    HMENU installed = Sub(none, 5);
    ASSERT_TRUE(installed);
    EXPECT_EQ(Describe(installed, 0), "T61544 61259>");
    EXPECT_EQ(GetMenuContextHelpId(installed), 34u);

    // A copy, because the system's own icon is shared and must not be destroyed by whoever holds
    // it.
    HICON icon = ::CopyIcon(::LoadIconA(nullptr, MAKEINTRESOURCEA(32512)));
    auto* chat = new BCExternalApp;
    chat->SetName("Kiv Chat");
    chat->m_clientIcon = icon;
    // Has no icon, unlike the first application. It is therefore expected under the supported ones
    // in 61259, while the first is listed as installed.
    auto* board = new BCExternalApp;
    board->SetName("Kiv Whiteboard");
    // The list is global, so both applications have to be taken out again before the test ends, or
    // later menus would show them.
    g_externalApps.Add(chat);
    g_externalApps.Add(board);
    BCMenu two;
    two.CreatePopupMenu();
    BuildTransientContactMenu(two, &contact);
    EXPECT_EQ(Describe(two), "61215 T61341 61204 61214 61208 61205 61211> - 61206~ 61207~ - 61210");
    installed = Sub(two, 6);
    // The ids follow the place in the application list, not the place in the menu: index 0 is
    // 33078 and index 1 is 33079, though they stand in different submenus.
    EXPECT_EQ(Describe(installed, 0), "T61545 33078 T61544 61259>");
    EXPECT_EQ(Describe(::GetSubMenu(installed, 3), 0), "33079");
    // Kept to compare addresses later: the next build must give the same object for an unchanged
    // application.
    BCMenuItem* first = GetExternalMenuItem(0);

    // Unchanged items are reused; one application fewer deletes its item.
    g_externalApps.RemoveAt(1);
    // RemoveAt takes out the pointer and leaves the object to the test. It leaves the list before
    // it is deleted, so no build can meet a dead application.
    delete board;
    BCMenu again;
    again.CreatePopupMenu();
    // The facts now say that this user is a contact already, so 61215 is left out and the title
    // comes first.
    facts.contact = true;
    BuildTransientContactMenu(again, &contact);
    EXPECT_EQ(Describe(again).substr(0, 6), "T61341") << "a contact is not offered again";
    EXPECT_EQ(GetExternalMenuItem(0), first);
    EXPECT_EQ(GetExternalMenuItem(1), nullptr);
    g_externalApps.RemoveAt(0);
    delete chat;
}

TEST_F(Menus, MainMenuOwnersAndHelp)
{
    std::vector<BCOwner*> owners;
    // One owner more than a submenu may show: the ids of a range run from first to first + 100,
    // which is 101 entries.
    for (uint32_t i = 0; i < 102; ++i) {
        owners.push_back(new BCOwner(10000 + i));
        owners.back()->SetNick(("Owner " + std::to_string(i)).c_str());
        owners.back()->UpdateDisplayName();
    }
    facts.owners = owners;
    // The second owner is the current one, so the check mark is expected at first + 1 and not at
    // the first entry.
    facts.current = owners[1];
    facts.connectionType = CONNECTION_DIALUP;
    BuildMainMenu(menu);
    EXPECT_EQ(Describe(menu), "61224 61217 61299 T61586 61219> 61572 61218 61232> T61573 61249 61223");
    EXPECT_EQ(menu.m_firstId, 61224u);

    // Counted from 0 in the string above, 61219 is entry 4 and the help submenu 61232 is entry 7.
    HMENU current = Sub(menu, 4);
    EXPECT_EQ(GetMenuContextHelpId(current), 208u);
    HMENU change = nullptr, remove = nullptr;
    // The first submenu found goes into change and the next one into remove, so their order in the
    // menu matters.
    for (int i = 0; i < GetMenuItemCount(current); ++i)
        if (HMENU sub = ::GetSubMenu(current, i))
            (change ? remove : change) = sub;
    ASSERT_TRUE(change && remove);
    EXPECT_EQ(GetMenuContextHelpId(change), 208u);
    EXPECT_EQ(GetMenuContextHelpId(remove), 209u);
    // Both submenus list the same owners, each with its own range of command ids, so one set of
    // checks serves for both.
    for (auto [sub, first] : {std::pair{change, ID_SWITCH_OWNER_FIRST}, std::pair{remove, ID_REMOVE_OWNER_FIRST}}) {
        ASSERT_EQ(GetMenuItemCount(sub), 101) << "the 102nd owner would take the next range's first id";
        EXPECT_EQ(GetMenuItemID(sub, 0), (UINT)first);
        EXPECT_EQ(GetMenuItemID(sub, 100), (UINT)first + 100);
        EXPECT_EQ(GetMenuState(sub, (UINT)first + 1, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
        EXPECT_EQ(GetMenuState(sub, (UINT)first, MF_BYCOMMAND) & MF_CHECKED, 0u);
        char name[64] = "";
        GetMenuStringA(sub, 1, name, sizeof name, MF_BYPOSITION);
        EXPECT_STREQ(name, owners[1]->GetDisplayName());
    }
    HMENU help = Sub(menu, 7);
    // These entries need the browser link, which the facts deny here; 32871 does not and stays
    // enabled.
    for (UINT id : {32864u, 32895u, 32896u})
        EXPECT_TRUE(GetMenuState(help, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_FALSE(GetMenuState(help, 32871, MF_BYCOMMAND) & MF_GRAYED);

    BCMenu online;
    online.CreatePopupMenu();
    // Being connected puts 61342 in the place of 61224, and a permanent connection has no 61249,
    // which the dial-up menu showed.
    facts.connected = true;
    facts.browser = true;
    facts.connectionType = CONNECTION_PERMANENT;
    BuildMainMenu(online);
    EXPECT_EQ(Describe(online), "61342 61217 61299 T61586 61219> 61572 61218 61232> T61573 61223");
    EXPECT_FALSE(GetMenuState(Sub(online, 7), 32864, MF_BYCOMMAND) & MF_GRAYED);
    // The facts handed these pointers to both builds, so the owners are deleted after the last
    // menu has been checked.
    for (BCOwner* owner : owners)
        delete owner;
}

TEST_F(Menus, TrayAndStatusMenusByVariant)
{
    BCOwner owner(10000);
    facts.current = &owner;
    struct Case {
        int variant;
        bool visible, announce, floating, sound;
        const char* expected;
        const char* alerts;
    };
    // A visible main window gives 61431, a hidden one 61463. Sound checks 61555. The announcement
    // adds a separator and the default 61435, but not in variant -1, which starts with the alerts
    // and lists the status entries directly.
    const Case cases[] = {
        {1, true, true, false, true, "s61434 s61431 - s61594 [Status]> [Windows/Alerts]> - s61435!",
         "T61419 s61555+ s61428 T61427 s61429 s61430 61482"},
        {0, false, false, true, false, "s61434 s61463 - s61594 [Status]> [Windows/Alerts]>",
         "T61419 s61555 s61428 T61427 s61429 s61430"},
        {-1, true, true, true, false, "[Windows/Alerts]> T61421 61422 61424 61425 61426 61423",
         "T61419 s61555 s61428 T61427 s61429 s61430 61549"},
    };
    for (const Case& c : cases) {
        BCMenu built;
        built.CreatePopupMenu();
        facts.visible = c.visible;
        facts.announce = c.announce;
        facts.floating = c.floating;
        facts.sound = c.sound;
        BuildTrayMenu(built, c.variant);
        EXPECT_EQ(Describe(built), c.expected) << c.variant;
        // Finds the alerts submenu from the end, as what follows it depends on the case. Variant 1
        // has 8 entries with two after the submenu, so 8 - 3 gives 5; variant 0 has 6 and ends
        // with it, so 6 - 1 gives 5 as well.
        int alerts = c.variant < 0 ? 0 : GetMenuItemCount(built) - (c.announce ? 3 : 1);
        EXPECT_EQ(Describe(Sub(built, alerts), 0), c.alerts) << c.variant;
        if (c.variant >= 0 && !c.announce) {
            // Asks Windows for the position of the default entry, since the text from Describe has
            // no "!" in this case.
            EXPECT_EQ(GetMenuDefaultItem(built, TRUE, 0), 0u) << "the first entry is the default";
        }
        if (c.variant >= 0) {
            // In these variants the status submenu stands directly before the alerts.
            HMENU status = Sub(built, alerts - 1);
            EXPECT_EQ(Describe(status, 0), "61422 61424 61425 61426 61423");
            EXPECT_EQ(GetMenuContextHelpId(status), 213u);
        }
    }
}

TEST_F(Menus, SmallContextMenus)
{
    BCOwner owner(10000);
    facts.current = &owner;
    // Differs from the unsaved event below in its file name alone, and that name is what brings up
    // the entry 61402.
    BCFileRequestEvent saved;
    saved.m_kind = 3;
    saved.SetFileName("C:\\Incoming\\a.txt");
    BCFileRequestEvent unsaved;
    unsaved.m_kind = 3;
    BCEvent message(1, 5000, "hi"), url(4, 5000, "http://127.0.0.1"), added(12, 5000, ""), other(9, 5000, "");
    // Each case brings its own builder call as a function, so menus with different parameters can
    // share one loop and one check.
    struct Case {
        const char* name;
        std::function<void(BCMenu&)> build;
        bool known;
        const char* expected;
    };
    const Case cases[] = {
        {"message text", [&](BCMenu& m) { BuildEventTextMenu(m, &message); }, false, "s61379"},
        {"file with a saved folder", [&](BCMenu& m) { BuildEventTextMenu(m, &saved); }, false, "61402"},
        {"file not saved", [&](BCMenu& m) { BuildEventTextMenu(m, &unsaved); }, false, ""},
        {"URL without the browser", [&](BCMenu& m) { BuildEventTextMenu(m, &url); }, false, "61357~ 61358"},
        {"you were added, unknown", [&](BCMenu& m) { BuildEventTextMenu(m, &added); }, false, "61215 61250"},
        {"you were added, known", [&](BCMenu& m) { BuildEventTextMenu(m, &added); }, true, "61215~ 61250~"},
        {"other kinds", [&](BCMenu& m) { BuildEventTextMenu(m, &other); }, false, ""},
        {"may be ignored", [&](BCMenu& m) { BuildIgnoreMenu(m, 5000, 1); }, false, "61470 61210"},
        {"the owner cannot be ignored", [&](BCMenu& m) { BuildIgnoreMenu(m, 10000, 1); }, false, "61470~ 61210"},
        {"on the ignore list", [&](BCMenu& m) { BuildIgnoreMenu(m, 5000, 0); }, false, "61473 61210"},
        {"search result", [&](BCMenu& m) { BuildSearchResultMenu(m, 5000); }, false, "61215 61250 61210 61204"},
        {"own search result", [&](BCMenu& m) { BuildSearchResultMenu(m, 10000); }, true, "61215~ 61250~ 61210 61204~"},
        {"folder", [&](BCMenu& m) { BuildPhoneFolderMenu(m, nullptr, false); }, false, "61300 - 61213 61212~"},
    };
    for (const Case& c : cases) {
        BCMenu built;
        built.CreatePopupMenu();
        // Both answers are set together, because the builders may ask either whether a user is
        // known or whether he is a contact.
        facts.known = facts.contact = c.known;
        c.build(built);
        EXPECT_EQ(Describe(built), c.expected) << c.name;
    }
    BCContact entry(LIST_STATE_NOT_LISTED, 5000);
    entry.SetEmail("x@y.z");
    // The entry has an e-mail address but no home page, so 61206 is enabled and 61207 greyed.
    BuildPhoneEntryMenu(menu, &entry);
    EXPECT_EQ(Describe(menu), "61215 - 61300 - 61206 61207~ - 61213 61212");
}

TEST_F(Menus, TableHelpContextsAndSeparatorHeadings)
{
    EXPECT_EQ(FindMenuItem(61596)->GetText(), std::string("Random user")) << "built though no menu shows it";
    EXPECT_EQ(FindMenuItem(61574)->GetText(), nullptr);
    // An entry without text has no text width, which leaves the fixed 2 pixels.
    EXPECT_EQ(FindMenuItem(61574)->Width(), 2 + 0);
    EXPECT_EQ(FindMenuItem(61204)->GetSideBarWidth(), 0);
    EXPECT_EQ(FindMenuItem(61223)->GetSideBarWidth(), 22);
    EXPECT_EQ(FindMenuItem(12345), nullptr);
    // The height is that of the system's menu, but at least 16, so it follows the user's settings
    // and is not a fixed number.
    EXPECT_EQ(GetMenuItemHeight(61204), std::max(GetSystemMetrics(SM_CYMENUSIZE), 16));
    EXPECT_EQ(GetMenuItemWidth(61223) - GetMenuItemWidth(61204) > 0, true);
    // Commands from several menus can share a help context, and 0 stands for a command that has
    // none.
    const std::pair<UINT, UINT> contexts[] = {{32826, 261}, {61424, 261}, {61216, 206}, {61250, 206},
                                              {61463, 250}, {61572, 240}, {61596, 0},   {33078, 0}};
    for (auto [command, context] : contexts)
        EXPECT_EQ(GetMenuHelpContext(command), context) << command;
    const char* const headings[] = {"Online", "Not In List", "Offline", "Waiting Authorization From",
                                    "Future Users Watch"};
    for (int32_t state = 0; state < 5; ++state) {
        BCSeparatorItem separator(state);
        EXPECT_STREQ(separator.GetName(), headings[state]);
        EXPECT_EQ(separator.GetKind(), LIST_KIND_SEPARATOR);
    }
}

// Pixels of one entry drawn into a memory bitmap.
class CDrawnEntry {
public:
    // Draws one entry through the same Draw call as a real menu, without opening one. The menu
    // height is passed separately from the entry's own, as it decides which part of the side bar
    // falls on the entry.
    CDrawnEntry(BCMenuItem* item, int width, int height, int menuHeight, UINT state = 0)
    {
        HDC screen = ::GetDC(nullptr);
        dc = ::CreateCompatibleDC(screen);
        // Made to match the screen and not the memory DC: a new memory DC holds a monochrome
        // bitmap, and a bitmap made to match it would have no colours to check.
        bitmap = ::CreateCompatibleBitmap(screen, width, height);
        ::ReleaseDC(nullptr, screen);
        old = ::SelectObject(dc, bitmap);
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_MENU;
        draw.itemID = item->GetId();
        draw.itemState = state;
        draw.hDC = dc;
        draw.rcItem = RECT{0, 0, width, height};
        draw.itemData = (ULONG_PTR)item;
        CDC wrapper;
        wrapper.Attach(dc);
        item->Draw(&wrapper, &draw, menuHeight, FALSE);
        // Without this the CDC would delete the device context when it goes out of scope, and At
        // would have nothing left to read.
        wrapper.Detach();
    }
    // The old bitmap is selected back first, since a bitmap cannot be deleted while it is still
    // selected into a device context.
    ~CDrawnEntry()
    {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return ::GetPixel(dc, x, y); }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST_F(Menus, SideBarAnchoredAtTheMenuBottomAndColourEntries)
{
    BCMenuItem* item = FindMenuItem(61223);
    // The only entry of a 20-pixel menu shows the picture's bottom rows; an
    // entry at the top of a 400-pixel menu lies above the picture: black.
    CDrawnEntry bottom(item, 120, 20, 20);
    CDrawnEntry above(item, 120, 20, 400);
    int black = 0, picture = 0;
    // Looks at the 22 columns of the side bar over all 20 rows, 440 pixels in all. Every one must
    // be black above the picture, and more than half must be something else at the bottom.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 22; ++x) {
            black += above.At(x, y) == RGB(0, 0, 0);
            picture += bottom.At(x, y) != RGB(0, 0, 0);
        }
    EXPECT_EQ(black, 22 * 20);
    EXPECT_GT(picture, 22 * 10);
    EXPECT_EQ(bottom.At(115, 1), ::GetSysColor(COLOR_MENU));
    CDrawnEntry selected(item, 120, 20, 20, ODS_SELECTED);
    // The pixel lies just right of the 22 wide side bar, where the highlight of a selected entry
    // has to begin.
    EXPECT_EQ(selected.At(24, 1), ::GetSysColor(COLOR_HIGHLIGHT));

    BCColorItem red(40000, "Red", 1);
    EXPECT_EQ(GetPaletteColor(1), RGB(128, 0, 0));
    // An index outside the palette, below or above, falls back to the window text colour.
    EXPECT_EQ(GetPaletteColor(-1), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(GetPaletteColor(5000), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(red.Height(), GetSystemMetrics(SM_CYMENUSIZE));
    EXPECT_EQ(red.Width(), MeasureMenuText((HFONT)GetStockObject(DEFAULT_GUI_FONT), "Red").cx + 50);
    CDrawnEntry swatch(&red, 120, 20, 20);
    // The first point lies in the colour sample, the one checked next lies to the right of it,
    // where the selection shows.
    EXPECT_EQ(swatch.At(20, 10), RGB(128, 0, 0));
    CDrawnEntry chosen(&red, 120, 20, 20, ODS_SELECTED);
    EXPECT_EQ(chosen.At(100, 10), ::GetSysColor(COLOR_HIGHLIGHT));
}

// An owner that hands the menu requests on, as the main window does.
class CMenuOwner : public CWnd {
public:
    UINT command = 0;

protected:
    // Windows sends the measure and draw requests for such entries to the window that owns the
    // menu. If they were not passed on, the entries would have no proper size and stay blank.
    void OnMeasureItem(int, LPMEASUREITEMSTRUCT item) { MeasureProgramMenuItem(item); }
    void OnDrawItem(int, LPDRAWITEMSTRUCT item) { DrawProgramMenuItem(item); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        command = LOWORD(wParam);
        return CWnd::OnCommand(wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuOwner, CWnd)
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

TEST_F(Menus, MainMenuPopsUpWithItsSideBar)
{
    CMenuOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Menu Owner", WS_POPUP | WS_VISIBLE, 40, 40, 200, 100, nullptr, nullptr));
    guidriver::BringToForeground(owner.m_hWnd);
    guidriver::PumpUntilQuiet(300);
    bool shot = false;
    int measuredSum = 0;
    // ShowMainMenu does not return while the menu is open, so the work is queued beforehand and
    // runs inside the menu's loop. The captured locals stay valid because this function is still
    // waiting there.
    guidriver::RunLater([&] {
        guidriver::PumpUntil([&] { return guidriver::FindTopWindow("#32768", nullptr) != nullptr; }, 3000);
        HWND popup = guidriver::FindTopWindow("#32768", nullptr);
        if (popup) {
            guidriver::PumpUntilQuiet(300);
            // Read while the menu is open, since there is no tracked menu any more once
            // ShowMainMenu has returned.
            measuredSum = GetTrackedMenu() ? GetTrackedMenu()->m_heightSum : 0;
            shot = guidriver::CaptureScreenshot(popup, "controls_main_menu").ok;
        }
        // Also called when no pop-up was found, so that a menu which opens late or unseen does not
        // keep the test waiting.
        EndMenu();
    });
    facts.connectionType = CONNECTION_DIALUP;
    ShowMainMenu(&owner, 60, 60);
    EXPECT_TRUE(shot);
    EXPECT_GT(measuredSum, 170) << "every entry measured into the height sum";
    EXPECT_EQ(GetTrackedMenu(), nullptr);
    owner.DestroyWindow();
}

} // namespace
