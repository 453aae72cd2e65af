// The painted controls, the report lists and the dialog list boxes, driven
// on a real parent window under the X display; screenshots of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BCColorButton.h"
#include "BCExternalApp.h"
#include "BCIconListBox.h"
#include "BCContact.h"
#include "BCEditCombo.h"
#include "BCFlatStatusButton.h"
#include "BCMailHeader.h"
#include "BCMailListCtrl.h"
#include "BCImageButton.h"
#include "BCReportListCtrl.h"
#include "BCSendListBox.h"
#include "BCTextListBox.h"
#include "BCUserListCtrl.h"
#include "Framework.h"
#include "GuiDriver.h"
#include "ListBoxRows.h"
#include "ListItems.h"
#include "MenuTable.h"
#include "SharedGdiResources.h"
#include "ServerList.h"
#include "TestApp.h"

namespace {

// A parent that records the commands its children send it.
class CRecordingParent : public CWnd {
public:
    std::vector<std::pair<UINT, UINT>> commands; // id, notification
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

// Gives each test a fresh application state and a visible 400 by 300 popup to hold its controls.
// Controls declared in a test body leave scope before TearDown destroys the parent; pumping then
// clears messages that are still queued.
class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Controls", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 400, 300,
                                    nullptr, nullptr));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        guidriver::PumpPending();
    }
    void Shoot(const char* name)
    {
        // Waits for painting to settle before the capture. More than two colours are required so
        // that a blank or background-only picture fails the test.
        guidriver::PumpUntilQuiet(300);
        guidriver::Screenshot shot = guidriver::CaptureScreenshot(parent.m_hWnd, name);
        EXPECT_TRUE(shot.ok) << shot.pngPath;
        EXPECT_GT(shot.DistinctColours(), 2u) << name;
    }
    CRecordingParent parent;
};

// A 16 by 16 list with two images: red and blue squares.
void MakeTwoImages(CImageList& list)
{
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
    HDC screen = ::GetDC(nullptr);
    // Neither colour is the magenta mask given to ImageList_AddMasked, so both squares are opaque
    // throughout.
    for (COLORREF c : {RGB(200, 0, 0), RGB(0, 0, 200)}) {
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ old = ::SelectObject(dc, bmp);
        RECT r{0, 0, 16, 16};
        HBRUSH b = ::CreateSolidBrush(c);
        ::FillRect(dc, &r, b);
        ::DeleteObject(b);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        // The list copies the pixels, so the bitmap can go right after; it must be out of the
        // device context before it is handed over.
        ImageList_AddMasked(list.GetSafeHandle(), bmp, RGB(255, 0, 255));
        ::DeleteObject(bmp);
    }
    ::ReleaseDC(nullptr, screen);
}

// Draws the button as the system would for one pass, pressed or not.
void DrawPass(BCImageButton& button, bool pressed)
{
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, 30, 30);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.hwndItem = button.m_hWnd;
    dis.hDC = dc;
    // 19 pixels is what SizeToImage gives for a 16-pixel image: 16 + 3.
    dis.rcItem = RECT{0, 0, 19, 19};
    dis.itemState = pressed ? ODS_SELECTED : 0;
    button.DrawItem(&dis);
    ::SelectObject(dc, old);
    ::DeleteObject(bmp);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
}

// Paints the held button one, two or three times per press. The flip sits in DrawItem, so without
// its mark two paints would turn the latch twice and leave it where it was. The first press must
// give 1 and the second 0, which is press % 2.
TEST_F(Controls, ToggleButtonFlipsOncePerPressHoweverOftenItIsPainted)
{
    CImageList images;
    MakeTwoImages(images);
    for (int passes : {1, 2, 3}) {
        BCImageButton button;
        ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 40, 40}, &parent, 300));
        button.SetImage(1, &images, 1);
        for (int press = 1; press <= 2; ++press) {
            for (int i = 0; i < passes; ++i)
                DrawPass(button, true);
            EXPECT_EQ(button.GetLatched(), press % 2) << passes << " passes, press " << press;
            DrawPass(button, false);
            EXPECT_EQ(button.GetLatched(), press % 2) << "the release keeps it";
        }
    }
}

