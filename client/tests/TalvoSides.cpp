// What the tests of whole Talvo programs share: a side's windows found
// and waited for, the owner's settings.
#include "TalvoSides.h"
#include "EventDialogIds.h"
#include "OwnerContacts.h"
#include "RemoteWindows.h"
#include "SendDialogIds.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The common file dialog's name box: a combo box, or an edit in the older
// template.
constexpr int PICKER_NAME_COMBO = 0x47C;
constexpr int PICKER_NAME_EDIT = 0x480;

} // namespace

// Binary mode keeps CR LF pairs and 0x1A bytes as they are on disk, so the result can be compared
// byte for byte. A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A xorshift generator with a fixed seed, so each call gives the same bytes and a shorter pattern
// is the beginning of a longer one. The seed must not be zero: the three shift steps would keep
// the state at zero and every byte would be 0.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

std::string NotSignedIn(TalvoRun& talvo)
{
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(talvo.process.hProcess, &code);
    if (code != STILL_ACTIVE)
        return "Talvo ended with " + std::to_string(code);
    HWND main = FindMainWindow(talvo.process.dwProcessId);
    return "status \"" + (main ? StatusText(main) : std::string("no main window")) + "\"";
}

// The callback collects titles as a side effect and returns false each time, so that the search
// goes through all the process's windows instead of stopping at the first.
std::string Shown(DWORD processId)
{
    std::string shown;
    FindProcessWindow(processId, [&](HWND window) {
        if (IsWindowVisible(window))
            shown += " \"" + RemoteText(window) + "\"";
        return false;
    });
    return "windows:" + shown + ", box \"" + MessageBoxText(processId, nullptr) + "\"";
}

HWND PickerName(HWND picker)
{
    HWND name = FindDescendant(picker, PICKER_NAME_COMBO);
    return name ? name : FindDescendant(picker, PICKER_NAME_EDIT);
}

HWND FindTitled(DWORD processId, const char* title)
{
    return FindProcessWindow(processId,
                             [title](HWND window) { return IsWindowVisible(window) && RemoteText(window) == title; });
}

HWND FindChatWindow(DWORD processId)
{
    return FindProcessWindow(processId, [](HWND window) {
        return IsWindowVisible(window) && !DescendantsOfClass(window, "richedit").empty();
    });
}

HWND ChatInput(HWND chat)
{
    for (HWND edit : DescendantsOfClass(chat, "richedit"))
        if (!(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY))
            return edit;
    return nullptr;
}

bool ChatShows(HWND chat, const char* line)
{
    for (HWND edit : DescendantsOfClass(chat, "richedit"))
        if ((GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) && RemoteText(edit).find(line) != std::string::npos)
            return true;
    return false;
}

std::string ChatBoxText(HWND box)
{
    const std::vector<HWND> labels = DescendantsOfClass(box, "static");
    return labels.empty() ? std::string() : RemoteText(labels[0]);
}

// Each poll overwrites found, so a wait that ends without a match leaves null for the caller to
// test. WaitForPicker and WaitForTitled work the same way.
HWND Side::WaitForWindow(std::initializer_list<int> ids)
{
    HWND found = nullptr;
    Wait([&] { return (found = FindProcessWindowWith(Id(), ids)) != nullptr; });
    return found;
}

HWND Side::WaitForPicker(const char* title)
{
    HWND picker = nullptr;
    Wait([&] {
        // The name box is part of the condition, so a window that has the title but not yet its
        // controls is not handed out.
        return (picker = FindProcessWindow(
                    Id(), [title](HWND w) { return IsWindowVisible(w) && RemoteText(w) == title && PickerName(w); }))
               != nullptr;
    });
    return picker;
}

HWND Side::WaitForTitled(const char* title)
{
    HWND found = nullptr;
    Wait([&] { return (found = FindTitled(Id(), title)) != nullptr; });
    return found;
}

bool Side::WaitForContact()
{
    // The heading counts as a row: 1 means nobody is on line, 2 means the contact is there.
    // OnlineListCount's -1 for an unreadable list just keeps the wait going.
    return Wait([&] { return OnlineListCount(main) >= 2; });
}

void Side::ContactCommand(int command)
{
    // Row 0 is the heading, so row 1 is the contact. The command is posted, not sent: a dialog it
    // opens could otherwise hold this call until it closed, and the caller has yet to find that
    // dialog.
    SelectContactRow(main, 1);
    PostMessageA(main, WM_COMMAND, command, 0);
}

void AddAnnWithHubrin(HubrinRun& hubrin)
{
    // Hubrin starts first because its port goes into the add-owner command. The password must be
    // the one HubrinRun::Start gave RIG_OWNER. A failed ASSERT returns from this helper only, so
    // the calling test has to check for fatal failures itself.
    std::string error;
    ASSERT_TRUE(hubrin.Start(&error)) << error;
    ASSERT_EQ(RunWithInput(AddOwner(RIG_OWNER, std::to_string(hubrin.port), " --contacts 1"), "secret1\n"), 0);
}

