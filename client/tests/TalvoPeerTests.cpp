// Two whole Talvo programs in two Wine prefixes on one Hubrin, driven
// through their own windows: Ann (2001) sends Bo (2002) two files from the
// contact's "Send File" command and the picker of dialog 151; Bo takes them
// in his event viewer's file page, and refuses a second request from the
// page's menu, whose reason Ann reads; then Ann asks Bo to a chat, Bo accepts
// in the viewer's chat page, and each reads the other's line in his chat
// window. Last Bo drops a directory tree on Ann's row of his contact list
// by a real drag, and the tree arrives in Ann's folder as it was. Neither
// side is told the other's peer address: each has only what Hubrin
// reported. talvo_peer.py runs Ann's side (with Hubrin) in the second
// prefix and Bo's in the GUI prefix, where the mouse is real and the
// screenshots are kept.
#include "EventDialogIds.h"
#include "FileDrag.h"
#include "FileTrees.h"
#include "GuiDriver.h"
#include "RemoteWindows.h"
#include "SendDialogIds.h"
#include "TalvoSides.h"
#include "TalvoTestRig.h"
#include "TransferDialogIds.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <cstring>
#include <fstream>

namespace {

const char* const kFiles[] = {"alpha.bin", "empty.txt"};
const char* const kDescription = "The two files for Bo";
const char* const kSecondDescription = "And this one again";
// The page's second refusal, in the programs' code page.
const char* const kBusyReason = "Sorry, I\x92m busy right now, and cannot respond to your request.";
const char* const kReason = "A word about the files";
const char* const kAnnLine = "Hello Bo, Ann here";
const char* const kBoLine = "Hi Ann, Bo here";
const char* const kTreeDescription = "The whole folder for Ann";

// The dropped folder: a name with a space, a folder two deep, an empty
// one, an empty file and one of about a megabyte.
const char* const kTop = "Kiv tree";
FileTree DroppedTree()
{
    return {{"Kiv tree\\", ""},           {"Kiv tree\\notes.txt", "What the folder holds\r\n"},
            {"Kiv tree\\empty.dat", ""},  {"Kiv tree\\big.bin", Pattern(1000000)},
            {"Kiv tree\\hollow\\", ""},   {"Kiv tree\\one\\", ""},
            {"Kiv tree\\one\\two\\", ""}, {"Kiv tree\\one\\two\\deep file.txt", "Two folders down"}};
}
// Every entry of the list counts, the top folder too: four folders, four
// files, 1,000,039 bytes.
const char* const kTreeNames = "4 Direcotries ,4 Files";
const char* const kTreeSize = "976 Kb";
const char* const kTreeDone = "4 directories, 4 files";

// A receiver's settings: files saved into the folder without a question,
// the viewer opening at an incoming event, no tips.
void ReceiveInto(uint32_t uin, const std::string& folder)
{
    SetOwnerPref(uin, "Default File Dir", folder);
    SetOwnerPref(uin, "Save User File", "No");
    SetOwnerPref(uin, "FT Warning", "No");
    SetOwnerPref(uin, "All Options", 15);
    SetOwnerPref(uin, "Tip Startup", "No");
}

} // namespace

