// Drag and drop onto the contact lists and the chat window through their
// IDropTarget with data objects of ours, one real reorder by SendInput and
// one release over the desktop.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BCContact.h"
#include "BCMainContactListBox.h"
#include "BCOwner.h"
#include "BCSeparatorItem.h"
#include "BCUserDropTarget.h"
#include "ClientMessages.h"
#include "DragFormats.h"
#include "DropFacts.h"
#include "DroppedFiles.h"
#include "Framework.h"
#include "GuiDriver.h"
#include "ListFacts.h"
#include "MenuFacts.h"
#include "Openers.h"
#include "SharedGdiResources.h"
#include "TestApp.h"

namespace {

// Keeps each URL and file drop in order of arrival, so that a test can check both how many came
// and for whom. Nothing clears the vectors within a test, so the counts add up from case to case.
class CDropRecorder : public BCDropFacts {
public:
    std::vector<std::pair<BCContact*, std::string>> urls;
    std::vector<std::pair<BCContact*, std::vector<std::string>>> files;
    std::vector<uint32_t> participants;
    void OpenUrlSendDialog(BCContact* user, const char* address) override { urls.emplace_back(user, address); }
    void DropFilesOnUser(BCContact* user, const std::vector<std::string>& dropped) override
    {
        files.emplace_back(user, dropped);
    }
    // The chat pointer is ignored: whoever is in participants counts as being in the chat, which
    // lets a test pass a null chat.
    bool HasChatParticipant(void*, uint32_t uin) override
    {
        return std::find(participants.begin(), participants.end(), uin) != participants.end();
    }
    // A fixed value that the invitation test finds again as the WPARAM of the message.
    int ChatPort(void*) override { return 4321; }
};

// The main window: records 1099 and 1036.
class CDropMain : public CWnd {
public:
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> got;
    // The message is noted first and then handled by the base class as usual, so recording changes
    // neither its handling nor its result.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == BC_MSG_OPEN_FLOATING || message == BC_MSG_CHAT_INVITE)
            got.push_back({message, {wParam, lParam}});
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

class CDragUser : public BCContact {
public:
    CDragUser(int32_t state, uint32_t uin, const char* nick) : BCContact(state, uin)
    {
        SetNick(nick);
        UpdateDisplayName();
    }
};

// A movable block is a handle, not a pointer, so it must be locked for the copy. The block is not
// freed here but handed on to the caller.
HGLOBAL Bytes(const void* data, size_t size)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(::GlobalLock(block), data, size);
    ::GlobalUnlock(block);
    return block;
}

HGLOBAL FileList(const std::vector<std::string>& paths) { return MakeDroppedFiles(paths); }

// Reads the rows from the top, skips the headings and joins the user names with single spaces, so
// one string such as "Ann Bob Cy Off Fut" shows the whole order.
std::string Names(const BCContactListBox& list)
{
    std::string out;
    for (int row = 0; row < list.GetCount(); ++row) {
        BCListItem* item = list.EntryAt(row)->record;
        if (item->GetKind() == LIST_KIND_USER)
            out += std::string(out.empty() ? "" : " ") + item->GetName();
    }
    return out;
}

// Builds the list inside a bar inside a main window, all visible and at a known place, with the
// same three headings and five users for each test. The recorder is set before any window exists
// and taken away after all are gone.
class DragDrop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::OleInitialize(nullptr);
        CreateSharedGdiResources();
    }
    static void TearDownTestSuite() { DestroySharedGdiResources(); }
    void SetUp() override
    {
        TestApp().Reset();
        SetDropFacts(&drops);
        // The window covers 40 to 340 across and 40 to 440 down. The chat window at 400 and the
        // desktop point 900, 700 used below therefore lie outside it.
        ASSERT_TRUE(main.CreateEx(0, nullptr, "Drops", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 300, 400,
                                  nullptr, nullptr));
        ASSERT_TRUE(bar.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 300, 400},
                                 &main, 107));
        ASSERT_TRUE(
            list.CreateEx(0, "LISTBOX", nullptr,
                          WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT,
                          RECT{0, 0, 280, 380}, &bar, 1));
        // One heading for each state used by the users below: 0, 2 and 4. The headings are made on
        // the heap, while the users are members of the fixture.
        for (int32_t state : {0, 2, 4})
            list.AddSeparator(new BCSeparatorItem(state));
        for (CDragUser* user : {&ann, &bob, &cy, &off, &future})
            list.AddItem(user);
    }
    void TearDown() override
    {
        list.DestroyWindow();
        bar.DestroyWindow();
        main.DestroyWindow();
        // Messages still queued are handled while the recorder is in place; only then are the drop
        // facts set back to null, since the recorder dies with the fixture.
        guidriver::PumpPending();
        SetDropFacts(nullptr);
    }
    // The middle of the row's height, 40 pixels in from its left edge. The result is in screen
    // coordinates, as IDropTarget and the mouse input need, while GetItemRect answers in client
    // coordinates.
    POINT RowCentre(int row)
    {
        RECT r;
        list.GetItemRect(row, &r);
        POINT p = {r.left + 40, (r.top + r.bottom) / 2};
        ::ClientToScreen(list.m_hWnd, &p);
        return p;
    }
    // Enter, then drop, at the row; the effect of each.
    std::pair<DWORD, DWORD> Drop(IDropTarget* target, COleDataSource& source, POINT at)
    {
        IDataObject* data = source.GetDataObject();
        POINTL pt = {at.x, at.y};
        // The effect goes in as what the source allows and comes back as what the target chose. It
        // is set afresh for the drop, because the first call has overwritten it.
        DWORD entered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->DragEnter(data, MK_LBUTTON, pt, &entered);
        DWORD dropped = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // The drop follows even when the enter answered none, which OLE itself would not do. So
        // the drop's own checks are tested too. The key state is 0 because the button is up by
        // then.
        target->Drop(data, 0, pt, &dropped);
        data->Release();
        return {entered, dropped};
    }
    CDropRecorder drops;
    CDropMain main;
    CWnd bar;
    BCMainContactListBox list{LIST_KIND_ALL};
    // The future user has UIN 0, so a drop can tell him only by his name.
    CDragUser ann{0, 1001, "Ann"}, bob{0, 1002, "Bob"}, cy{0, 1003, "Cy"}, off{2, 1004, "Off"},
        future{LIST_STATE_FUTURE, 0, "Fut"};
};