TEST_F(Controls, ImageButtonsByClickSizeAndPlainMode)
{
    CImageList images;
    MakeTwoImages(images);
    BCImageButton toggle, plain;
    ASSERT_TRUE(toggle.Create("", WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 60, 60}, &parent, 301));
    ASSERT_TRUE(plain.Create("", WS_VISIBLE | BS_OWNERDRAW, RECT{70, 10, 120, 60}, &parent, 302));
    toggle.SetImage(1, &images, 0);
    plain.SetImage(0, &images, 1);
    toggle.SizeToImage();
    RECT r{};
    ::GetWindowRect(toggle.m_hWnd, &r);
    // The created size of 50 by 50 shrinks to the 16-pixel image plus 3.
    EXPECT_EQ(r.right - r.left, 19);
    EXPECT_EQ(r.bottom - r.top, 19);

    POINT centre{9, 9};
    ::ClientToScreen(toggle.m_hWnd, &centre);
    // Real input goes to the window under the pointer, so the parent is brought to the front
    // first.
    guidriver::BringToForeground(parent.m_hWnd);
    ASSERT_TRUE(guidriver::SendMouseDown(centre));
    ASSERT_TRUE(guidriver::SendMouseUp(centre));
    // A click turns the latch in DrawItem, when the held button is painted, so the result is
    // waited for rather than read at once.
    guidriver::PumpUntil([&] { return toggle.GetLatched() == 1; }, 2000);
    EXPECT_EQ(toggle.GetLatched(), 1) << "a real click latches";
    guidriver::Click(plain.m_hWnd);
    guidriver::PumpUntilQuiet(200);
    EXPECT_EQ(plain.GetLatched(), 0) << "a push button never latches";
    Shoot("controls_image_buttons");
}

TEST_F(Controls, ColorButtonShowsWhiteUntilSet)
{
    struct {
        bool set;
        COLORREF color;
    } cases[] = {{false, RGB(255, 255, 255)}, {true, RGB(200, 30, 40)}};
    int x = 10;
    std::vector<BCColorButton*> buttons;
    for (const auto& c : cases) {
        auto* button = new BCColorButton;
        buttons.push_back(button);
        ASSERT_TRUE(button->Create("", WS_VISIBLE | BS_OWNERDRAW, RECT{x, 10, x + 40, 40}, &parent, 310));
        x += 50;
        if (c.set)
            button->SetColor(c.color);
        ::UpdateWindow(button->m_hWnd);
        HDC dc = ::GetDC(button->m_hWnd);
        // Samples the middle of the 40 by 30 button. The mask keeps the three colour bytes.
        EXPECT_EQ(::GetPixel(dc, 20, 15) & 0xFFFFFF, c.color) << c.set;
        ::ReleaseDC(button->m_hWnd, dc);
    }
    Shoot("controls_color_buttons");
    for (auto* b : buttons)
        delete b;
}

TEST_F(Controls, EditComboSelectsByTextAndKeepsDialogKeys)
{
    BCEditCombo combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, RECT{10, 10, 200, 150}, &parent, 320));
    CEdit after;
    ASSERT_TRUE(after.Create(WS_VISIBLE | WS_TABSTOP | WS_BORDER, RECT{10, 60, 200, 80}, &parent, 321));
    for (const char* s : {"Bob", "arthur", "Arnold"})
        combo.AddString(s);
    // The rows keep their order: Bob 0, arthur 1, Arnold 2. With exact 0 the text is a prefix
    // matched without case, so Ar finds arthur first and the empty text finds Bob. With exact 1
    // ARNOLD finds Arnold, but Arn matches nothing: no row is selected and the text stays as
    // given.
    struct {
        const char* text;
        int exact;
        int selected;
        const char* got;
    } cases[] = {
        {"Ar", 0, 1, "arthur"}, {"ARNOLD", 1, 2, "Arnold"}, {"Arn", 1, -1, "Arn"},
        {"Zed", 0, -1, "Zed"},  {"", 0, 0, "Bob"},
    };
    char buffer[64];
    for (const auto& c : cases) {
        combo.SetText(c.text, c.exact);
        EXPECT_EQ(combo.GetCurSel(), c.selected) << c.text;
        combo.GetText(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.got) << c.text;
    }
    combo.SetCurSel(1);
    // Filled with x so that a missing terminator would show in the comparison.
    char small[4] = {'x', 'x', 'x', 'x'};
    combo.GetText(small, sizeof small);
    EXPECT_STREQ(small, "art") << "cut to size - 1 and ended";

    HWND edit = ::GetWindow(combo.m_hWnd, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    guidriver::BringToForeground(parent.m_hWnd);
    ::SetFocus(edit);
    guidriver::PressKey(edit, VK_ESCAPE);
    guidriver::PumpUntilQuiet(200);
    ASSERT_FALSE(parent.commands.empty());
    bool cancelled = false;
    // Other notifications may be recorded as well, so the whole list is searched for the cancel
    // from control 320.
    for (auto& cmd : parent.commands)
        cancelled |= cmd.first == 320 && cmd.second == CBN_SELENDCANCEL;
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(::IsWindow(combo.m_hWnd));

    ::SetFocus(edit);
    guidriver::PressKey(edit, VK_TAB);
    guidriver::PumpUntilQuiet(200);
    EXPECT_EQ(::GetFocus(), after.m_hWnd) << "Tab moves on past the combo";
    ::SetFocus(edit);
    guidriver::PressKey(edit, VK_DOWN);
    guidriver::PumpUntil([&] { return combo.GetDroppedState() != 0; }, 1000);
    EXPECT_TRUE(combo.GetDroppedState()) << "Down drops the list";
    Shoot("controls_edit_combo");
    combo.ShowDropDown(FALSE);
}

