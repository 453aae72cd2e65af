// The user-interface thread's handle on the session thread: starting and
// stopping it, the sign-in state that decides whether a request may go to
// the server, and one builder for every request the client sends.
#pragma once
#include "BCProtocolPacket.h"
#include <windows.h>
#include <cstdint>
#include <vector>

class BCSessionThread;
class BCContact;
class BCOwner;
struct BCSearchCriterion;

// The owner's values that the sign-in sends.
struct BCLoginDetails {
    uint32_t uin = 0;
    const char* password = "";
    int32_t listeningPort = 0;
    uint16_t platform = 2;
    uint32_t realIp = 0;
    uint8_t connectionType = 4;
    uint32_t status = 0;
    uint32_t publishedAddress = 0; // the proxy's with connection type 2
    uint32_t clientVersion = uint32_t(122) << 16;
};

// One contact as the list request reads it.
struct BCListedContact {
    uint32_t uin;
    int listState; // 0 and 2 are listed
};

class BCSessionProxy {
public:
    BCSessionProxy() = default;
    ~BCSessionProxy();
    BCSessionProxy(const BCSessionProxy&) = delete;
    BCSessionProxy& operator=(const BCSessionProxy&) = delete;

    int Start(HWND commandWindow);
    void Stop();
    void Disconnect(int discard);
    bool IsConnected(uint16_t sequence) const { return sequence == m_connectSequence && m_connected; }
    bool IsConnectInProgress(uint16_t sequence) const
    {
        return sequence == m_connectSequence && (m_connectPending || m_state == 0);
    }
    // Stamps the request and posts it to the session, or back to the
    // command window as not connected; answers its request sequence.
    uint16_t PostRequest(WPARAM code, BCProtocolPacket* packet);

    // The UIN every request is stamped with (the current owner's).
    void SetOwnerUin(uint32_t uin) { m_ownerUin = uin; }
    void SetConnected(int connected) { m_connected = connected; }
    // The connect order was answered (or given up).
    void SetConnectPending(int pending) { m_connectPending = pending; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetState() const { return m_state; }
    HWND GetSessionWindow() const { return m_sessionWindow; }
    uint16_t GetRequestSequence() const { return m_requestSequence; }

    uint16_t Connect(const char* serverHost, int32_t serverPort, uint8_t connectionType, int32_t firewallTimeout,
                     int32_t proxyPort, const char* proxyHost, uint8_t socksVersion, uint8_t socksAuth,
                     const char* socksUser, const char* socksPassword);
    uint16_t SendLogin(const BCLoginDetails& login);
    uint16_t SendCheckPassword(uint32_t uin, const char* password);
    int SendContactList(const std::vector<BCListedContact>& contacts);
    uint16_t SendAckOfflineMessages(int32_t date);
    uint16_t SendGetOfflineMessages();
    uint16_t SendMessageThroughServer(uint32_t uin, uint16_t eventType, const char* text);
    uint16_t SendNoticeThroughServer(uint32_t uin, uint16_t eventType, const char* text);
    uint16_t SendFetchUser(uint32_t uin);
    uint16_t SendChangePassword(const char* password);
    uint16_t SendGetServerList(int32_t version);
    uint16_t SendGetExternals(int32_t version);
    uint16_t SendGetTip(int32_t number);
    uint16_t SendStatus(uint32_t status);
    uint16_t SendConnectionTest();
    uint16_t SendGetSystemMessages(int32_t version);
    uint16_t SendDeleteUser(uint32_t uin, const char* password);
    uint16_t SendUpdateMainInfo(const char* nickname, const char* firstName, const char* lastName, const char* email);
    uint16_t SendSetAuthorization(uint8_t mode);
    uint16_t SendVisibility(uint8_t value);
    uint16_t SendAddToServerList(uint32_t uin);
    uint16_t SendRelayReply(BCProtocolPacket& record);
    uint16_t SendRelayRequest(int32_t first, int32_t second, int32_t third);
    uint16_t SendSetRandomGroup(int32_t group);
    uint16_t SendFindRandomUser(int32_t group);
    uint16_t SendUpdateHomePage(const char* text);
    uint16_t SendUpdateNotes(const char* text);
    uint16_t SendGetNotes(uint32_t uin);
    uint16_t SendUpdateWorkPage(const char* text);
    uint16_t SendRegistrationQuery();
    uint16_t SendGetDepartments(int32_t version);
    uint16_t SendGetUserInfo(uint32_t uin);
    uint16_t SendGetServerMessages(int32_t time, int32_t department);
    uint16_t SendBroadcast(int kind, int32_t department, const char* subject, const char* text, const char* link,
                           const char* caption);

    // Builders that read an owner or a user record.
    uint16_t SendStatistics(const BCOwner& owner);
    uint16_t SendUpdateWorkInfo(const BCContact& details);
    uint16_t SendUpdateHomeInfo(const BCContact& details);
    uint16_t SendSearch(const std::vector<const BCSearchCriterion*>& criteria);
    // Reaches the session before any sign-in; the body usually goes in parts.
    uint16_t SendRegistration(const BCOwner& owner, const char* reason);

private:
    uint16_t Post(BCProtocolPacket* packet) { return PostRequest(107, packet); }
    // Posts with the state raised to 1 for this request, then sets it.
    uint16_t PostBeforeLogin(WPARAM code, BCProtocolPacket* packet, int32_t stateAfter);
    uint16_t PostUin(uint16_t command, uint32_t uin);
    uint16_t PostText(uint16_t command, const char* text);

    HWND m_commandWindow = nullptr;
    HWND m_sessionWindow = nullptr;
    BCSessionThread* m_thread = nullptr;
    int32_t m_connected = 0;
    int32_t m_connectPending = 0;
    int32_t m_state = -1;
    uint16_t m_requestSequence = 1;
    uint16_t m_connectSequence = 0;
    uint32_t m_ownerUin = 0;
};