// The cases share one list and one recorder, so their order matters. The first moves Cy to the top
// and the order then stays "Cy Ann Bob Off Fut"; the URL and file counts are running totals.
TEST_F(DragDrop, WhatTheListTakesFromOtherPrograms)
{
    // Rows: 0 [Online] 1 Ann 2 Bob 3 Cy 4 [Offline] 5 Off 6 [Future] 7 Fut.
    UINT user = GetUserDragFormat();
    // Registering the same name gives the same format number everywhere in the session, so the
    // target recognises the block without sharing a constant with the test.
    UINT bookmark = ::RegisterClipboardFormatA("Netscape Bookmark");
    // The first two bytes, low byte first, are 0x03EB, or 1003, which is Cy's UIN. The block thus
    // names a real user and is refused for its form: an unknown UIN would still pass the enter.
    unsigned char eight[8] = {0xEB, 0x03, 0, 0, 0, 0, 0, 0};
    // Eight leading bytes with the same UIN, then 32 letters up to the very end of the vector with
    // no terminator.
    std::vector<unsigned char> noNul(40, 'A');
    memset(noNul.data(), 0, 8);
    noNul[0] = 0xEB;
    noNul[1] = 0x03;
    // The last of the 300 bytes is the NUL, which leaves a name of 299 characters: properly ended,
    // but over the limit of 255.
    std::vector<unsigned char> longName(8 + 300, 'B');
    memset(longName.data(), 0, 8);
    longName.back() = 0;
    const char url[] = "http://127.0.0.1/kiv";
    struct Made {
        UINT format;
        HGLOBAL block;
    };
    // effect: of the enter and the drop; a user row of the state lets a drag
    // enter, the drop then checks the UIN.
    auto run = [&](const char* name, std::vector<Made> offers, int row, DWORD effect, const char* order, size_t urls,
                   size_t files, DWORD dropEffect = 99) {
        // 99 means that no separate drop effect was given; the drop must then answer the same as
        // the enter.
        if (dropEffect == 99)
            dropEffect = effect;
        COleDataSource source;
        for (Made& m : offers)
            source.CacheGlobalData((CLIPFORMAT)m.format, m.block);
        // The flag is up only for the two calls and is down again before the checks, so no case
        // leaves the list in a drag.
        list.m_dragging = 1;
        auto [entered, dropped] = Drop(list.GetDropTarget().GetDropTarget(), source, RowCentre(row));
        list.m_dragging = 0;
        EXPECT_EQ(entered, effect) << name;
        EXPECT_EQ(dropped, dropEffect) << name;
        EXPECT_EQ(Names(list), order) << name;
        EXPECT_EQ(drops.urls.size(), urls) << name;
        EXPECT_EQ(drops.files.size(), files) << name;
    };
    // Row 1 is still Ann here. Cy lands above her, and from now on row 1 is Cy, row 2 Ann and row
    // 3 Bob.
    run("a valid user block onto his group", {{user, MakeUserBlock(1003, 0, "Cy")}}, 1, DROPEFFECT_COPY,
        "Cy Ann Bob Off Fut", 0, 0);
    run("an 8-byte block", {{user, Bytes(eight, sizeof eight)}}, 2, DROPEFFECT_NONE, "Cy Ann Bob Off Fut", 0, 0);
    run("a block without a NUL", {{user, Bytes(noNul.data(), noNul.size())}}, 2, DROPEFFECT_NONE, "Cy Ann Bob Off Fut",
        0, 0);
    run("a name over 255 characters", {{user, Bytes(longName.data(), longName.size())}}, 2, DROPEFFECT_NONE,
        "Cy Ann Bob Off Fut", 0, 0);
    // The block's state 0 fits the online row, so the enter says copy. Only the drop looks for
    // 4242, finds no row and answers none.
    run("a UIN of no row", {{user, MakeUserBlock(4242, 0, "Who")}}, 2, DROPEFFECT_COPY, "Cy Ann Bob Off Fut", 0, 0,
        DROPEFFECT_NONE);
    // Ann is a real name in the list, yet the drop is refused: the name does not stand in for a
    // UIN on an online row.
    run("UIN 0 for an online row", {{user, MakeUserBlock(0, 0, "Ann")}}, 2, DROPEFFECT_COPY, "Cy Ann Bob Off Fut", 0, 0,
        DROPEFFECT_NONE);
    // He is dropped on his own row, so the drop succeeds and the order stays as it was.
    run("a future user by name", {{user, MakeUserBlock(0, 4, "Fut")}}, 7, DROPEFFECT_COPY, "Cy Ann Bob Off Fut", 0, 0);
    run("a bookmark on an offline contact", {{bookmark, Bytes(url, sizeof url)}}, 5, DROPEFFECT_COPY,
        "Cy Ann Bob Off Fut", 1, 0);
    // The shortcut raises the file count, not the URL count, and its extension in capitals is
    // accepted too.
    run("one shortcut on an offline contact", {{CF_HDROP, FileList({"C:\\links\\kiv.URL"})}}, 5, DROPEFFECT_COPY,
        "Cy Ann Bob Off Fut", 1, 1);
    run("other files on an offline contact", {{CF_HDROP, FileList({"C:\\a.txt"})}}, 5, DROPEFFECT_NONE,
        "Cy Ann Bob Off Fut", 1, 1);
    run("two shortcuts on an offline contact", {{CF_HDROP, FileList({"C:\\a.url", "C:\\b.url"})}}, 5, DROPEFFECT_NONE,
        "Cy Ann Bob Off Fut", 1, 1);
    // Both paths come in a single call, so the file total goes from 1 to 2, not to 3.
    run("files on an online contact", {{CF_HDROP, FileList({"C:\\a.txt", "C:\\b.txt"})}}, 2, DROPEFFECT_COPY,
        "Cy Ann Bob Off Fut", 1, 2);
    run("a heading", {{bookmark, Bytes(url, sizeof url)}}, 0, DROPEFFECT_NONE, "Cy Ann Bob Off Fut", 1, 2);
    ASSERT_EQ(drops.urls.size(), 1u);
    EXPECT_EQ(drops.urls[0].first, &off);
    EXPECT_EQ(drops.urls[0].second, url);
    EXPECT_EQ(drops.files[0].second, std::vector<std::string>{"C:\\links\\kiv.URL"});
    // Row 2 was Ann by then, because the first case had moved Cy above her.
    EXPECT_EQ(drops.files[1].first, &ann);
}