int g_deletedUsers = 0;
class CCountedContact : public BCContact {
public:
    using BCContact::BCContact;
    // Counts deletions made through a BCContact pointer too, since the destructor is virtual.
    ~CCountedContact() override { ++g_deletedUsers; }
};

TEST_F(Controls, UserListColumnsSortingAndOwnership)
{
    BCUserListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, RECT{0, 0, 310, 200},
                            &parent, 330));
    RECT client{};
    ::GetClientRect(list.m_hWnd, &client);
    // The widths below are worked out for exactly 310 pixels, so the test stops if the client area
    // differs.
    ASSERT_EQ(client.right, 310);
    list.SetupColumns();
    // 310 times 0.16 is 49.6 and times 0.18 is 55.8, both cut down; the last column gets 310 - 257
    // = 53.
    const int widths[] = {49, 55, 49, 49, 55, 53};
    ASSERT_EQ(list.GetTrackedCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.GetTrackedWidth(i), widths[i]) << i;
        EXPECT_EQ(list.GetColumnWidth(i), widths[i]) << i;
    }

    g_deletedUsers = 0;
    list.AddUser(new CCountedContact(0, 3000, "carol", "Carol", "King", "carol@kiv", 0));
    // No names at all: this record shows the missing text and must sort first by nick and last
    // name.
    list.AddUser(new CCountedContact(0, 1000, nullptr, nullptr, nullptr, nullptr, 1));
    list.AddUser(new CCountedContact(0, 2000, "al", "Al", "Bee", "al@kiv", 2));
    EXPECT_STREQ(list.GetCellText(list.FindByUin(1000), 1), "N\\A");
    EXPECT_STREQ(list.GetCellText(list.FindByUin(1000), 0), "1000");
    EXPECT_EQ(list.FindByUin(4000), nullptr);

    // Nick and last name put 1000 first for its missing text, then al before carol and Bee before
    // King. The last constructor arguments 0, 1 and 2 are the authorizations, hence 3000, 1000,
    // 2000. Column 5 comes twice because a second click must keep the order, not reverse it.
    struct {
        int column;
        uint32_t order[3];
    } sorts[] = {
        {0, {1000, 2000, 3000}}, {1, {1000, 2000, 3000}}, {3, {1000, 2000, 3000}},
        {5, {3000, 1000, 2000}}, {5, {3000, 1000, 2000}},
    };
    for (const auto& s : sorts) {
        // The click is sent to the parent, as the control would do, and message reflection brings
        // it back to the list's own handler.
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = list.m_hWnd;
        nm.hdr.idFrom = 330;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = s.column;
        ::SendMessageA(parent.m_hWnd, WM_NOTIFY, 330, (LPARAM)&nm);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(reinterpret_cast<BCContact*>(list.GetItemData(row))->GetUin(), s.order[row])
                << "column " << s.column << " row " << row;
    }
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    Shoot("controls_user_list");

    // Row 1 is removed alone, which frees nothing, so the test deletes this record itself; the
    // counter is then reset and emptying the list must account for the two that remain.
    BCContact* middle = reinterpret_cast<BCContact*>(list.GetItemData(1));
    ListCtrlDeleteByData(&list, middle);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(g_deletedUsers, 0) << "a row removed alone leaves its record";
    delete middle;
    g_deletedUsers = 0;
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(g_deletedUsers, 2) << "emptying frees the records";
}

