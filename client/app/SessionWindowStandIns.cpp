// Until the chat window is part of the program, a chat cannot start: the
// window is never made, so the core reports "not made" to the user and
// the peer gets its refusal.
#include "BCChatWindow.h"
#include "SessionWindows.h"

BCChatWindow::BCChatWindow(CWnd*, BCNetSettings*, const char*) { RegisterChatWindow(this); }
BCChatWindow::~BCChatWindow() { UnregisterChatWindow(this); }
int BCChatWindow::ConnectToHost(BCPeerAddress*) { return 0; }
void BCChatWindow::ShowStartDialog(int) {}
int BCChatWindow::StartListening() { return 0; }
const char* BCChatWindow::GetChatName() const { return ""; }
uint16_t BCChatWindow::GetListenPort() const { return 0; }
BCChatRoom* BCChatWindow::GetRoom()
{
    static BCChatRoom empty(nullptr, nullptr);
    return &empty;
}