// Of the four users only the one with state 0 who is not yet a participant may be invited. The
// single message counted at the end shows that the other three sent none.
TEST_F(DragDrop, ChatWindowInvitesOnlineUsersNotInTheChat)
{
    CWnd chat;
    ASSERT_TRUE(chat.CreateEx(0, nullptr, "Chat", WS_POPUP | WS_VISIBLE, 400, 40, 200, 200, nullptr, nullptr));
    BCUserDropTarget target(&main, nullptr);
    ASSERT_TRUE(target.Register(&chat));
    // Bob is on line, so being in the chat is the only ground for refusing him.
    drops.participants = {1002};
    struct Case {
        const char* name;
        uint32_t uin;
        int32_t state;
        DWORD effect;
    };
    const Case cases[] = {
        {"a participant", 1002, 0, DROPEFFECT_NONE},
        {"off line", 1004, 2, DROPEFFECT_NONE},
        {"not in list", 1005, 1, DROPEFFECT_NONE},
        {"on line and new to the chat", 1001, 0, DROPEFFECT_COPY},
    };
    for (const Case& c : cases) {
        COleDataSource source;
        // The state travels in the block, so UIN 1005, which no user of the fixture has, can be
        // tried as well.
        source.CacheGlobalData((CLIPFORMAT)GetUserDragFormat(), MakeUserBlock(c.uin, c.state, "x"));
        auto [entered, dropped] = Drop(target.GetDropTarget(), source, POINT{450, 90});
        EXPECT_EQ(entered, c.effect) << c.name;
        EXPECT_EQ(dropped, c.effect) << c.name;
    }
    // A posted invitation reaches the main window only once messages are pumped, so this must come
    // before the count.
    guidriver::PumpPending();
    ASSERT_EQ(main.got.size(), 1u);
    EXPECT_EQ(main.got[0].first, BC_MSG_CHAT_INVITE);
    EXPECT_EQ(main.got[0].second.first, 4321u);
    EXPECT_EQ(main.got[0].second.second, 1001);
    // The target is revoked while its window still exists, since the registration is tied to that
    // window.
    target.Revoke();
    chat.DestroyWindow();
}