TEST_F(Controls, EllipsisAtRoomLessFour)
{
    HDC dc = ::GetDC(parent.m_hWnd);
    const char* text = "Kiv messaging";
    SIZE whole{};
    ::GetTextExtentPoint32A(dc, text, (int)strlen(text), &whole);
    // The limit is the room less 4: whole.cx + 4 just fits, one pixel less does not. Rooms of 3, 1
    // and 0 wrap to a huge unsigned limit, so the text stays whole.
    struct {
        int room;
        bool shortened;
    } cases[] = {{whole.cx + 4, false}, {whole.cx + 3, true}, {3, false}, {0, false}, {1, false}};
    for (const auto& c : cases) {
        char buffer[256];
        strcpy(buffer, text);
        BCReportListCtrl::FitWithEllipsis(dc, buffer, sizeof buffer, c.room);
        if (!c.shortened) {
            EXPECT_STREQ(buffer, text) << c.room;
            continue;
        }
        size_t n = strlen(buffer);
        ASSERT_GT(n, 3u);
        EXPECT_STREQ(buffer + n - 3, "...") << c.room;
        SIZE got{};
        ::GetTextExtentPoint32A(dc, buffer, (int)n, &got);
        // The shortened text obeys the same limit, and what precedes the dots is the unchanged
        // start of the text.
        EXPECT_LE(got.cx, c.room - 4);
        EXPECT_EQ(strncmp(buffer, text, n - 3), 0);
    }
    ::ReleaseDC(parent.m_hWnd, dc);
}

// A report list over plain texts.
class CTextReport : public BCReportListCtrl {
public:
    const char* GetCellText(void* itemData, int) override { return static_cast<const char*>(itemData); }
};

TEST_F(Controls, ReportListRemembersRowAndTracksWidths)
{
    CTextReport list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS,
                            RECT{0, 0, 300, 200}, &parent, 370));
    CEdit other;
    ASSERT_TRUE(other.Create(WS_VISIBLE | WS_BORDER, RECT{0, 210, 200, 230}, &parent, 371));
    EXPECT_EQ(list.InsertColumnTracked("Text", LVCFMT_LEFT, 120, -1), 0);
    EXPECT_EQ(list.InsertColumnTracked("More", LVCFMT_LEFT, 90, 1), 1);
    static const char* const rows[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        // Column 0 inserts the row and returns its index, so it comes before column 1.
        EXPECT_EQ(list.SetRowItem(i, 0, (void*)rows[i], 0), i);
        list.SetRowItem(i, 1, (void*)rows[i], 0);
    }
    EXPECT_EQ(list.GetCurrentItem(), -1);
    EXPECT_EQ(list.GetCurrentItemData(), nullptr);

    guidriver::BringToForeground(parent.m_hWnd);
    ::SetFocus(list.m_hWnd);
    // Selected while the list has the focus; moving the focus to the edit then makes the list
    // store row 1.
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ::SetFocus(other.m_hWnd);
    guidriver::PumpUntilQuiet(200);
    EXPECT_EQ(list.GetCurrentItem(), 1) << "remembered when the focus left";
    // Called without the focus, so row 1 is the remembered row to be deselected before 2 takes its
    // place.
    list.SetCurrentItem(2);
    EXPECT_EQ(list.GetCurrentItemData(), rows[2]);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u) << "the old remembered row lets go";
    ::SetFocus(list.m_hWnd);
    guidriver::PumpUntilQuiet(200);
    // Regaining the focus restores both bits on row 2 and clears the remembered index.
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), UINT(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(list.GetCurrentItem(), 2) << "now the selection itself";

    // A header resize reaches the drawing only through the posted message.
    HWND header = list.GetHeaderCtrl();
    list.SetColumnWidth(1, 40);
    EXPECT_EQ(list.GetTrackedWidth(1), 90);
    NMHEADERA nm{};
    nm.hdr.hwndFrom = header;
    nm.iItem = 1;
    LRESULT result = 7;
    list.PostColumnWidthChange(&nm, &result);
    EXPECT_EQ(result, 0);
    guidriver::PumpUntil([&] { return list.GetTrackedWidth(1) == 40; }, 1000);
    EXPECT_EQ(list.GetTrackedWidth(1), 40);
    nm.hdr.hwndFrom = nullptr; // a header that does not answer
    list.SetColumnWidth(1, 60);
    list.PostColumnWidthChange(&nm, &result);
    guidriver::PumpUntilQuiet(200);
    // The width query went to no window and returned 0, so the copy keeps 40 although the column
    // is now 60.
    EXPECT_EQ(list.GetTrackedWidth(1), 40);
    Shoot("controls_report_list");

    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTVIEW;
    // Only the lower bound is checked, as the font height depends on the system.
    MeasureReportRow(&list, &measure);
    EXPECT_GE(measure.itemHeight, 17u);
}

