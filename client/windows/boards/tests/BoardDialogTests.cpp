// The message board and broadcast dialogs on the X display, against the
// core's real request wrappers: what each asks the session, how a reply
// fills the board, publishing the owner's board, the broadcast's checks
// and its failure choice; screenshots of both templates.
#include "BCBroadcastDialog.h"
#include "BCClock.h"
#include "BCContact.h"
#include "BCNotesDialog.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "BoardDialogIds.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "NetworkThreads.h"
#include "PendingRequests.h"
#include "RequestRig.h"
#include "SessionCodes.h"
#include "SharedGdiResources.h"
#include "TestApp.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace guidriver;

namespace {

// Drives the message board and broadcast dialogs through window messages and checks both sides of
// each exchange: the request handed to the session and what the controls show after the answer. A
// test opens a dialog through Open, acts on its controls, collects the requests with Sent(), then
// posts a reply code to the window and pumps so that it is handled. Sent() is counted afresh at
// each call, so a test has to collect one step's requests before it starts the next.
class BoardDialogs : public RequestRigTest {
protected:
    template <typename Dialog>
    HWND Open(Dialog* dialog, UINT templateId)
    {
        EXPECT_TRUE(dialog->CreateModeless(templateId));
        dialog->ShowWindow(SW_SHOWNORMAL);
        // The window is tracked before the first Pump, while its handle is certainly still valid.
        Track(dialog->GetSafeHwnd());
        Pump();
        return dialog->GetSafeHwnd();
    }
};

// A board reply: text, last update, last login and, when wanted, an address.
BCProtocolPacket* BoardReply(const char* text, int32_t updated, int32_t login, bool withAddress, uint32_t address)
{
    // The packet is handed over through the LPARAM of a posted message, and the tests do not
    // delete it after that.
    auto* reply = new BCProtocolPacket(1460, 0);
    reply->WriteString(text);
    reply->WriteLong(updated);
    reply->WriteLong(login);
    // The address is an optional tail: without it the reply ends after the two times, and the
    // board has to cope with both lengths.
    if (withAddress)
        reply->WriteLong(int32_t(address));
    return reply;
}

} // namespace

// Each row opens a board for a new contact, checks the placeholders while the request is out, then
// posts a reply and compares the fields. The contact's state matters as much as the reply: state 1
// must show N\A for login and address although its reply carries both.
TEST_F(BoardDialogs, AContactsBoardIsFetchedAndShown)
{
    struct Case {
        const char* name;
        int32_t state;
        const char* text;
        bool withAddress, shortReply;
        const char* board;
        const char* login;
        const char* address;
    };
    const Case cases[] = {
        {"on line, no address read", 0, "gone fishing", false, false, "gone fishing", nullptr, "N\\A"},
        {"off line, address read", 2, "back at 3", true, false, "back at 3", nullptr, "127.0.0.1"},
        {"not in list", 1, "hi", true, false, "hi", "N\\A", "N\\A"},
        {"a short reply", 2, "x", false, true, "N\\A", "N\\A", "N\\A"},
    };
    for (const Case& c : cases) {
        // The row's index makes the number unique: the third row gets 2000 + 2 = 2002. The
        // contacts stay in g_contacts from row to row, so equal numbers would clash.
        auto* user = new BCContact(c.state, 2000 + uint32_t(&c - cases), "Ann", "", "", "", AUTH_AUTHORIZE);
        user->UpdateDisplayName();
        g_contacts.Add(user);
        HWND h = Open(new BCNotesDialog(user, nullptr), IDD_NOTES);
        EXPECT_EQ(GetText(h), "Ann's Message Board") << c.name;
        EXPECT_EQ(TextOf(h, IDC_NOTES_TEXT), "N\\A") << c.name;
        // OK stays disabled while the request is out and is enabled again by the reply, even by
        // one that is too short.
        EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDOK))) << c.name;
        EXPECT_TRUE(::GetWindowLongA(::GetDlgItem(h, IDC_NOTES_TEXT), GWL_STYLE) & ES_READONLY) << c.name;
        auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0]->m_command, 1450) << c.name;
        // The address is written low byte first: 0x0100007F gives 7F 00 00 01, which the board
        // must show as 127.0.0.1.
        BCProtocolPacket* reply = BoardReply(c.text, 999000000, 999500000, c.withAddress, 0x0100007F);
        // This reply stops after the text, with no times. The board must then show N\A everywhere,
        // even for the text that could be read.
        if (c.shortReply) {
            delete reply;
            reply = new BCProtocolPacket(1460, 0);
            reply->WriteString("x");
        }
        ::PostMessageA(h, BC_MSG_NOTES_REPLY, 114, LPARAM(reply));
        // The reply was only posted, so nothing has reached the fields until the queue is pumped.
        Pump();
        EXPECT_EQ(TextOf(h, IDC_NOTES_TEXT), c.board) << c.name;
        // A null login in the row means that some date must appear, without fixing its exact
        // wording.
        if (c.login)
            EXPECT_EQ(TextOf(h, IDC_NOTES_LAST_LOGIN), c.login) << c.name;
        else
            EXPECT_NE(TextOf(h, IDC_NOTES_LAST_LOGIN), "N\\A") << c.name;
        EXPECT_EQ(TextOf(h, IDC_NOTES_ADDRESS), c.address) << c.name;
        EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDOK))) << c.name;
        if (c.state == 0)
            CaptureScreenshot(h, "boards_1604");
        ::DestroyWindow(h);
        Pump();
    }
}