void AddBoOnAnnsHubrin(const ClientRegistry& registry)
{
    const char* port = std::getenv("KIV_PEER_PORT");
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(RunWithInput(AddOwner(RIG_OTHER, port, ""), "secret2\n"), 0);
    ASSERT_TRUE(StoreOwnerContact(registry.Data().Path(), RIG_OTHER, RIG_OWNER));
}

void StartSide(Side& side, const HubrinRun* hubrin)
{
    ASSERT_NE(side.main = StartTalvoSignedIn(side.talvo, SIDE_STEP_MS), nullptr) << NotSignedIn(side.talvo);
    if (hubrin) {
        // The port is printed before the wait below: the contact comes on line only after Bo's
        // side has the port and signs in, so the other order would run into the time limit. The
        // flush matters because piped output is buffered.
        std::printf("PORT %u\n", unsigned(hubrin->port));
        std::fflush(stdout);
    }
    ASSERT_TRUE(side.WaitForContact()) << "the contact never came on line; " << Shown(side.Id());
}

HWND AskForChat(Side& ann, const char* reason)
{
    ann.ContactCommand(CMD_CHAT);
    HWND ask = ann.WaitForWindow({IDC_SEND_JOIN, IDC_SEND_SEND});
    if (!ask || !SetRemoteText(FindDescendant(ask, IDC_SEND_TEXT), reason)
        || !PostClick(FindDescendant(ask, IDC_SEND_SEND))) {
        // ADD_FAILURE with a return is used since ASSERT macros work only in functions that return
        // void.
        ADD_FAILURE() << "no chat request dialog; " << Shown(ann.Id());
        return nullptr;
    }
    HWND chat = nullptr;
    if (!ann.Wait([&] { return (chat = FindChatWindow(ann.Id())) != nullptr; })) {
        ADD_FAILURE() << "no chat window; " << Shown(ann.Id());
        return nullptr;
    }
    // The window can open before Bo has joined, so the title is polled until it contains his
    // number. Bo's side must run AcceptChat in the meantime.
    if (!ann.Wait([&] { return RemoteText(chat).find(std::to_string(RIG_OTHER)) != std::string::npos; })) {
        ADD_FAILURE() << "Bo never joined: \"" << RemoteText(chat) << "\"";
        return nullptr;
    }
    return chat;
}

HWND AcceptChat(Side& bo, const char* reason)
{
    HWND page = bo.WaitForWindow({IDC_CHAT_ACCEPT, IDC_CHAT_REFUSE});
    if (!page) {
        ADD_FAILURE() << "no chat page; " << Shown(bo.Id());
        return nullptr;
    }
    HWND accept = FindDescendant(page, IDC_CHAT_ACCEPT);
    // The button may still be disabled when the page shows, so the click waits for it. A timeout
    // here or a wrong reason is recorded, but the acceptance is still tried.
    EXPECT_TRUE(bo.Wait([&] { return IsWindowEnabled(accept); }));
    EXPECT_EQ(RemoteText(FindDescendant(page, IDC_CHAT_TEXT)), reason);
    if (!PostClick(accept)) {
        ADD_FAILURE() << "the chat page's accept cannot be clicked";
        return nullptr;
    }
    HWND chat = nullptr;
    if (!bo.Wait([&] { return (chat = FindChatWindow(bo.Id())) != nullptr; }))
        ADD_FAILURE() << "no chat window; " << Shown(bo.Id());
    return chat;
}

// The text in extra is appended as it is and needs its own leading space, as in " --contacts 1".
// The password is not on the line; callers feed it through RunWithInput.
std::string AddOwner(uint32_t uin, const std::string& port, const char* extra)
{
    return SetupCommand() + " add-owner " + std::to_string(uin) + " 127.0.0.1 " + port + " --save-password" + extra;
}

// RegSetKeyValueA creates the key if it is absent. Call this after the ClientRegistry is
// constructed, whose constructor deletes the whole Talvo tree.
void SetOwnerPref(uint32_t uin, const char* name, DWORD type, const void* data, DWORD size)
{
    std::string key = "Software\\Orvelline\\Talvo\\Owners\\" + std::to_string(uin) + "\\Prefs";
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, type, data, size);
}

void SetOwnerPref(uint32_t uin, const char* name, const std::string& text)
{
    // A REG_SZ size includes the terminating null: "abc" is stored as 4 bytes.
    SetOwnerPref(uin, name, REG_SZ, text.c_str(), DWORD(text.size() + 1));
}

void SetOwnerPref(uint32_t uin, const char* name, DWORD value)
{
    SetOwnerPref(uin, name, REG_DWORD, &value, sizeof value);
}