// Timer callbacks get no pointer of ours, so the state of a drag lives in globals, which each drag
// test sets anew.
int g_ticks = 0;
// A drag that does not end within about 3 s is cancelled, so that a fault
// fails the test instead of hanging it.
void CALLBACK CancelStuckDrag(HWND, UINT, UINT_PTR, DWORD)
{
    // 30 ticks of 100 ms make the 3 s. The test is for equality, so Escape is sent once even if
    // the timer goes on.
    if (++g_ticks == 30)
        guidriver::SendKeyChord({VK_ESCAPE});
}

// The rest of a drag, sent once the list's drag runs, one step a tick as a
// hand would: moves to the end point, then the release. Input sent all at
// once would be over before the drag began.
BCMainContactListBox* g_draggingList = nullptr;
POINT g_dragFrom, g_dragTo;
int g_dragStep = 0;
void CALLBACK FinishDragWhenRunning(HWND, UINT, UINT_PTR id, DWORD)
{
    // Ticks before the list's drag has begun are not counted, so no step is lost to a slow start.
    if (!g_draggingList || !g_draggingList->m_dragging)
        return;
    if (++g_dragStep <= 6) {
        // Multiplying before dividing keeps the whole-number steps even and the last one exact:
        // from 100 to 40 the moves go to 90, 80, 70, 60, 50 and 40.
        guidriver::SendMouseMove(POINT{g_dragFrom.x + (g_dragTo.x - g_dragFrom.x) * g_dragStep / 6,
                                       g_dragFrom.y + (g_dragTo.y - g_dragFrom.y) * g_dragStep / 6});
        return;
    }
    ::KillTimer(nullptr, id);
    // The seventh counted tick. The timer is stopped first, by the id passed in, because a timer
    // without a window gets its id from the system.
    guidriver::SendMouseUp(g_dragTo);
}

