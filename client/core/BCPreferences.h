// One owner's settings: the values kept under the owner's "Prefs" key, the
// server list, the departments, the usage statistics and the few values
// that travel in the owner record instead of the registry. The connection
// settings and the tips store are shared by every owner of the process.
#pragma once
#include "BCPtrArray.h"
#include "Departments.h"
#include "ServerList.h"
#include "ZCStream.h"
#include <windows.h>
#include <cstdint>
#include <ctime>

class ZCMemoryStream;

constexpr int CONNECTION_DIALUP = 10;   // "Dynamic"
constexpr int CONNECTION_PERMANENT = 9; // "Permanent"
constexpr int STATS_KINDS = 21;
constexpr int STATS_BLOCK_SIZE = 68;

enum BCStatCounter { STAT_OPENED = 0, STAT_SUCCEEDED = 1, STAT_RECEIVED = 2, STAT_SECONDS = 3 };

enum BCWarning {
    WARN_SEND_LATER_OFF,
    WARN_SEND_LATER_ON,
    WARN_SEND_MULTIPLE,
    WARN_LAST_STATUS,
    WARN_MORE_EVENTS,
    WARN_SLEEP,
    WARN_AUTO_SLEEP,
    WARN_RUN_TWICE,
    WARN_LEFT_BUTTON,
    WARN_QUIT,
    WARN_INVISIBLE,
    WARN_AWAY,
    WARN_DND,
    WARN_FILE_TRANSFER,
    WARNING_COUNT
};

// The connection settings of the process, kept when another owner has no
// value of its own.
struct BCConnectionSettings {
    int32_t connectionType = CONNECTION_DIALUP;
    int32_t firewall = 0;
    int32_t socks = 0;
    int32_t socksPort = 1080;
    uint8_t socksVersion = 4;
    uint8_t socksAuthentication = 0; // 1 = user name and password
    int32_t oldSockets = 0;
    int32_t firewallTimeout = 120;
    int32_t useFirewallTimeout = 0;
    int32_t useFirewallRangePorts = 0;
    int32_t firewallFromPort = 2000;
    int32_t firewallToPort = 4000;
    int32_t proxySocks4Port = 1080;
    int32_t useProxySocks4 = 0;
    char* socksServer = nullptr;
    char* proxySocks4Host = nullptr;
    char* socksUserName = nullptr; // owner record only
    char* socksPassword = nullptr; // owner record only
    int32_t startup = 1;
    int32_t randomAvailable = 0;
    int32_t randomGroupName = 0;
    char* randomName = nullptr;
    char* randomComment = nullptr;
};

struct BCTip {
    int32_t number;
    char* text;
};

// The tips store and the reconnect counters (shared by the process).
extern int32_t g_tipVersion;     // highest tip saved; -1 until read
extern BCPtrArray g_pendingTips; // BCTip records not yet saved
extern int32_t g_reconnectCounter;
extern int32_t g_reconnectDelay; // milliseconds; -1 none

class BCPreferences {
public:
    BCPreferences();
    virtual ~BCPreferences();
    BCPreferences(const BCPreferences&) = delete;
    BCPreferences& operator=(const BCPreferences&) = delete;

    static BCConnectionSettings& Connection();

    // The built-in defaults, then what "Restore Defaults" leaves alone.
    void Clear(int clearServers);
    // The built-in defaults that "Restore Defaults" puts back.
    void SetDefaults();
    // Everything of the owner of g_ownerKey.
    void Load();
    // The general values (not the list versions, warnings, tips or broadcast time).
    void Save();
    // The part of the owner record the preferences write; read fields that
    // the stored version lacks keep their values.
    void Serialize(ZCStream& stream, uint32_t mode, uint16_t storedVersion);

    void SaveServers();
    void SaveServerMessageVersion();
    void SaveAllOptions();
    void SaveSearchWizard();
    void SaveTips();

    // Written at once.
    void SetHistoryLastFirst(int flag);
    void SetAutoHide(int flag);
    void SetTipPosition(int32_t position);
    void SetTipStartup(int flag);
    void SetLastBroadcastTime(int32_t time);
    void SetWarning(BCWarning warning, int value);
    void SetSendLaterWarning(int on, int value) { SetWarning(on ? WARN_SEND_LATER_ON : WARN_SEND_LATER_OFF, value); }
    void SetSendMultipleWarning(int value) { SetWarning(WARN_SEND_MULTIPLE, value); }
    void SetLastStatusWarning(int value) { SetWarning(WARN_LAST_STATUS, value); }
    void SetMoreEventsWarning(int value) { SetWarning(WARN_MORE_EVENTS, value); }
    void SetSleepWarning(int value) { SetWarning(WARN_SLEEP, value); }
    void SetAutoSleepWarning(int value) { SetWarning(WARN_AUTO_SLEEP, value); }
    void SetRunTwiceWarning(int value) { SetWarning(WARN_RUN_TWICE, value); }
    void SetLeftButtonWarning(int value) { SetWarning(WARN_LEFT_BUTTON, value); }
    void SetQuitWarning(int value) { SetWarning(WARN_QUIT, value); }
    void SetInvisibleWarning(int value) { SetWarning(WARN_INVISIBLE, value); }
    void SetAwayWarning(int value) { SetWarning(WARN_AWAY, value); }
    void SetBusyWarning(int value) { SetWarning(WARN_DND, value); }
    void SetFileTransferWarning(int value) { SetWarning(WARN_FILE_TRANSFER, value); }
    void SetAllWarnings(int value);
    int GetWarning(BCWarning warning) const { return m_warnings[warning]; }