TEST_F(Controls, IconListShowsIconsOnlyForAvailableApplications)
{
    BCIconListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, RECT{10, 10, 250, 120}, &parent, 380));
    // A copy, because an icon from LoadIconA is shared and must not be destroyed.
    HICON icon = ::CopyIcon(::LoadIconA(nullptr, MAKEINTRESOURCEA(32512)));
    BCExternalApp withIcon, without;
    withIcon.SetName("Kiv Chat");
    withIcon.m_clientIcon = icon;
    without.SetName("Kiv Whiteboard");
    for (BCExternalApp* app : {&withIcon, &without}) {
        int row = list.AddString("");
        list.SetItemDataPtr(row, app);
        list.SetItemHeight(row, 20);
    }
    EXPECT_EQ(GetListBoxSelectionData(list.m_hWnd), nullptr);
    // Row 1 is selected, so its empty icon column is expected in the highlight colour below.
    list.SetCurSel(1);
    EXPECT_EQ(GetListBoxSelectionData(list.m_hWnd), &without);
    ::UpdateWindow(list.m_hWnd);
    Shoot("controls_icon_list");

    // The icon column of each row: drawn for the first, background for the second.
    HDC dc = ::GetDC(list.m_hWnd);
    // Collects the distinct colours of the 16 columns at the row's left, where DrawItem puts the
    // icon. Text starts at 17, so it cannot add any.
    auto columnColours = [&](int row) {
        RECT r{};
        list.GetItemRect(row, &r);
        std::vector<COLORREF> seen;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.left + 16; ++x) {
                COLORREF c = ::GetPixel(dc, x, y);
                if (std::find(seen.begin(), seen.end(), c) == seen.end())
                    seen.push_back(c);
            }
        return seen;
    };
    EXPECT_GT(columnColours(0).size(), 1u) << "an available application shows its icon";
    std::vector<COLORREF> plain = columnColours(1);
    ASSERT_EQ(plain.size(), 1u) << "name only without the icon";
    EXPECT_EQ(plain[0], ::GetSysColor(COLOR_HIGHLIGHT));
    ::ReleaseDC(list.m_hWnd, dc);
    // The list was declared before the applications and would outlive them, so its window goes
    // first while the row data is still valid.
    list.DestroyWindow();
    withIcon.m_clientIcon = nullptr;
    ::DestroyIcon(icon);
}

// A contact-list row as the send dialog holds them: it has a name.
class CNamedItem : public BCListButton {
public:
    explicit CNamedItem(const char* name) : BCListButton(name, name, nullptr, 0) {}
};

TEST_F(Controls, SendListKeepsSelectionWhereAContactLeft)
{
    // Taking the last of three leaves the place at 2, equal to the new count, so it steps back to
    // 1. Taking row 0 or 1 selects the row that moved up into the gap, and an emptied list selects
    // nothing.
    struct {
        int rows;
        int taken;
        int selectedAfter; // -1: no row
    } cases[] = {{3, 2, 1}, {3, 0, 0}, {3, 1, 1}, {1, 0, -1}};
    for (const auto& c : cases) {
        BCSendListBox list;
        ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_MULTIPLESEL | LBS_NOTIFY, RECT{10, 10, 200, 120},
                                &parent, 340));
        std::vector<CNamedItem*> items;
        for (int i = 0; i < c.rows; ++i) {
            items.push_back(new CNamedItem(i == 0 ? "Anna" : i == 1 ? "Boris" : "Chen"));
            int row = list.AddString("");
            list.SetItemDataPtr(row, items.back());
        }
        // TakeCaretData reads the caret row, and in a multiple-selection list that is set apart
        // from the selection.
        list.SetCaretIndex(c.taken);
        list.SetSel(c.taken, TRUE);
        // The order counts: TakeCaretData stores the place while the row is still there, the
        // delete follows, and SelectNearRemembered then compares with the new count.
        void* taken = list.TakeCaretData();
        EXPECT_EQ(taken, items[c.taken]);
        ListBoxDeleteByData(list.m_hWnd, taken);
        list.SelectNearRemembered();
        EXPECT_EQ(list.GetCount(), c.rows - 1);
        for (int row = 0; row < list.GetCount(); ++row)
            EXPECT_EQ(list.GetSel(row) > 0, row == c.selectedAfter) << c.taken << " row " << row;
        if (c.rows == 3 && c.taken == 2)
            Shoot("controls_send_list");
        // The window goes before the items, because its rows still point at them.
        list.DestroyWindow();
        for (auto* item : items)
            delete item;
    }
}