// Ann's side: Hubrin, and owner 2001 with contact 2002; her viewer opens
// at an incoming event too, for Bo's folder.
TEST(TalvoPeer, AnnSendsFilesAsksForAChatAndTakesAFolder)
{
    if (!InRole("AnnSendsFilesAsksForAChatAndTakesAFolder"))
        GTEST_SKIP() << "a role of talvo_peer.py";
    ClientRegistry registry;
    HubrinRun hubrin;
    ASSERT_NO_FATAL_FAILURE(AddAnnWithHubrin(hubrin));
    // Her settings for the tree Bo sends, as his are for the files.
    const std::string treeIn = PairPath("tree-in");
    ASSERT_TRUE(CreateDirectoryA(treeIn.c_str(), nullptr));
    ReceiveInto(RIG_OWNER, treeIn);
    const std::string out = PairPath("out");
    ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
    std::ofstream(out + "\\" + kFiles[0], std::ios::binary) << Pattern(300000);
    std::ofstream(out + "\\" + kFiles[1], std::ios::binary);
    Side ann;
    ASSERT_NO_FATAL_FAILURE(StartSide(ann, &hubrin));

    // The contact's "Send File": the dialog opens its picker at once; there
    // first the folder, then both names in it.
    ann.ContactCommand(CMD_SEND_FILE);
    HWND send = ann.WaitForWindow({IDC_SEND_FILE_NAMES, IDC_SEND_SEND});
    ASSERT_NE(send, nullptr) << "no send-file dialog; " << Shown(ann.Id());
    HWND picker = ann.WaitForPicker();
    ASSERT_NE(picker, nullptr) << "no file picker; " << Shown(ann.Id());
    ASSERT_TRUE(SetRemoteText(PickerName(picker), out));
    PostMessageA(picker, WM_COMMAND, IDOK, 0);
    // In the folder once its view lists the two files.
    ASSERT_TRUE(ann.Wait([&] {
        for (HWND view : DescendantsOfClass(picker, "syslistview32")) {
            DWORD_PTR items = 0;
            if (SendMessageTimeoutA(view, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &items) && items == 2)
                return true;
        }
        return false;
    })) << "the picker did not open the folder";
    ASSERT_TRUE(SetRemoteText(PickerName(picker), std::string("\"") + kFiles[0] + "\" \"" + kFiles[1] + "\""));
    PostMessageA(picker, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ann.Wait([&] { return !IsWindow(picker); }))
        << "the picker stayed at \"" << RemoteText(PickerName(picker)) << "\"; " << Shown(ann.Id());
    EXPECT_EQ(RemoteText(FindDescendant(send, IDC_SEND_FILE_NAMES)), "2 Files");
    EXPECT_EQ(RemoteText(FindDescendant(send, IDC_SEND_FILE_SIZE)), "292 Kb");
    ASSERT_TRUE(SetRemoteText(FindDescendant(send, IDC_SEND_TEXT), kDescription));
    ASSERT_TRUE(PostClick(FindDescendant(send, IDC_SEND_SEND)));

    // Bo's acceptance starts the transfer: its progress, then the
    // completion box.
    HWND done = nullptr;
    ASSERT_TRUE(ann.Wait([&] { return (done = FindTitled(ann.Id(), "File Transfer Complete")) != nullptr; }))
        << "the files were not sent; " << Shown(ann.Id());
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_TITLE)), "    File(s) Sent");
    PostMessageA(done, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ann.Wait([] { return HasMark("received"); })) << "Bo did not get the files";
    EXPECT_TRUE(ann.Wait([&] { return !IsWindow(send); })) << "the send-file dialog stayed after the transfer";

    // Again, one file by its whole path; Bo refuses from the page's menu
    // with its busy reason, which this side shows.
    ann.ContactCommand(CMD_SEND_FILE);
    send = ann.WaitForWindow({IDC_SEND_FILE_NAMES, IDC_SEND_SEND});
    ASSERT_NE(send, nullptr) << "no second send-file dialog; " << Shown(ann.Id());
    picker = ann.WaitForPicker();
    ASSERT_NE(picker, nullptr) << "no second file picker; " << Shown(ann.Id());
    ASSERT_TRUE(SetRemoteText(PickerName(picker), out + "\\" + kFiles[0]));
    PostMessageA(picker, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ann.Wait([&] { return !IsWindow(picker); })) << "the picker stayed; " << Shown(ann.Id());
    EXPECT_EQ(RemoteText(FindDescendant(send, IDC_SEND_FILE_NAMES)), kFiles[0]);
    ASSERT_TRUE(SetRemoteText(FindDescendant(send, IDC_SEND_TEXT), kSecondDescription));
    ASSERT_TRUE(PostClick(FindDescendant(send, IDC_SEND_SEND)));
    HWND box = nullptr;
    std::string refusal;
    ASSERT_TRUE(ann.Wait([&] { return !(refusal = MessageBoxText(ann.Id(), &box)).empty(); }))
        << "no refusal; " << Shown(ann.Id());
    EXPECT_EQ(RemoteText(box), "User refused your request");
    EXPECT_EQ(refusal, kBusyReason);
    EXPECT_EQ(FindTitled(ann.Id(), "File Transfer Complete"), nullptr);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ann.Wait([&] { return !IsWindow(box); }));
    PostMessageA(send, WM_CLOSE, 0, 0);

    // The contact's "Chat": the request with its reason, Bo's acceptance
    // opens the window here, joined to his.
    HWND chat = AskForChat(ann, kReason);
    ASSERT_NE(chat, nullptr);
    PostChars(ChatInput(chat), std::string(kAnnLine) + "\r");
    EXPECT_TRUE(ann.Wait([&] { return ChatShows(chat, kBoLine); })) << "Bo's line never came";
    PostMessageA(chat, WM_CLOSE, 0, 0);
    EXPECT_TRUE(ann.Wait([&] { return !IsWindow(chat); }));

    // Bo's dropped folder: the request in her viewer's file page with its
    // summaries, saved; the tree arrives whole, and nothing else.
    HWND viewer = ann.WaitForWindow({IDC_FILE_REFUSE, IDC_FILE_NAME});
    ASSERT_NE(viewer, nullptr) << "no file page for the folder; " << Shown(ann.Id());
    HWND save = FindDescendant(viewer, IDC_FILE_SAVE);
    ASSERT_TRUE(ann.Wait([&] { return IsWindowEnabled(save); }));
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_DESCRIPTION)), kTreeDescription);
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_NAME)), kTreeNames);
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_SIZE)), kTreeSize);
    ASSERT_TRUE(PostClick(save));
    ASSERT_TRUE(ann.Wait([&] { return (done = FindTitled(ann.Id(), "File Transfer Complete")) != nullptr; }))
        << "the folder did not arrive; " << Shown(ann.Id());
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_TITLE)), "File(s) Received");
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_SUMMARY)), kTreeDone);
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_FOLDER)), treeIn);
    PostMessageA(done, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ann.Wait([&] { return !IsWindow(done); }));
    EXPECT_EQ(TreeDifference(DroppedTree(), ReadTree(treeIn)), "");
    // Nothing else in the shared folder: the first request's files on both
    // sides, Bo's mark, the folder sent and the one received.
    FileTree shared = {{"received", ""}};
    for (std::string side : {"out\\", "in\\"}) {
        shared[side];
        shared[side + kFiles[0]] = Pattern(300000);
        shared[side + kFiles[1]];
    }
    for (std::string side : {"tree-out\\", "tree-in\\"}) {
        shared[side];
        for (const auto& [path, bytes] : DroppedTree())
            shared[side + path] = bytes;
    }
    EXPECT_EQ(TreeDifference(shared, ReadTree(PairPath("."))), "");
    LeaveMark("tree-received");

    EXPECT_TRUE(ann.Wait([] { return HasMark("bo-done"); })) << "Bo did not finish";
    EXPECT_EQ(ann.talvo.Close(), 0);
}

