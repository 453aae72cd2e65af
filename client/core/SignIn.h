// The sign-in: connecting through the session thread, starting the peer
// listener, sending the login and acting on the server's answer; status
// changes, going off line and reconnecting after a lost connection.
#pragma once
#include <windows.h>
#include <cstdint>

class BCProtocolPacket;
class CWnd;

// Connection.
void GoOnline(CWnd* window, int userInitiated, int setOnlineStatus);
void GoOffline(int full, int failPending);
bool IsLoggedIn();
bool IsConnecting();
void SetAwayStatus();
void SetDndStatus();
void SetInvisibleStatus();

// The sign-in road, as the main window receives it.
void OnConnectReply(CWnd* window, WPARAM code);
void StartPeerListener(CWnd* window);
void LoginOrCheckPassword();
// Server answers to the login (commands 90, 100, 880).
void OnLoginAccepted(BCProtocolPacket& packet);
void OnLoginWrongPassword(BCProtocolPacket& packet);
void OnLoginRefusedText(BCProtocolPacket& packet);
// A login that the session gave up: the next server is tried.
void OnLoginUnanswered();
// Messages 1081 and 1065 at the main window.
void OnLoginReply(WPARAM code, LPARAM argument);

void SendPostLoginRequests();
void HandleConnectionLost(int code);
void ResetConnectionState();
void ShowRegisterState();
void ShowConnectionError(int code, CWnd* parent);
// The text and caption of a connection error; false for a code without one.
bool GetConnectionErrorTexts(int code, const char** text, const char** caption);
void EnterSleepMode();
void RunMustChangePasswordDialog();

// Installs the sign-in's links for the dispatchers and periodic work.
void InstallSignInLinks();