    // In memory only; each text setter keeps a copy.
    void SetColor(int index, COLORREF colour);
    // Stored without one trailing backslash.
    void SetDefaultFileDir(const char* folder);
    void SetAwayMessage(const char* text);
    void SetBusyMessage(const char* text);
    void SetSavedAwayMessage(const char* text);
    void SetSavedBusyMessage(const char* text);
    void SetMailerPath(const char* path);
    void SetMailerCommandLine(const char* commandLine);
    void SetPopAccount(const char* account);
    void SetPopPassword(const char* password);
    void SetPopServer(const char* server);
    static void SetSocksUserName(const char* name);
    static void SetSocksPassword(const char* password);
    static void SetSocksServer(const char* host);
    static void SetProxySocks4Host(const char* host);

    COLORREF GetColor(int index) const;
    COLORREF GetContactListColor() const;
    BCServerEntry* GetCurrentServer() const;
    // With reread, "Old Sockets" as the registry has it now.
    int ReadOldSocketsFlag(int reread) const;

    // 1 when the index wrapped to the first server.
    int NextServer();
    int AllServersTried() const;
    void MoveCurrentServerTop();
    BCServerEntry* AddServerUpdate(const BCServerEntry& entry);
    BCServerEntry* TakeServerUpdate(int32_t version, int32_t id);

    void ResetStatistics();
    int StatisticsDue() const;
    void LoadStatistics();
    // Appends the 68-byte block.
    void FormatStatistics(ZCMemoryStream& stream) const;
    void SaveStatistics() const;
    void CountEvent(int kind);
    void CountEventSecond(int kind);
    void CountReceivedEvent(int kind);
    void AddEventTime(int kind, time_t start);
    void CountChatSession();
    void AddSessionTime(time_t start);

    // Returns whether the visibility byte changed.
    int UpdateActivityFlag(uint8_t value, int force);
    int ActivityReportDue();
    uint16_t GetClientInfoWord() const;

    static void InitNetworkDefaults();
    static void AddTip(int32_t number, const char* text);
    static void FlushTips();
    static char* ReadDefaultTips(char* buffer, int size);

    static void ResetReconnectCounter(int on);
    static int CountReconnectAttempt();
    static void SetReconnectDelay();
    static int ElapseReconnectDelay(int32_t milliseconds);

    BCDepartmentInfo m_departmentInfo;
    int32_t m_broadcastRight = 0; // from the sign-in answer; not stored
    int32_t m_currentServer = 0;
    int32_t m_firstServerTried = 0;
    COLORREF m_colors[9] = {};
    char* m_defaultFileDir = nullptr;
    char* m_awayText = nullptr;
    char* m_savedAwayText = nullptr;
    char* m_busyText = nullptr;
    char* m_savedBusyText = nullptr;
    char* m_mailerPath = nullptr;
    char* m_mailerCommandLine = nullptr;
    int32_t m_fileOptions = 4;
    int32_t m_urlOptions = 4;
    int32_t m_chatOptions = 4;
    int32_t m_allOptions = 14;
    int32_t m_saveUserFile = 1;
    int32_t m_moveServerTop = 0;
    int32_t m_blinkInTray = 0;
    int32_t m_autoUpdate = 1;
    int32_t m_autoAway = 1;
    int32_t m_sortLists = 1;
    int32_t m_useContactListColor = 0;
    int32_t m_removeAddFriend = 0;
    int32_t m_searchWizard = 1;
    int32_t m_showOnlineList = 0;
    int32_t m_historyLastFirst = 1;
    int32_t m_defaultMailer = 1;
    int32_t m_autoHideTime = 30;
    int32_t m_autoSleepMode = 1;
    int32_t m_logHistoryEvents = 1;
    int32_t m_autoHide = 0;
    int32_t m_disableOnlineAlert = 1;
    int32_t m_acceptUrgentInUse = 1; // the status menus change this copy only
    int32_t m_acceptUrgentInBusy = 1;
    int32_t m_blinkTrayInAwayBusy = 0;
    int32_t m_giveStats = 1;
    int32_t m_floatTop = 1;
    int32_t m_externalsVersion = 0;
    int32_t m_serversVersion = 0;
    int32_t m_serverMsgVersion = 0;
    int32_t m_lastBroadcastTime = 0;
    int32_t m_tipStartup = 1;
    int32_t m_tipPosition = 0;
    char* m_popAccount = nullptr;  // owner record only
    char* m_popPassword = nullptr; // owner record only
    char* m_popServer = nullptr;   // owner record only
    int32_t m_popPlaySound = 1;
    int32_t m_popAutoLaunch = 0;
    int32_t m_popCheck = 0;
    int32_t m_popTime = 10;
    uint8_t m_securityLevel = 10; // 10 Low, 20 Medium, 30 High
    int32_t m_acceptOnlyFromList = 0;
    int32_t m_refusePagerAndMail = 0;
    int32_t m_refuseMultiRecipient = 0; // not stored
    int32_t m_refuseMultiFrom = 0;      // not stored
    int32_t m_warnings[WARNING_COUNT] = {};
    time_t m_statsResetTime = 0;
    time_t m_visibilityReportTime = 0;
    int32_t m_stats[STATS_KINDS][4] = {};
    int32_t m_chatSessions = 0;
    int32_t m_chatSeconds = 0;
    uint8_t m_visibility = 0;
    int32_t m_userType = 0;
    BCServerList m_servers;

private:
    void ReadOwnerValues(const char* prefsKey);
    void Bump(int32_t& counter, int32_t amount);
};
