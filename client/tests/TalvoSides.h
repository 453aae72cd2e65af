// What the tests of whole Talvo programs driven through their windows
// share: one side's running Talvo, its windows found and waited for, the
// owner's settings written before it starts.
#pragma once
#include "TalvoTestRig.h"
#include <windows.h>
#include <cstdint>
#include <initializer_list>
#include <string>

// How long one step of a side may take: a Talvo beside other programs is
// slow to draw and sign in.
constexpr DWORD SIDE_STEP_MS = 90000;

// The contact's commands, as his menu sends them to the main window.
constexpr int CMD_SEND_FILE = 61208;
constexpr int CMD_CHAT = 61214;

std::string ReadBytes(const std::string& path);
// Bytes no two offsets of which repeat within a file's length.
std::string Pattern(size_t size);
// Why a start gave no signed-in Talvo: its end, or what it shows.
std::string NotSignedIn(TalvoRun& talvo);
// What the process shows, for a failure's message: every visible window's
// title.
std::string Shown(DWORD processId);
// The common file dialog's name box, whichever template it has.
HWND PickerName(HWND picker);
// A visible top-level window of the process with that title.
HWND FindTitled(DWORD processId, const char* title);
// The chat window: the one with a rich edit.
HWND FindChatWindow(DWORD processId);
// The chat window's rich edits: the input is the one that takes typing.
HWND ChatInput(HWND chat);
// A read-only rich edit of the chat window shows the line.
bool ChatShows(HWND chat, const char* line);
// The text of a chat message box or of the last-user dialog: their one
// static.
std::string ChatBoxText(HWND box);

struct Side {
    TalvoRun talvo;
    HWND main = nullptr;
    DWORD Id() const { return talvo.process.dwProcessId; }
    template <class Check>
    bool Wait(Check check, DWORD limit = SIDE_STEP_MS)
    {
        return WaitFor(talvo.process.hProcess, check, limit);
    }
    // The window of the process that has every id, once it shows.
    HWND WaitForWindow(std::initializer_list<int> ids);
    // The file picker a send-file dialog (or a save command) opens.
    HWND WaitForPicker(const char* title = "Open");
    // A visible top-level window of the process with that title, once it
    // shows.
    HWND WaitForTitled(const char* title);
    // The contact (the one row below the "Online" heading) is on line.
    bool WaitForContact();
    // The contact's command, as his menu gives it.
    void ContactCommand(int command);
};

// Ann's side of a pair: Hubrin started and owner 2001 added with his one
// contact (2002). Failures are fatal to the test.
void AddAnnWithHubrin(HubrinRun& hubrin);
// Bo's side: owner 2002 with contact 2001 on Ann's Hubrin (KIV_PEER_PORT).
void AddBoOnAnnsHubrin(const ClientRegistry& registry);
// The side's Talvo signed in and its contact on line; with Hubrin (Ann's
// side) its port printed for Bo's side first.
void StartSide(Side& side, const HubrinRun* hubrin);
// Ann's "Chat" to her contact with the reason: her chat window once Bo has
// joined it (its title names him), or null.
HWND AskForChat(Side& ann, const char* reason);
// Bo's acceptance in his viewer's chat page, which shows the reason: his
// chat window, or null.
HWND AcceptChat(Side& bo, const char* reason);

// talvosetup's add-owner on a server of 127.0.0.1, the password saved.
std::string AddOwner(uint32_t uin, const std::string& port, const char* extra);
// One of the owner's own settings, as his preferences keep it.
void SetOwnerPref(uint32_t uin, const char* name, DWORD type, const void* data, DWORD size);
void SetOwnerPref(uint32_t uin, const char* name, const std::string& text);
void SetOwnerPref(uint32_t uin, const char* name, DWORD value);