// Sets the globals, puts the mouse on the row and starts the timer before the button goes down, so
// the steps are ready when the drag begins. The caller must then pump messages for the drag to
// run.
void StartDrag(BCMainContactListBox& list, POINT from, POINT to)
{
    g_draggingList = &list;
    g_dragStep = 0;
    g_dragFrom = from;
    g_dragTo = to;
    guidriver::SendMouseMove(from);
    guidriver::PumpUntilQuiet(200);
    ::SetTimer(nullptr, 0, 30, FinishDragWhenRunning);
    guidriver::SendMouseDown(from);
}

TEST_F(DragDrop, RealDragReordersWithinTheGroup)
{
    g_ticks = 0;
    UINT_PTR watchdog = ::SetTimer(nullptr, 0, 100, CancelStuckDrag);
    guidriver::BringToForeground(main.m_hWnd);
    guidriver::PumpUntilQuiet(300);
    StartDrag(list, RowCentre(3), RowCentre(1));
    // The flag is also 0 before the drag has begun, so the changed order is needed as well. The 4
    // s outlast the watchdog's 3 s, which leaves a cancelled drag time to end.
    guidriver::PumpUntil([&] { return list.m_dragging == 0 && Names(list) != "Ann Bob Cy Off Fut"; }, 4000);
    guidriver::PumpUntilQuiet(300);
    ::KillTimer(nullptr, watchdog);
    EXPECT_EQ(Names(list), "Cy Ann Bob Off Fut") << "Cy dragged above Ann";
    EXPECT_TRUE(main.got.empty()) << "a drop inside the program opens no floating window";
}

TEST_F(DragDrop, RealDragReleasedOverTheDesktopOpensAFloatingWindow)
{
    g_ticks = 0;
    UINT_PTR watchdog = ::SetTimer(nullptr, 0, 100, CancelStuckDrag);
    guidriver::BringToForeground(main.m_hWnd);
    guidriver::PumpUntilQuiet(300);
    // Out onto the desktop, released there: 1099 with the UIN and the point.
    POINT desktop = {900, 700};
    // Stepped once the drag runs, like the reorder: moves sent before the
    // drag loop starts are over before it looks at the mouse.
    StartDrag(list, RowCentre(5), desktop);
    // Waits for the message itself; the quiet pump after it gives a second one time to arrive and
    // spoil the count.
    guidriver::PumpUntil([&] { return !main.got.empty(); }, 4000);
    guidriver::PumpUntilQuiet(300);
    ::KillTimer(nullptr, watchdog);
    ASSERT_EQ(main.got.size(), 1u) << "posted once";
    EXPECT_EQ(main.got[0].first, BC_MSG_OPEN_FLOATING);
    EXPECT_EQ(main.got[0].second.first, 1004u);
    // The point is packed as two 16-bit halves. The cast to short keeps the sign, which a screen
    // left of or above the main one would need.
    EXPECT_EQ((short)LOWORD(main.got[0].second.second), desktop.x);
    EXPECT_EQ((short)HIWORD(main.got[0].second.second), desktop.y);
}

