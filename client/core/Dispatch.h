// The core's dispatchers of what the session and sockets threads report to
// the command window: server packets become state changes, incoming
// events and replies to the windows that wait for a request. Every packet
// handed in is deleted here unless a rule passes it on.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class BCProtocolPacket;
class CWnd;

// The reply codes waiting windows receive in wParam.
constexpr WPARAM REPLY_SUCCESS = 114;
constexpr WPARAM REPLY_FAILED = 112;
constexpr WPARAM REPLY_REFUSED_TEXT = 113;
constexpr WPARAM REPLY_MORE = 132;
constexpr WPARAM REPLY_BUSY = 125;
constexpr WPARAM REPLY_NOT_ACKED = 110;
constexpr WPARAM REPLY_NO_SESSION = 126;
constexpr WPARAM REPLY_TEST_FAILED = 102;
constexpr WPARAM REPLY_DIRECT_FAILED = 122;
constexpr WPARAM REPLY_PEER_CANNOT = 142;

// Message of the window waiting on a request of this command; 0 for none.
UINT ReplyCodeToMessage(uint16_t requestCode);

// Message 1103 (session thread): code and packet, address or sequence.
void DispatchSessionEvent(WPARAM code, LPARAM lParam);
// Message 1100 (sockets thread).
void DispatchSocketsEvent(WPARAM code, LPARAM lParam);
// Message 1028 (sockets thread, chat and file-transfer windows): type 4
// registers a session window from a record that stays its sender's, 3
// forgets the one whose key is lParam, the others are relay packets.
void OnSocketsEvent(WPARAM type, LPARAM lParam);
// Message 1101 (the POP3 check's result).
void OnMailResult(BCProtocolPacket* packet);

// Handlers of server commands.
void OnPasswordAccepted(BCProtocolPacket& packet);
void OnPasswordRefused(BCProtocolPacket& packet);
void OnRegistrationReply70(BCProtocolPacket& packet);
void OnRegistrationReply80(BCProtocolPacket& packet);
void OnUserStatusChange(BCProtocolPacket& packet);
void ReportUserOnline(uint32_t uin, uint32_t ip, uint32_t port, uint32_t realIp, uint8_t connectionType, uint32_t flags,
                      uint16_t version, uint16_t secondValue);
void OnUserOffline(BCProtocolPacket& packet);
void SetContactOffline(BCContact* contact);
void OnUserFlagsChange(BCProtocolPacket& packet);
void OnUserFound(BCProtocolPacket& packet);
void OnServerListUpdate(BCProtocolPacket& packet);
// With a packet (220) it is kept in time order; without one, deliver posts
// every kept packet back as 2040 and confirms the last one's time, and no
// deliver deletes them.
void CollectOfflineMessages(BCProtocolPacket* packet, bool deliver);
void OnContactListDone();
void OnAuthorizationRefused(uint32_t uin);
void OnSystemMessage(BCProtocolPacket& packet);
void OnServerNotice330(BCProtocolPacket& packet);
void OnServerRedirect(BCProtocolPacket& packet);
void OnServerRelayRequest(BCProtocolPacket& packet);
void OnServerRelayReply(BCProtocolPacket& packet);
// A request 350 that failed: its relay goes back to the session window.
void OnRelayFailed(BCProtocolPacket& packet);

// The stored messages collected so far (220s before their 230).
int CountCollectedOfflineMessages();

// The record of an open chat or file-transfer window (1028 types 4 and 3).
struct BCSessionWindowRecord {
    uint32_t key;
    HWND window;
};
// Posts to the session window whose key matches; false when there is none.
bool PostToSessionWindow(uint32_t key, UINT message, WPARAM wParam, LPARAM lParam);
void PostToAllSessionWindows(UINT message, WPARAM wParam, LPARAM lParam);
void ClearSessionWindowRecords();

class BCCoreHandlers;
// The handlers the command window calls, and putting them in force.
BCCoreHandlers& ClientCoreHandlers();
void InstallClientCoreHandlers();