// Bo's side: owner 2002 with contact 2001 on Ann's Hubrin, the viewer
// opening at an incoming event (his setting), files kept in the shared
// folder; his main window shown for the drag.
TEST(TalvoPeer, BoTakesFilesAndTheChatThenDropsAFolder)
{
    if (!InRole("BoTakesFilesAndTheChatThenDropsAFolder"))
        GTEST_SKIP() << "a role of talvo_peer.py";
    ClientRegistry registry;
    ASSERT_NO_FATAL_FAILURE(AddBoOnAnnsHubrin(registry));
    const std::string in = PairPath("in");
    ASSERT_TRUE(CreateDirectoryA(in.c_str(), nullptr));
    ReceiveInto(RIG_OTHER, in);
    ASSERT_TRUE(WriteTree(PairPath("tree-out"), DroppedTree()));
    Side bo;
    ASSERT_NO_FATAL_FAILURE(StartSide(bo, nullptr));

    // The request in the viewer's file page, saved into the default folder.
    HWND viewer = bo.WaitForWindow({IDC_FILE_REFUSE, IDC_FILE_NAME});
    ASSERT_NE(viewer, nullptr) << "no file page; " << Shown(bo.Id());
    HWND save = FindDescendant(viewer, IDC_FILE_SAVE);
    ASSERT_TRUE(bo.Wait([&] { return IsWindowEnabled(save); }));
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_DESCRIPTION)), kDescription);
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_NAME)), "2 Files");
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_SIZE)), "292 Kb");
    guidriver::CaptureScreenshot(viewer, "talvo_peer_file_page");
    ASSERT_TRUE(PostClick(save));
    HWND done = nullptr;
    ASSERT_TRUE(bo.Wait([&] { return (done = FindTitled(bo.Id(), "File Transfer Complete")) != nullptr; }))
        << "the files did not arrive; " << Shown(bo.Id());
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_TITLE)), "File(s) Received");
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_SUMMARY)), "2 files");
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_FOLDER)), in);
    guidriver::CaptureScreenshot(done, "talvo_peer_file_done");
    PostMessageA(done, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(bo.Wait([&] { return !IsWindow(done); }));
    // Answered, with nothing else waiting, the viewer went.
    EXPECT_FALSE(IsWindow(viewer)) << "the viewer stayed after the answer";
    EXPECT_EQ(ReadBytes(in + "\\" + kFiles[0]), ReadBytes(PairPath("out") + "\\" + kFiles[0]));
    EXPECT_EQ(ReadBytes(in + "\\" + kFiles[0]).size(), 300000u);
    EXPECT_EQ(GetFileAttributesA((in + "\\" + kFiles[1]).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(ReadBytes(in + "\\" + kFiles[1]), "");
    LeaveMark("received");

    // The second request: refused from the page's menu, its second entry
    // (the busy reason); answered, the viewer goes again.
    viewer = bo.WaitForWindow({IDC_FILE_REFUSE, IDC_FILE_NAME});
    ASSERT_NE(viewer, nullptr) << "no second file page; " << Shown(bo.Id());
    HWND refuse = FindDescendant(viewer, IDC_FILE_REFUSE);
    ASSERT_TRUE(bo.Wait([&] { return IsWindowEnabled(refuse); }));
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_DESCRIPTION)), kSecondDescription);
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_NAME)), kFiles[0]);
    EXPECT_EQ(RemoteText(FindDescendant(viewer, IDC_FILE_SIZE)), "292 Kb");
    ASSERT_TRUE(PostClick(refuse));
    HWND menu = nullptr;
    ASSERT_TRUE(bo.Wait([&] {
        return (menu = FindProcessWindow(bo.Id(),
                                         [](HWND w) {
                                             char name[16] = "";
                                             GetClassNameA(w, name, sizeof name);
                                             return IsWindowVisible(w) && std::strcmp(name, "#32768") == 0;
                                         }))
               != nullptr;
    })) << "no refuse menu; "
        << Shown(bo.Id());
    guidriver::CaptureScreenshot(viewer, "talvo_peer_refuse_menu");
    for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN})
        PostMessageA(menu, WM_KEYDOWN, key, 0);
    EXPECT_TRUE(bo.Wait([&] { return !IsWindow(viewer); })) << "the viewer stayed after the refusal";

    // The chat request in the viewer's chat page; accepted, Bo hosts.
    HWND page = bo.WaitForWindow({IDC_CHAT_ACCEPT, IDC_CHAT_REFUSE});
    ASSERT_NE(page, nullptr) << "no chat page; " << Shown(bo.Id());
    HWND accept = FindDescendant(page, IDC_CHAT_ACCEPT);
    ASSERT_TRUE(bo.Wait([&] { return IsWindowEnabled(accept); }));
    EXPECT_EQ(RemoteText(FindDescendant(page, IDC_CHAT_TEXT)), kReason);
    guidriver::CaptureScreenshot(page, "talvo_peer_chat_page");
    ASSERT_TRUE(PostClick(accept));
    HWND chat = nullptr;
    ASSERT_TRUE(bo.Wait([&] { return (chat = FindChatWindow(bo.Id())) != nullptr; }))
        << "no chat window; " << Shown(bo.Id());
    ASSERT_TRUE(bo.Wait([&] { return RemoteText(chat).find("2001") != std::string::npos; }))
        << "Ann never joined: \"" << RemoteText(chat) << "\"";
    ASSERT_TRUE(bo.Wait([&] { return ChatShows(chat, kAnnLine); })) << "Ann's line never came";
    PostChars(ChatInput(chat), std::string(kBoLine) + "\r");
    guidriver::CaptureScreenshot(chat, "talvo_peer_chat");

    // Ann leaves: the last-user box, closed with its "OK".
    HWND box = nullptr;
    EXPECT_TRUE(bo.Wait([&] { return (box = FindTitled(bo.Id(), "Kiv Talkline")) != nullptr; }))
        << "no word of Ann's leaving; " << Shown(bo.Id());
    const std::vector<HWND> labels = DescendantsOfClass(box, "static");
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(RemoteText(labels[0]), "Last user has left the chat");
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(bo.Wait([&] { return !IsWindow(chat); })) << "the chat window stayed";

    // The folder dropped on Ann's row of his shown contact list (the row
    // below the "Online" heading) opens the send-file dialog for it.
    ShowWindow(bo.main, SW_SHOWNORMAL);
    guidriver::BringToForeground(bo.main);
    POINT row = {};
    ASSERT_TRUE(bo.Wait([&] {
        for (HWND list : DescendantsOfClass(GetDlgItem(bo.main, 107), "listbox"))
            if (IsWindowVisible(list) && ListRowCentre(list, 1, &row))
                return true;
        return false;
    })) << "no contact list shows; "
        << Shown(bo.Id());
    guidriver::CaptureScreenshot(bo.main, "talvo_peer_main_list");
    EXPECT_EQ(DragFilesTo({PairPath("tree-out") + "\\" + kTop}, row), DWORD(DROPEFFECT_COPY));
    HWND send = bo.WaitForWindow({IDC_SEND_FILE_NAMES, IDC_SEND_SEND});
    ASSERT_NE(send, nullptr) << "no send-file dialog for the folder; " << Shown(bo.Id());
    EXPECT_TRUE(bo.Wait([&] { return RemoteText(FindDescendant(send, IDC_SEND_FILE_NAMES)) == kTreeNames; }))
        << "names \"" << RemoteText(FindDescendant(send, IDC_SEND_FILE_NAMES)) << "\"; " << Shown(bo.Id());
    EXPECT_EQ(RemoteText(FindDescendant(send, IDC_SEND_FILE_SIZE)), kTreeSize);
    ASSERT_TRUE(SetRemoteText(FindDescendant(send, IDC_SEND_TEXT), kTreeDescription));
    guidriver::CaptureScreenshot(send, "talvo_peer_dropped_folder");
    ASSERT_TRUE(PostClick(FindDescendant(send, IDC_SEND_SEND)));
    ASSERT_TRUE(bo.Wait([&] { return (done = FindTitled(bo.Id(), "File Transfer Complete")) != nullptr; }))
        << "the folder was not sent; " << Shown(bo.Id());
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_TITLE)), "    File(s) Sent");
    EXPECT_EQ(RemoteText(FindDescendant(done, IDC_TD_SUMMARY)), kTreeDone);
    guidriver::CaptureScreenshot(done, "talvo_peer_folder_sent");
    PostMessageA(done, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(bo.Wait([] { return HasMark("tree-received"); })) << "Ann did not get the folder";
    EXPECT_EQ(bo.talvo.Close(), 0);
    LeaveMark("bo-done");
}