// What a dialog maker was asked to open.
struct COpened {
    int32_t kind = 0;
    std::vector<std::string> paths;
    std::string text;
};
std::vector<COpened> g_opened;

// Takes the place of a dialog maker and opens nothing, hence the null result. Text and paths are
// copied, so the record does not depend on the request after the return.
CWnd* RecordOpened(const BCOpenerRequest& request)
{
    COpened opened;
    opened.kind = request.kind;
    opened.text = request.text ? request.text : "";
    // A request without data, as for a URL, leaves the paths empty. The index 0xFFFFFFFF asks for
    // the number of files instead of a path.
    if (auto drop = HDROP(const_cast<void*>(request.data))) {
        UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char path[MAX_PATH] = "";
            ::DragQueryFileA(drop, i, path, sizeof path);
            opened.paths.emplace_back(path);
        }
    }
    g_opened.push_back(opened);
    return nullptr;
}

// The program's answer to files dropped on a user: the send-file dialog is
// made with every dropped path (a folder too), the send-URL dialog with a
// single shortcut's address; two shortcuts, or one that cannot be read,
// are files.
TEST_F(DragDrop, DroppedFilesOpenTheirDialogWithThem)
{
    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "kiv drop folder";
    const std::string shortcut = std::string(temp) + "kiv drop.url";
    // This file is never created, so the shortcut has the right extension but cannot be read.
    const std::string missing = std::string(temp) + "kiv no such.url";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    // The unnamed stream closes at the end of the statement, so the whole shortcut is on disk
    // before it is read.
    std::ofstream(shortcut) << "[InternetShortcut]\nURL=http://127.0.0.1/kiv\n";
    // The makers are global, so the earlier ones are kept here and put back after the cases.
    const BCWindowMaker files = GetWindowMaker(KIND_SEND_FILES), url = GetWindowMaker(KIND_SEND_URL);
    SetWindowMaker(KIND_SEND_FILES, RecordOpened);
    SetWindowMaker(KIND_SEND_URL, RecordOpened);
    // The added "x" makes the name end in ".urlx", so that path is an ordinary file and not a
    // shortcut.
    struct Case {
        const char* name;
        std::vector<std::string> dropped;
        int32_t kind;
        std::vector<std::string> paths;
        const char* text;
    } cases[] = {
        {"a folder and a file", {folder, shortcut + "x"}, KIND_SEND_FILES, {folder, shortcut + "x"}, ""},
        {"one shortcut", {shortcut}, KIND_SEND_URL, {}, "http://127.0.0.1/kiv"},
        {"two shortcuts", {shortcut, shortcut}, KIND_SEND_FILES, {shortcut, shortcut}, ""},
        {"a shortcut that cannot be read", {missing}, KIND_SEND_FILES, {missing}, ""},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so exactly one record means that one dialog was asked for and not
        // both.
        g_opened.clear();
        OpenDroppedFiles(&ann, c.dropped);
        ASSERT_EQ(g_opened.size(), 1u) << c.name;
        EXPECT_EQ(g_opened[0].kind, c.kind) << c.name;
        EXPECT_EQ(g_opened[0].paths, c.paths) << c.name;
        EXPECT_EQ(g_opened[0].text, c.text) << c.name;
    }
    SetWindowMaker(KIND_SEND_FILES, files);
    SetWindowMaker(KIND_SEND_URL, url);
    ::DeleteFileA(shortcut.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

} // namespace