// The owner's board goes the other way: nothing is fetched, the text is editable, and OK first
// publishes and then, once the server has answered, closes.
TEST_F(BoardDialogs, TheOwnerPublishesHisBoard)
{
    HWND h = Open(new BCNotesDialog(g_owner, nullptr), IDD_NOTES);
    EXPECT_EQ(TextOf(h, IDC_NOTES_TEXT), "");
    EXPECT_FALSE(::GetWindowLongA(::GetDlgItem(h, IDC_NOTES_TEXT), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(Sent().empty()) << "the owner's board is not fetched";

    // A separator byte is refused; a text passes with its leading blanks cut.
    Type(::GetDlgItem(h, IDC_NOTES_TEXT), "bad\xFE");
    Press(h, IDOK);
    // The refusal is one message box, and the dialog stays open with nothing sent, so the owner
    // can correct the text.
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_TRUE(Sent().empty());
    Type(::GetDlgItem(h, IDC_NOTES_TEXT), "  in the lab today");
    Press(h, IDOK);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_command, 1430);
    // The packet is rewound so that its text can be read back from the start.
    sent[0]->Seek(0);
    char* text = sent[0]->ReadNewString();
    EXPECT_STREQ(text, "in the lab today");
    // ReadNewString allocates the string, and the caller frees it with delete[].
    delete[] text;
    // OK is disabled until the answer comes, so the same text can't be published twice by a second
    // press.
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDOK)));

    ::PostMessageA(h, BC_MSG_NOTES_UPDATED, 114, 0);
    Pump();
    // Code 114 is the success answer: the button changes its label, and the owner's record must
    // hold the text as it was sent, without the leading blanks.
    EXPECT_EQ(TextOf(h, IDOK), "Done");
    EXPECT_STREQ(g_owner->m_boardText, "in the lab today");
    EXPECT_TRUE(::IsWindow(h)) << "open with Done";
    Press(h, IDOK);
    Pump();
    EXPECT_FALSE(::IsWindow(h)) << "Done closes";
}