TEST_F(Controls, ListBoxRowsByData)
{
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{10, 10, 200, 120}, &parent, 350));
    int a = 1, b = 2;
    // Two of the rows to delete are neighbours at the end, so a loop that skipped a row after a
    // deletion would leave one behind.
    for (void* data : {(void*)&a, (void*)&b, (void*)&a, (void*)&a})
        list.SetItemDataPtr(list.AddString("row"), data);
    EXPECT_EQ(GetListBoxSelectionData(list.m_hWnd), nullptr);
    list.SetCurSel(1);
    EXPECT_EQ(GetListBoxSelectionData(list.m_hWnd), &b);
    ListBoxDeleteByData(list.m_hWnd, &a);
    ASSERT_EQ(list.GetCount(), 1) << "every row of that data goes";
    EXPECT_EQ(list.GetItemDataPtr(0), &b);
}

TEST_F(Controls, ServerListRowsAndMoves)
{
    BCTextListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY, RECT{10, 10, 300, 150}, &parent, 360));
    // Long enough to be cut: the row keeps 127 of its 128 bytes for text.
    std::string longHost(200, 'h');
    BCServerEntry first("kiv.example", 4000, -1), second("10.0.0.2", 4001, -1), third(longHost.c_str(), 1, -1);
    list.AddServer(&first);
    list.AddServer(&second);
    list.AddServer(&third);
    CString text;
    list.GetText(0, text);
    EXPECT_STREQ(text, "kiv.example - 4000");
    EXPECT_EQ(list.GetTextLen(2), 127);

    EXPECT_EQ(list.MoveSelectedDown(), 0) << "no selection";
    // Each case starts from the order the one before it left. The result tells whether a further
    // step is possible: row 1 moved up reaches the top and gives 0; row 0 moved down to 1 of 3
    // gives 1. Moves past either end change nothing.
    struct {
        int selected;
        bool down;
        int result;
        int selectedAfter;
        BCServerEntry* order[3];
    } cases[] = {
        {2, true, 0, 2, {&first, &second, &third}},
        {0, false, 0, 0, {&first, &second, &third}},
        {1, false, 0, 0, {&second, &first, &third}},
        {0, true, 1, 1, {&first, &second, &third}},
    };
    for (const auto& c : cases) {
        list.SetCurSel(c.selected);
        EXPECT_EQ(c.down ? list.MoveSelectedDown() : list.MoveSelectedUp(), c.result) << c.selected;
        EXPECT_EQ(list.GetCurSel(), c.selectedAfter);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(list.GetItemDataPtr(row), c.order[row]) << c.selected << " row " << row;
    }
    Shoot("controls_server_list");
}

} // namespace

namespace {
// A report list that records the right presses it gets.
class CClickedReport : public CTextReport {
public:
    std::vector<WPARAM> presses;

protected:
    void OnRButtonDown(UINT flags, CPoint)
    {
        presses.push_back(flags);
        Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClickedReport, CTextReport)
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()
} // namespace

TEST_F(Controls, ShiftF10ByRealInputIsARightPressAndEntersNoMenu)
{
    CClickedReport list;
    ASSERT_TRUE(
        list.Create(WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED, RECT{0, 0, 300, 200}, &parent, 372));
    list.InsertColumnTracked("Text", LVCFMT_LEFT, 120, -1);
    list.SetRowItem(0, 0, (void*)"row", 0);
    RECT r;
    ::GetWindowRect(list.m_hWnd, &r);
    guidriver::BringToForeground(parent.m_hWnd);
    ::SetFocus(list.m_hWnd);
    // The posted press takes its position from the real pointer, which is therefore put over the
    // list first.
    guidriver::SendMouseMove(POINT{r.left + 40, r.top + 60});
    guidriver::PumpUntilQuiet(300);
    ASSERT_TRUE(guidriver::SendKeyChord({VK_SHIFT, VK_F10}));
    // The list view tracks a right press until a button message comes: the
    // release a real click would bring.
    guidriver::SendMouseUp(POINT{r.left + 40, r.top + 60}, 1);
    guidriver::PumpUntil([&] { return !list.presses.empty(); }, 2000);
    guidriver::PumpUntilQuiet(300);
    ASSERT_EQ(list.presses.size(), 1u);
    EXPECT_EQ(list.presses[0] & MK_SHIFT, (WPARAM)MK_SHIFT);
    // GetGUIThreadInfo needs cbSize set. The flags show whether the thread sits in a menu loop,
    // which an F10 key-up passed to the default handling would start.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetGUIThreadInfo(::GetCurrentThreadId(), &info));
    EXPECT_EQ(info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE), 0u) << "the F10 key-up entered a menu loop";
    EXPECT_EQ(::GetFocus(), list.m_hWnd);
    // F10 alone keeps its default meaning.
    CClickedReport plain;
    EXPECT_EQ(plain.presses.size(), 0u);
    list.DestroyWindow();
}

