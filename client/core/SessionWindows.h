// The process-wide lists of open session windows (chat windows and
// file-transfer dialogs) and the core's operations on them: opening chats
// and transfers, the chat menu, and closing them all when the owner goes.
#pragma once
#include "BCPtrArray.h"
#include "ClientMessages.h"
#include <windows.h>
#include <cstdint>

class CWnd;
class BCChatWindow;
class BCFileList;
class BCFileTransferDialog;
class BCNetSettings;
class BCPeerAddress;

constexpr UINT CHAT_MENU_RESOURCE = 132;
// 1057 as the file-transfer dialogs take it: close yourself.
constexpr UINT BC_MSG_CLOSE_FILE_SESSION = BC_MSG_PAGE_CHECK;

extern BCPtrArray g_chatWindows;  // BCChatWindow
extern BCPtrArray g_fileSessions; // BCFileTransferDialog

// Called by the chat window as it is made and destroyed.
void RegisterChatWindow(BCChatWindow* window);
void UnregisterChatWindow(BCChatWindow* window);
// Called by a file-transfer dialog as it closes.
void ForgetFileSession(BCFileTransferDialog* dialog);

// The owner as a chat or a transfer announces him, with the proxy's
// address; false while no owner is loaded.
bool FillOwnerSessionSettings(BCNetSettings& settings);

// The window, or null with the result -1 (not made) or -2 (no port).
// The window deletes itself when it is destroyed.
BCChatWindow* CreateChatWindow(CWnd* owner, BCNetSettings* session, int* result);
BCChatWindow* HostChat(CWnd* owner, BCNetSettings* session, int startFlag, int* result);
// The chosen port, -1 or -2; the peer data is freed when no window was made.
int JoinChat(CWnd* owner, BCNetSettings* session, BCPeerAddress* peer, int peerPort, int* result);
int CountChatsWithoutUser(uint32_t uin);
// Ports (host order, as intptr_t) go to the list in menu order.
int AddChatsToMenu(HMENU menu, UINT firstId, uint32_t uin, BCPtrArray& ports);
const char* FindChatNameByPort(uint16_t port);
void CloseAllChats();

int OpenFileSendDialog(CWnd* owner, BCNetSettings* session, BCPeerAddress* peer, int peerPort, BCFileList* files,
                       const char* text);
int OpenFileReceiveDialog(CWnd* owner, BCNetSettings* session, const char* folder, int minimised, const char* text,
                          void* data);
void CloseAllFileSessions();