// The first part runs one new dialog per row, with either a request or one message box as the
// result. The second part checks the way back: a failure that is retried, then a success.
TEST_F(BoardDialogs, BroadcastChecksRequestAndFailure)
{
    // With a department in the owner's preferences the list is not empty, so the "none chosen" row
    // fails for lack of a selection and not for lack of entries.
    auto* department = new kivclient::BCDepartment;
    department->code = 7;
    // Five letters and the terminator make 6 bytes.
    department->name = new char[6];
    strcpy(department->name, "Sales");
    g_owner->m_preferences.m_departmentInfo.m_departments.Add(department);

    struct Case {
        const char* name;
        bool online, toDepartment, withLink;
        const char* subject;
        const char* link;
        const char* box; // null: sent
        uint16_t command;
        int32_t department;
    };
    const Case cases[] = {
        {"everyone, off line too", false, false, false, "News", "", nullptr, 0, 0},
        {"on line only", true, false, false, "News", "", nullptr, 0, 0},
        {"a department, none chosen", false, true, false, "News", "", "No department was selected", 0, 0},
        {"a separator in the subject", false, false, false, "a\xFE", "",
         "The field 'Message Subject' can't contain "
         "escape chars",
         0, 0},
        {"a script link", false, false, true, "News", "javascript:alert(1)",
         "The URL button link must be a web or FTP address", 0, 0},
        {"a web link", false, false, true, "News", "http://127.0.0.1/", nullptr, 0, 0},
    };
    // Only the difference between the two commands is checked, so the test does not depend on
    // their values.
    uint16_t everyone = 0, online = 0;
    for (const Case& c : cases) {
        // The boxes add up over the rows, and the checks below expect exactly one or none.
        App().boxes.clear();
        HWND h = Open(new BCBroadcastDialog(nullptr), IDD_BROADCAST);
        EXPECT_EQ(GetText(h), "BroadCast Message");
        ::SetWindowTextA(::GetDlgItem(h, IDC_BROADCAST_SUBJECT), c.subject);
        ::SetWindowTextA(::GetDlgItem(h, IDC_BROADCAST_MESSAGE), "Hello all");
        if (c.online) {
            ::CheckRadioButton(h, IDC_BROADCAST_ANY_USERS, IDC_BROADCAST_ONLINE_ONLY, IDC_BROADCAST_ONLINE_ONLY);
        }
        if (c.toDepartment) {
            ::CheckRadioButton(h, IDC_BROADCAST_ALL, IDC_BROADCAST_DEPARTMENT, IDC_BROADCAST_DEPARTMENT);
            // Setting a radio button's mark sends the dialog no click, so the press is what makes
            // it enable the department list.
            Press(h, IDC_BROADCAST_DEPARTMENT);
            EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_BROADCAST_DEPARTMENTS))) << c.name;
        }
        if (c.withLink) {
            ::CheckDlgButton(h, IDC_BROADCAST_WITH_LINK, BST_CHECKED);
            // As with the department, the press lets the dialog react to the check mark before the
            // link fields are filled.
            Press(h, IDC_BROADCAST_WITH_LINK);
            ::SetWindowTextA(::GetDlgItem(h, IDC_BROADCAST_LINK), c.link);
            ::SetWindowTextA(::GetDlgItem(h, IDC_BROADCAST_BUTTON_TEXT), "Open");
        }
        Press(h, IDC_BROADCAST_SEND);
        auto sent = Sent();
        // A refused row must show its box and send nothing; a row without a box must send exactly
        // one request.
        if (c.box) {
            ASSERT_EQ(App().boxes.size(), 1u) << c.name;
            EXPECT_EQ(App().boxes[0].text, c.box) << c.name;
            EXPECT_TRUE(sent.empty()) << c.name;
        } else {
            EXPECT_TRUE(App().boxes.empty()) << c.name;
            ASSERT_EQ(sent.size(), 1u) << c.name;
            (c.online ? online : everyone) = sent[0]->m_command;
            sent[0]->Seek(0);
            // The request begins with the number 0 when no department is chosen, for the on-line
            // kind as well.
            EXPECT_EQ(sent[0]->ReadInt(), 0) << c.name << ": all users";
            EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_BROADCAST_SEND))) << c.name;
        }
        if (&c == cases)
            CaptureScreenshot(h, "boards_1613");
        ::DestroyWindow(h);
        Pump();
    }
    EXPECT_NE(everyone, online) << "the two kinds are two requests";

    // A failure offers Retry, which sends again; success closes.
    HWND h = Open(new BCBroadcastDialog(nullptr), IDD_BROADCAST);
    ::SetWindowTextA(::GetDlgItem(h, IDC_BROADCAST_MESSAGE), "Hello");
    Press(h, IDC_BROADCAST_SEND);
    ASSERT_EQ(Sent().size(), 1u);
    std::string caption, text;
    int tries = 0;
    // The failure choice waits for an answer while Pump is still running, so it has to be pressed
    // from a queued step. The step queues itself again until the window is found and gives up at
    // the 500th look; the caption then stays empty and the checks below fail.
    std::function<void()> step = [&] {
        HWND choice = FindTopWindow("#32770", "Can't Send Broadcast");
        if (!choice) {
            if (++tries < 500)
                RunLater(step);
            return;
        }
        caption = GetText(choice);
        text = TextOf(choice, 1025);
        // Button 1024 is Retry: pressing it must produce one more request.
        Press(choice, 1024);
    };
    // Queued before the pump starts, because the test can't act again until the choice has been
    // answered.
    RunLater(step);
    ::PostMessageA(h, B_WM_TRANSFER_COMMAND, 113, 0);
    Pump();
    EXPECT_EQ(caption, "Can't Send Broadcast");
    EXPECT_EQ(text, "User has gone offline\n");
    // The first request was collected above, so the one counted here comes from Retry alone.
    EXPECT_EQ(Sent().size(), 1u) << "Retry sent again";
    ::PostMessageA(h, B_WM_TRANSFER_COMMAND, 114, 0);
    Pump();
    EXPECT_FALSE(::IsWindow(h));
}