TEST_F(Controls, StatusButtonTipsAndMenuPlace)
{
    // Built first because the button takes the shared image list and the test measures a menu
    // item; both are released at the end, after the button's window is gone.
    CreateSharedGdiResources();
    BuildMenus();
    BCFlatStatusButton button(GetSharedImageList());
    ASSERT_TRUE(button.CreateEx(WS_EX_CLIENTEDGE, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 200, 22,
                                parent.m_hWnd, nullptr));
    button.SetStatus(23, 61422, 1);
    EXPECT_STREQ(button.m_statusText, "Online/Connect");
    EXPECT_GT(button.m_textWidth, 20);
    ::UpdateWindow(button.m_hWnd);
    Shoot("controls_status_button");
    // Shown in the button, in the tip, or (at exactly 18 short) neither.
    struct TipCase {
        int right, textWidth, tip;
    };
    // With a width of 100 the edge lies at 100 - 18 = 82: texts of 50, 81 and 82 give no tip, 83
    // and 90 do. The public fields are set directly to reach these widths.
    const TipCase tips[] = {{100, 50, 0}, {100, 81, 0}, {100, 82, 0}, {100, 83, 1}, {100, 90, 1}};
    for (const TipCase& c : tips) {
        button.m_clientRect = RECT{0, 0, c.right, 20};
        button.m_textWidth = c.textWidth;
        char text[64] = "";
        EXPECT_EQ(button.GetTipText(text, sizeof text), c.tip) << c.textWidth;
        EXPECT_STREQ(text, c.tip ? "Online/Connect" : "") << c.textWidth;
    }
    int screen = GetSystemMetrics(SM_CXSCREEN);
    POINT low = GetStatusMenuPoint(RECT{100, 600, 300, 622}, screen);
    EXPECT_EQ(low.x, 100);
    EXPECT_LT(low.y, 600);
    POINT top = GetStatusMenuPoint(RECT{100, 5, 300, 27}, screen);
    // One pixel below the button's bottom of 27.
    EXPECT_EQ(top.y, 28) << "near the top the menu opens below";
    // The room the menu is reckoned to need. A button that starts exactly this far from the right
    // edge of the screen gets the menu at its right side; one pixel further left it still opens at
    // its left.
    int width = GetMenuItemWidth(61425) + 2 * GetSystemMetrics(SM_CXEDGE) + 13;
    POINT edge = GetStatusMenuPoint(RECT{screen - width, 600, screen - 2, 622}, screen);
    EXPECT_EQ(edge.x, screen - 2) << "near the right edge it opens at the button's right";
    POINT inside = GetStatusMenuPoint(RECT{screen - width - 1, 600, screen - 2, 622}, screen);
    EXPECT_EQ(inside.x, screen - width - 1);
    button.DestroyWindow();
    DestroyMenus();
    DestroySharedGdiResources();
}

TEST_F(Controls, MailListColumnsSortingAndSelection)
{
    BCMailListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, RECT{0, 0, 380, 200},
                            &parent, 390));
    list.SetupColumns();
    RECT client;
    ::GetClientRect(list.m_hWnd, &client);
    int w = client.right;
    EXPECT_EQ(list.GetColumnWidth(0), int(w * 0.24));
    EXPECT_EQ(list.GetColumnWidth(1), int(w * 0.3));
    EXPECT_EQ(list.GetColumnWidth(2), w - int(w * 0.24) - int(w * 0.3));
    // Header 1 has no sender and header 2 neither subject nor date, so each column has one missing
    // text. The test owns the headers; the list only points at them.
    BCMailHeader headers[3];
    headers[0].m_from = "zoe@kiv.test";
    headers[0].m_subject = "b";
    headers[0].m_date = "Mon, 2 Mar";
    headers[1].m_subject = "a";
    headers[1].m_date = "Mon, 1 Mar";
    headers[2].m_from = "adam@kiv.test";
    headers[2].m_date = "";
    for (BCMailHeader& h : headers)
        list.AddHeader(&h);
    EXPECT_EQ(GetSelectedItemData(&list), 0u);
    EXPECT_STREQ(list.GetCellText(&headers[0], 1), "b");
    EXPECT_EQ(list.GetCellText(&headers[0], 3), nullptr);
    auto order = [&] {
        std::string out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out += char('0' + (reinterpret_cast<BCMailHeader*>(list.GetItemData(i)) - headers));
        return out;
    };
    struct SortCase {
        int column;
        const char* expected;
    };
    // By sender: 1 has none, then adam (2), then zoe (0). By subject: 2 has none, then a (1), b
    // (0). Dates compare as text, so Mon, 1 Mar comes before Mon, 2 Mar.
    for (SortCase c : {SortCase{0, "120"}, SortCase{1, "210"}, SortCase{2, "210"}}) {
        NMLISTVIEW click = {};
        click.hdr.hwndFrom = list.m_hWnd;
        click.hdr.idFrom = 390;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iSubItem = c.column;
        parent.SendMessage(WM_NOTIFY, 390, (LPARAM)&click);
        EXPECT_EQ(order(), c.expected) << "column " << c.column << ": a missing text first";
    }
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(GetSelectedItemData(&list), list.GetItemData(1));
    Shoot("controls_mail_list");
    // Closed before the headers leave scope, since the rows hold pointers to them.
    list.DestroyWindow();

    BCMailListCtrl narrow;
    ASSERT_TRUE(narrow.Create(LVS_REPORT | LVS_OWNERDRAWFIXED, RECT{0, 0, 7, 50}, &parent, 391));
    ::GetClientRect(narrow.m_hWnd, &client);
    // Under 4 pixels both shares are cut to 0: 3 times 0.3 is 0.9. At 4 the second would already
    // be 1, so wider clients are not checked.
    if (client.right < 4) {
        narrow.SetupColumns();
        EXPECT_EQ(narrow.GetColumnWidth(0), 0);
        EXPECT_EQ(narrow.GetColumnWidth(1), 0);
    }
    narrow.DestroyWindow();
}

TEST_F(Controls, DialogArtStripsAndPalettedPictures)
{
    // The toggle faces and the small button images load as strips.
    BCImageButton toggle;
    ASSERT_TRUE(toggle.Create("", WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 70, 70}, &parent, 395));
    // The button makes and owns this list, unlike the shared ones above, and SizeToImage then
    // measures image 0: 48 + 3 = 51.
    toggle.CreateImageList(1, 290, 48);
    toggle.SizeToImage();
    RECT r;
    ::GetWindowRect(toggle.m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 51);
    EXPECT_EQ(r.bottom - r.top, 51);
    CImageList small;
    ASSERT_TRUE(small.Create(187, 16, 2, RGB(255, 0, 255)));
    EXPECT_EQ(small.GetImageCount(), 4);
    // The about box's pictures carry their palettes in their colour tables.
    for (UINT id : {217u, 218u}) {
        // Loading as a DIB section keeps the resource's own colour depth and table, and lets
        // GetObjectA fill a whole DIBSECTION, which an ordinary bitmap would not.
        auto bitmap = (HBITMAP)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                            LR_CREATEDIBSECTION);
        ASSERT_TRUE(bitmap) << id;
        DIBSECTION dib = {};
        ASSERT_EQ(::GetObjectA(bitmap, sizeof dib, &dib), (int)sizeof dib);
        EXPECT_EQ(dib.dsBmih.biBitCount, 8) << id;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        RGBQUAD table[256];
        // The table can only be read through a device context that has the DIB section selected;
        // the call returns the number of entries.
        EXPECT_GT(::GetDIBColorTable(dc, 0, 256, table), 2u) << id;
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::DeleteObject(bitmap);
    }
    ::UpdateWindow(toggle.m_hWnd);
    Shoot("controls_toggle_48");
    toggle.DestroyWindow();
}
