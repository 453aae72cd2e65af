// Loading, saving and the defaults of an owner's preferences, the part of
// the owner record they write, and the walk through the server list.
#include "BCPreferences.h"
#include "Menulink.h"
#include "Registry.h"
#include "TextHelpers.h"
#include <cstring>
#include <string>
#include <utility>

namespace {

// Holds an owner's preferences in memory and moves them to and from the registry and the owner
// record. Clear lays down defaults, Load puts the stored values over them, and Save writes most of
// them back, while some groups have savers of their own. The name tables below drive both
// directions, so a value's type and name stay the same for reading and writing. Connection
// settings are one shared structure for all instances, set up by the first and freed by the last.
// The end of the file steps through the server list and applies updates to it.
const char* const kAwayDefault = "User is currently away\r\nYou can leave him/her a messages";
const char* const kBusyDefault = "User is currently busy\r\n";
// Shown when neither the owner's key nor DefaultPrefs has a host. Save stores the text like any
// other host, so afterwards it counts as the owner's value.
const char* const kSocksPlaceholder = "Enter your socks server";
const char* const kProxyPlaceholder = "Enter your proxy server";

// One set for the whole process: changing it through one BCPreferences changes it for every other.
BCConnectionSettings g_connection;
// Number of living BCPreferences objects; it decides who sets up and who frees the shared
// settings.
int g_instances = 0;

enum ValueType { YES_NO, NUMBER };

// The plain owner values: a Yes/No or a number kept in one int32 field.
// Those not saved by Save are written by their own group savers.
struct OwnerValue {
    const char* name;
    ValueType type;
    // A pointer to member, so that one loop can reach the field in whichever object is being
    // loaded or saved.
    int32_t BCPreferences::*field;
    // False rows are still loaded but Save skips them: "Servers Version", for example, is written
    // by SaveServers together with the list it describes.
    bool saved;
};
// Some setters, such as SetAutoHide, write the same names directly, so a name changed here must be
// changed there as well.
const OwnerValue kOwnerValues[] = {
    {"File Options", NUMBER, &BCPreferences::m_fileOptions, true},
    {"URL Options", NUMBER, &BCPreferences::m_urlOptions, true},
    {"Chat Options", NUMBER, &BCPreferences::m_chatOptions, true},
    {"All Options", NUMBER, &BCPreferences::m_allOptions, true},
    {"Auto Away", YES_NO, &BCPreferences::m_autoAway, true},
    {"Auto Hide Time", NUMBER, &BCPreferences::m_autoHideTime, true},
    {"Auto Hide", YES_NO, &BCPreferences::m_autoHide, true},
    {"Servers Version", NUMBER, &BCPreferences::m_serversVersion, false},
    {"Externals Version", NUMBER, &BCPreferences::m_externalsVersion, false},
    {"Server Msg Version", NUMBER, &BCPreferences::m_serverMsgVersion, false},
    {"Move Server Top", YES_NO, &BCPreferences::m_moveServerTop, true},
    {"Blink In Tray", YES_NO, &BCPreferences::m_blinkInTray, true},
    {"Sort Lists", YES_NO, &BCPreferences::m_sortLists, true},
    {"Show Online List", YES_NO, &BCPreferences::m_showOnlineList, true},
    {"Remove AddFriend", YES_NO, &BCPreferences::m_removeAddFriend, true},
    {"History Last First", YES_NO, &BCPreferences::m_historyLastFirst, true},
    {"FloatTop", YES_NO, &BCPreferences::m_floatTop, true},
    {"Disable Online Alert", YES_NO, &BCPreferences::m_disableOnlineAlert, true},
    {"Accept Urgent In Busy", YES_NO, &BCPreferences::m_acceptUrgentInBusy, true},
    {"Blink Tray In AwayBusy", YES_NO, &BCPreferences::m_blinkTrayInAwayBusy, true},
    {"Use Contact List Color", YES_NO, &BCPreferences::m_useContactListColor, true},
    {"Pop Play Sound", YES_NO, &BCPreferences::m_popPlaySound, true},
    {"Pop Auto Launch", YES_NO, &BCPreferences::m_popAutoLaunch, true},
    {"Pop Check", YES_NO, &BCPreferences::m_popCheck, true},
    {"Pop Time", NUMBER, &BCPreferences::m_popTime, true},
    {"Auto Sleep Mode", YES_NO, &BCPreferences::m_autoSleepMode, true},
    {"Log History Events", YES_NO, &BCPreferences::m_logHistoryEvents, true},
    {"Default Mailer", YES_NO, &BCPreferences::m_defaultMailer, true},
    {"Tip Startup", YES_NO, &BCPreferences::m_tipStartup, false},
    {"Tip Position", NUMBER, &BCPreferences::m_tipPosition, false},
    {"Save User File", YES_NO, &BCPreferences::m_saveUserFile, true},
    {"Auto Update", YES_NO, &BCPreferences::m_autoUpdate, true},
    {"Search Wizard", YES_NO, &BCPreferences::m_searchWizard, true},
    {"LastBroadcastTime", NUMBER, &BCPreferences::m_lastBroadcastTime, false},
};

// The stored colours and their slots (5 and 6 are never stored).
const struct {
    const char* name;
    // Index into m_colors, which has nine slots.
    int index;
} kColours[] = {{"Online Color", 0}, {"Unlisted Color", 1},     {"Offline Color", 2},   {"Authorize Color", 3},
                {"Notify Color", 4}, {"Contact List Color", 7}, {"LastStatus Color", 8}};
// A COLORREF is 0x00BBGGRR, so slot 0 is blue and slot 2 is red. The 0 in slot 7 is replaced by
// the system's button colour in SetDefaults.
const COLORREF kDefaultColours[9] = {0x00FF0000, 0x00800000, 0x000000FF, 0x00400080, 0x00800080, 0, 0, 0, 0x00008000};

// Indexed by BCWarning, so the order must follow that enum; a swapped pair would store one
// warning's answer under another's name.
const char* const kWarningNames[WARNING_COUNT] = {"Send Later Warning Off",
                                                  "Send Later Warning On",
                                                  "Send Multiple Warning",
                                                  "LastStatus Warning",
                                                  "MoreEvents Warning",
                                                  "Sleep Warning",
                                                  "AutoSleep Warning",
                                                  "RunTwice Warning",
                                                  "LeftButton Warning",
                                                  "Quit Warning",
                                                  "Invisible Warning",
                                                  "Away Warning",
                                                  "DND Warning",
                                                  "FT Warning"};

// Connection values that an owner without its own takes from DefaultPrefs.
struct ConnectionValue {
    const char* name;
    ValueType type;
    int32_t BCConnectionSettings::*field;
};
// ReadOwnerValues looks for these under the owner's key first and then under DefaultPrefs; Save
// writes them to the owner's key only.
const ConnectionValue kSharedValues[] = {
    {"Firewall", YES_NO, &BCConnectionSettings::firewall},
    {"Socks", YES_NO, &BCConnectionSettings::socks},
    {"SocksPort", NUMBER, &BCConnectionSettings::socksPort},
    {"Old Sockets", YES_NO, &BCConnectionSettings::oldSockets},
    {"FirewallTimeout", NUMBER, &BCConnectionSettings::firewallTimeout},
    {"UseFirewallTimeout", YES_NO, &BCConnectionSettings::useFirewallTimeout},
    {"UseFirewallRangePorts", YES_NO, &BCConnectionSettings::useFirewallRangePorts},
    {"FirewallFromPort", NUMBER, &BCConnectionSettings::firewallFromPort},
    {"FirewallToPort", NUMBER, &BCConnectionSettings::firewallToPort},
    {"ProxySocks4Port", NUMBER, &BCConnectionSettings::proxySocks4Port},
    {"UseProxySocks4", YES_NO, &BCConnectionSettings::useProxySocks4},
};
// Connection values that only the owner's key holds.
const ConnectionValue kOwnerConnectionValues[] = {
    {"Startup", YES_NO, &BCConnectionSettings::startup},
    {"Random Available", YES_NO, &BCConnectionSettings::randomAvailable},
    {"RandomGroupName", NUMBER, &BCConnectionSettings::randomGroupName},
};

// The field is written only when the value was found, so a missing one keeps its default. The
// result also lets ReadWithFallback go on to the next key.
bool ReadValue(BCRegKey& key, const char* name, ValueType type, int32_t& field)
{
    int flag;
    DWORD number;
    if (type == YES_NO && key.ReadYesNo(name, &flag)) {
        field = flag;
        return true;
    }
    if (type == NUMBER && key.ReadDword(name, &number)) {
        field = int32_t(number);
        return true;
    }
    return false;
}

void WriteValue(BCRegKey& key, const char* name, ValueType type, int32_t value)
{
    if (type == YES_NO)
        key.WriteYesNo(name, value);
    else
        key.WriteDword(name, DWORD(value));
}

// The owner's value, else DefaultPrefs'; false when neither has one.
template <class Read>
bool ReadWithFallback(BCRegKey& prefs, BCRegKey& defaults, Read read)
{
    // The second read runs only if the first fails, so an owner's "No" is not overruled by a "Yes"
    // in DefaultPrefs.
    return read(prefs) || read(defaults);
}

bool ReadText(BCRegKey& key, const char* name, int limit, char** field)
{
    char buffer[512];
    // The limit leaves out the terminating zero: 511 needs 512 bytes and just fits, while 512
    // would be refused before anything is read.
    if (limit + 1 > int(sizeof buffer) || !key.ReadString(name, buffer, limit + 1))
        return false;
    // Reached only after a successful read, so a failed one leaves the old text in place.
    ReplaceString(field, DupString(buffer));
    return true;
}

} // namespace

BCConnectionSettings& BCPreferences::Connection() { return g_connection; }

BCPreferences::BCPreferences()
{
    // Gives the fields their starting values, with an empty server list, before anything is
    // loaded.
    Clear(1);
    // Only the first instance sets the network defaults; a later one would otherwise wipe settings
    // already in use.
    if (g_instances++ == 0)
        InitNetworkDefaults();
    // Has to follow Clear, which sets the POP server to null. A new object therefore starts with
    // this address, but one cleared later has none until it is set again.
    SetPopServer(BCListOfData::GetPopAddressName());
}

BCPreferences::~BCPreferences()
{
    for (char** text : {&m_defaultFileDir, &m_awayText, &m_savedAwayText, &m_busyText, &m_savedBusyText, &m_mailerPath,
                        &m_mailerCommandLine, &m_popAccount, &m_popPassword, &m_popServer})
        ReplaceString(text, nullptr);
    // The shared texts and pending tips must outlive this object while other instances remain.
    if (--g_instances > 0)
        return;
    // ReplaceString also leaves the pointers null, so a new first instance can start over after
    // the last one has gone.
    for (char** text : {&g_connection.socksUserName, &g_connection.socksPassword, &g_connection.socksServer,
                        &g_connection.proxySocks4Host, &g_connection.randomName, &g_connection.randomComment})
        ReplaceString(text, nullptr);
    // Tips still waiting are dropped here, not sent; each owns its text, which is freed before the
    // tip.
    while (g_pendingTips.GetCount() > 0) {
        auto* tip = static_cast<BCTip*>(g_pendingTips.RemoveAt(g_pendingTips.GetCount() - 1));
        delete[] tip->text;
        delete tip;
    }
}

// Changes memory only. Clear calls it first and then resets the fields that are not set here.
void BCPreferences::SetDefaults()
{
    m_autoHideTime = 30;
    for (int i = 0; i < 9; ++i)
        m_colors[i] = kDefaultColours[i];
    // Follows the Windows colour scheme, so it can't be a constant in the table.
    m_colors[7] = GetSysColor(COLOR_BTNFACE);
    m_useContactListColor = 0;
    m_fileOptions = m_urlOptions = m_chatOptions = 4;
    m_allOptions = 14;
    m_saveUserFile = m_autoUpdate = 1;
    // Each message exists twice: the text in use, and the saved one that goes to the registry.
    SetAwayMessage(kAwayDefault);
    SetSavedAwayMessage(kAwayDefault);
    SetBusyMessage(kBusyDefault);
    SetSavedBusyMessage(kBusyDefault);
    char folder[260];
    // The folder common to all owners, if DefaultPrefs names one; SetDefaultFileDir copies it, so
    // the local buffer is enough.
    SetDefaultFileDir(
        ReadRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Receive Path", folder, sizeof folder)
            ? folder
            : "c:");
    m_sortLists = m_autoAway = 1;
    m_blinkInTray = 0;
    m_searchWizard = m_tipStartup = 1;
    m_autoHide = m_showOnlineList = m_removeAddFriend = 0;
    m_historyLastFirst = m_disableOnlineAlert = 1;
    m_acceptUrgentInBusy = m_acceptUrgentInUse = 1;
    m_blinkTrayInAwayBusy = 0;
    m_autoSleepMode = m_logHistoryEvents = 1;
    for (int32_t& warning : m_warnings)
        warning = 1;
}

void BCPreferences::Clear(int clearServers)
{
    SetDefaults();
    m_lastBroadcastTime = 0;
    SetMailerPath(nullptr);
    SetMailerCommandLine(nullptr);
    m_defaultMailer = 1;
    m_departmentInfo.Clear();
    // The index goes back to 0 together with the list, since an old index would point past the end
    // of an empty one. With a zero argument both are kept.
    if (clearServers) {
        m_servers.DeleteAll();
        m_currentServer = 0;
    }
    m_moveServerTop = 0;
    // Version 0 makes the next server update with a positive version count as new.
    m_externalsVersion = m_serversVersion = m_serverMsgVersion = 0;
    m_tipPosition = 0;
    // These two are globals, so clearing any instance resets them for the whole process.
    g_reconnectDelay = -1;
    g_reconnectCounter = 0;
    SetPopAccount(nullptr);
    SetPopPassword(nullptr);
    SetPopServer(nullptr);
    m_popPlaySound = m_giveStats = m_floatTop = 1;
    m_popAutoLaunch = m_popCheck = 0;
    m_visibility = 0;
    m_popTime = 10;
    m_statsResetTime = m_visibilityReportTime = 0;
    m_securityLevel = 10;
    m_acceptOnlyFromList = m_refusePagerAndMail = 0;
    m_refuseMultiRecipient = m_refuseMultiFrom = 0;
    m_userType = 0;
}

// Lays stored values over whatever the fields hold and doesn't reset them first. Without the
// owner's key it returns at once, and then DefaultPrefs isn't consulted either.
void BCPreferences::ReadOwnerValues(const char* prefsKey)
{
    BCRegKey prefs, defaults;
    if (!prefs.Open(HKEY_CURRENT_USER, prefsKey, "Prefs"))
        return;
    defaults.Open(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS);

    DWORD number;
    for (const auto& c : kColours)
        if (prefs.ReadDword(c.name, &number))
            m_colors[c.index] = number;
    for (const OwnerValue& v : kOwnerValues)
        ReadValue(prefs, v.name, v.type, this->*v.field);
    for (int i = 0; i < WARNING_COUNT; ++i)
        ReadValue(prefs, kWarningNames[i], YES_NO, m_warnings[i]);
    // The table loop has already read this value but doesn't tell whether it was there. Reading it
    // again does, and only then does the flag in use follow the stored one.
    if (ReadValue(prefs, "Accept Urgent In Busy", YES_NO, m_acceptUrgentInBusy))
        m_acceptUrgentInUse = m_acceptUrgentInBusy;

    // Without a UserType of its own the owner gets one built from DefaultPrefs: OCC goes in from
    // bit 0 and Where from bit 2. On a cleared field, OCC 2 and Where 3 give 2 | (3 << 2) = 14.
    // Missing values count as 0.
    if (!prefs.ReadDword("UserType", &number)) {
        DWORD occ = 0, where = 0;
        defaults.ReadDword("OCC", &occ);
        defaults.ReadDword("Where", &where);
        m_userType = (m_userType & ~0x3) | int32_t(occ & 0xFF);
        m_userType = (m_userType & ~0x1C) | int32_t((where & 0xFF) << 2);
    } else {
        m_userType = int32_t(number);
    }
    // The saved text is read first and then copied to the one in use, so both agree after loading.
    // If the value is missing, both stay as they were.
    if (ReadText(prefs, "Away Message", 499, &m_savedAwayText))
        SetAwayMessage(m_savedAwayText);
    if (ReadText(prefs, "DND Message", 499, &m_savedBusyText))
        SetBusyMessage(m_savedBusyText);
    char folder[512];
    if (prefs.ReadString("Default File Dir", folder, sizeof folder))
        SetDefaultFileDir(folder);
    // Starts as 1, so the custom mailer's path and command line are read only when the registry
    // has an explicit "No".
    int mailer = 1;
    if (prefs.ReadYesNo("Default Mailer", &mailer) && !mailer) {
        ReadText(prefs, "Mailer Path", 511, &m_mailerPath);
        ReadText(prefs, "Mailer CommandLine", 511, &m_mailerCommandLine);
    }

    char type[260];
    // The buffer is looked at only after a successful read. Any text other than exactly "Dynamic"
    // means a permanent connection; if both keys lack the value, the setting is unchanged.
    if (ReadWithFallback(prefs, defaults,
                         [&](BCRegKey& k) { return k.ReadString("Connection Type", type, sizeof type); }))
        g_connection.connectionType = strcmp(type, "Dynamic") == 0 ? CONNECTION_DIALUP : CONNECTION_PERMANENT;
    for (const ConnectionValue& v : kSharedValues)
        ReadWithFallback(prefs, defaults,
                         [&](BCRegKey& k) { return ReadValue(k, v.name, v.type, g_connection.*v.field); });
    // These two are kept as bytes and so can't be rows of the int32 table. The stored number is
    // cut to its low 8 bits: 5 stays 5, 260 would become 4.
    for (auto [name, field] : {std::pair{"SocksVersion", &g_connection.socksVersion},
                               std::pair{"SocksAuthentication", &g_connection.socksAuthentication}})
        if (ReadWithFallback(prefs, defaults, [&](BCRegKey& k) { return k.ReadDword(name, &number); }))
            *field = uint8_t(number);
    // Applied after both keys have been tried, so the lower bound holds wherever the value came
    // from: a stored 10 becomes 30.
    if (g_connection.firewallTimeout < 30)
        g_connection.firewallTimeout = 30;
    // A field of this object, not of the shared settings, which is why it isn't in kSharedValues
    // although it has the same fallback.
    ReadWithFallback(prefs, defaults, [&](BCRegKey& k) { return ReadValue(k, "GiveStats", YES_NO, m_giveStats); });
    if (!ReadWithFallback(prefs, defaults,
                          [&](BCRegKey& k) { return ReadText(k, "SocksServer", 259, &g_connection.socksServer); }))
        SetSocksServer(kSocksPlaceholder);
    if (!ReadWithFallback(prefs, defaults, [&](BCRegKey& k) {
            return ReadText(k, "ProxySocks4Host", 259, &g_connection.proxySocks4Host);
        }))
        SetProxySocks4Host(kProxyPlaceholder);
    // No fallback for these: DefaultPrefs is not asked, and a missing value leaves the shared
    // setting alone.
    for (const ConnectionValue& v : kOwnerConnectionValues)
        ReadValue(prefs, v.name, v.type, g_connection.*v.field);
    ReadText(prefs, "Random Name", 511, &g_connection.randomName);
    ReadText(prefs, "Random Comment", 511, &g_connection.randomComment);
}

// Works on the owner named by g_ownerKey, so that must be set before the call. Values missing from
// the registry keep what the object already holds.
void BCPreferences::Load()
{
    ReadOwnerValues(g_ownerKey);
    // "Prefs" is appended directly, so g_ownerKey must end with a backslash.
    std::string servers = std::string(g_ownerKey) + "Prefs\\Servers";
    m_servers.Load(servers.c_str(), "");
    // The counters are reset before the stored ones are loaded, so nothing from before the load is
    // carried over.
    ResetStatistics();
    LoadStatistics();
    m_departmentInfo.Load();
    m_departmentInfo.LoadPinHeader();
}

// Writes the owner's values but not the server list, which SaveServers handles. The SOCKS user
// name and password aren't written here either; they travel in the owner record through Serialize.
void BCPreferences::Save()
{
    BCRegKey prefs;
    if (!prefs.Create(HKEY_CURRENT_USER, g_ownerKey, "Prefs"))
        return;
    for (const auto& c : kColours)
        prefs.WriteDword(c.name, m_colors[c.index]);
    for (const OwnerValue& v : kOwnerValues)
        if (v.saved)
            WriteValue(prefs, v.name, v.type, this->*v.field);
    prefs.WriteDword("UserType", DWORD(m_userType));
    // The saved text is stored, not the one in use, so a message set with SetAwayMessage alone
    // doesn't last beyond the session.
    prefs.WriteString("Away Message", m_savedAwayText);
    prefs.WriteString("DND Message", m_savedBusyText);
    prefs.WriteString("Default File Dir", m_defaultFileDir);
    // With the default mailer, path and command line already in the registry are left there;
    // loading ignores them while "Default Mailer" is "No" only for a custom one.
    if (!m_defaultMailer) {
        prefs.WriteString("Mailer Path", m_mailerPath);
        if (m_mailerCommandLine)
            prefs.WriteString("Mailer CommandLine", m_mailerCommandLine);
    }
    prefs.WriteString("Connection Type", g_connection.connectionType == CONNECTION_DIALUP ? "Dynamic" : "Permanent");
    // Values that were taken from DefaultPrefs are written to the owner's key here, so after the
    // first save later changes in DefaultPrefs no longer reach this owner.
    for (const ConnectionValue& v : kSharedValues)
        WriteValue(prefs, v.name, v.type, g_connection.*v.field);
    prefs.WriteDword("SocksVersion", g_connection.socksVersion);
    prefs.WriteDword("SocksAuthentication", g_connection.socksAuthentication);
    WriteValue(prefs, "GiveStats", YES_NO, m_giveStats);
    prefs.WriteString("SocksServer", g_connection.socksServer);
    prefs.WriteString("ProxySocks4Host", g_connection.proxySocks4Host);
    for (const ConnectionValue& v : kOwnerConnectionValues)
        WriteValue(prefs, v.name, v.type, g_connection.*v.field);
    prefs.WriteString("Random Name", g_connection.randomName);
    prefs.WriteString("Random Comment", g_connection.randomComment);
}

void BCPreferences::Serialize(ZCStream& stream, uint32_t mode, uint16_t storedVersion)
{
    // The order is the record's format: two SOCKS texts, then three POP texts. Reading depends on
    // these positions, so entries can't be moved or inserted without a matching version rule.
    char** texts[] = {&g_connection.socksUserName, &g_connection.socksPassword, &m_popAccount, &m_popPassword,
                      &m_popServer};
    // Writing ignores storedVersion and puts out every field, so the record must carry a version
    // of at least 110 to be read back in full.
    if (mode == ZC_MODE_WRIT) {
        for (char** text : texts)
            stream.WriteString(*text);
        stream.WriteByte(m_securityLevel);
        stream.WriteInt(m_acceptOnlyFromList);
        stream.WriteInt(m_refusePagerAndMail);
        return;
    }
    // Older records have fewer texts. Version 105 gives the two SOCKS texts and no POP texts,
    // whose fields keep their values; reading them anyway would take the bytes of whatever
    // follows.
    for (int i = 0; i < 5; ++i)
        if (storedVersion >= (i < 2 ? 101 : 107))
            ReplaceString(texts[i], stream.ReadNewString());
    if (storedVersion >= 110) {
        m_securityLevel = stream.ReadByte();
        m_acceptOnlyFromList = stream.ReadInt();
        m_refusePagerAndMail = stream.ReadInt();
    }
}

// Stores the version along with the list. A list saved without it could be older or newer than the
// version says, and AddServerUpdate judges updates by that number.
void BCPreferences::SaveServers()
{
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Servers Version", DWORD(m_serversVersion));
    std::string servers = std::string(g_ownerKey) + "Prefs\\Servers";
    m_servers.Save(servers.c_str(), "");
}

void BCPreferences::SaveServerMessageVersion()
{
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Server Msg Version", DWORD(m_serverMsgVersion));
}

void BCPreferences::SaveAllOptions()
{
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "All Options", DWORD(m_allOptions));
}

void BCPreferences::SaveSearchWizard()
{
    WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Search Wizard", m_searchWizard);
}

void BCPreferences::SaveTips()
{
    WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Tip Startup", m_tipStartup);
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Tip Position", DWORD(m_tipPosition));
    // Runs after the two values are stored, once the position is already in the registry.
    FlushTips();
}

// Like the other setters that write to the registry, it stores its one value at once, so the
// change survives even if Save is never called.
void BCPreferences::SetHistoryLastFirst(int flag)
{
    m_historyLastFirst = flag;
    WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "History Last First", flag);
}

void BCPreferences::SetAutoHide(int flag)
{
    m_autoHide = flag;
    WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Auto Hide", flag);
}

void BCPreferences::SetTipPosition(int32_t position)
{
    m_tipPosition = position;
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Tip Position", DWORD(position));
}

void BCPreferences::SetTipStartup(int flag)
{
    m_tipStartup = flag;
    WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Tip Startup", flag);
}

void BCPreferences::SetLastBroadcastTime(int32_t time)
{
    m_lastBroadcastTime = time;
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "LastBroadcastTime", DWORD(time));
}

// The enum value picks both the slot and the registry name, so memory and registry stay in step.
void BCPreferences::SetWarning(BCWarning warning, int value)
{
    m_warnings[warning] = value;
    WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", kWarningNames[warning], value);
}

void BCPreferences::SetAllWarnings(int value)
{
    // Goes through SetWarning, so each warning is also stored at once.
    for (int i = 0; i < WARNING_COUNT; ++i)
        SetWarning(BCWarning(i), value);
}

// An index outside 0 to 8 is ignored. The colour reaches the registry only with the next Save.
void BCPreferences::SetColor(int index, COLORREF colour)
{
    if (index >= 0 && index < 9)
        m_colors[index] = colour;
}

void BCPreferences::SetDefaultFileDir(const char* folder)
{
    char* copy = DupString(folder);
    size_t n = copy ? strlen(copy) : 0;
    // One trailing backslash is cut, so "c:\files\" is kept as "c:\files" and "c:\" as "c:". The
    // length check comes first because an empty text has no last character.
    if (n && copy[n - 1] == '\\')
        copy[n - 1] = '\0';
    // Hands the copy over to the field, so it isn't freed here.
    ReplaceString(&m_defaultFileDir, copy);
}

// The copy is made before the old text is freed, since arguments are evaluated before the call.
// The setters below work the same way.
void BCPreferences::SetAwayMessage(const char* text) { ReplaceString(&m_awayText, DupString(text)); }
void BCPreferences::SetBusyMessage(const char* text) { ReplaceString(&m_busyText, DupString(text)); }
void BCPreferences::SetSavedAwayMessage(const char* text) { ReplaceString(&m_savedAwayText, DupString(text)); }
void BCPreferences::SetSavedBusyMessage(const char* text) { ReplaceString(&m_savedBusyText, DupString(text)); }
void BCPreferences::SetMailerPath(const char* path) { ReplaceString(&m_mailerPath, DupString(path)); }
void BCPreferences::SetMailerCommandLine(const char* commandLine)
{
    ReplaceString(&m_mailerCommandLine, DupString(commandLine));
}
void BCPreferences::SetPopAccount(const char* account) { ReplaceString(&m_popAccount, DupString(account)); }
void BCPreferences::SetPopPassword(const char* password) { ReplaceString(&m_popPassword, DupString(password)); }
void BCPreferences::SetPopServer(const char* server) { ReplaceString(&m_popServer, DupString(server)); }
// Changes the shared settings, so the new name applies to all instances, not just to one owner.
void BCPreferences::SetSocksUserName(const char* name) { ReplaceString(&g_connection.socksUserName, DupString(name)); }
void BCPreferences::SetSocksPassword(const char* password)
{
    ReplaceString(&g_connection.socksPassword, DupString(password));
}
void BCPreferences::SetSocksServer(const char* host) { ReplaceString(&g_connection.socksServer, DupString(host)); }
void BCPreferences::SetProxySocks4Host(const char* host)
{
    ReplaceString(&g_connection.proxySocks4Host, DupString(host));
}

// An index out of range gives 0, which is black.
COLORREF BCPreferences::GetColor(int index) const { return index >= 0 && index < 9 ? m_colors[index] : 0; }

COLORREF BCPreferences::GetContactListColor() const
{
    // The chosen colour stays in slot 7 while the flag is off, so turning it on again brings it
    // back.
    return m_useContactListColor ? m_colors[7] : GetSysColor(COLOR_BTNFACE);
}

BCServerEntry* BCPreferences::GetCurrentServer() const { return m_servers.At(m_currentServer); }

int BCPreferences::ReadOldSocketsFlag(int reread) const
{
    int flag = g_connection.oldSockets;
    // The fresh value goes into the local only; the shared setting keeps the one that was loaded.
    if (reread)
        ReadRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Old Sockets", &flag);
    return flag;
}

// Returns 1 when the walk is back at the start. With three servers, going from 1 to 2 returns 0
// and from 2 to 0 returns 1. A single server returns 1 each time, and so does an empty list, where
// the check also prevents a division by zero.
int BCPreferences::NextServer()
{
    int count = m_servers.GetCount();
    if (count == 0)
        return 1;
    m_currentServer = (m_currentServer + 1) % count;
    return m_currentServer == 0;
}

int BCPreferences::AllServersTried() const
{
    int count = m_servers.GetCount();
    // True when the next step would reach the server where the round began. With three servers, a
    // start at 1 and the current one at 0, (0 + 1) % 3 is 1, so the round is complete. The index
    // itself isn't moved.
    return count == 0 || (m_currentServer + 1) % count == m_firstServerTried;
}

void BCPreferences::MoveCurrentServerTop()
{
    // Nothing to do for index 0, which is already on top; an index past the end is left alone.
    if (!m_moveServerTop || m_currentServer <= 0 || m_currentServer >= m_servers.GetCount())
        return;
    // The entry is taken out before the insertion starts, so the others keep their order: A, B, C
    // with C current becomes C, A, B.
    m_servers.InsertAt(0, m_servers.RemoveAt(m_currentServer));
    // The index follows the moved entry, so the current server is still the same one.
    m_currentServer = 0;
    SaveServers();
}

BCServerEntry* BCPreferences::AddServerUpdate(const BCServerEntry& entry)
{
    // Only newer versions pass: at version 5, an update numbered 5 is refused and 6 is taken.
    // Updates must therefore arrive in rising order, as 6 would be refused after 7.
    if (entry.m_version <= m_serversVersion)
        return nullptr;
    m_serversVersion = entry.m_version;
    auto* copy = new BCServerEntry(entry);
    m_servers.Add(copy);
    // The caller gets the entry that is now in the list, not a copy of its own. Neither list nor
    // version is stored until SaveServers runs.
    return copy;
}

BCServerEntry* BCPreferences::TakeServerUpdate(int32_t version, int32_t id)
{
    if (version <= m_serversVersion)
        return nullptr;
    // The version is raised before the search, so the update counts as handled whatever Find
    // returns.
    m_serversVersion = version;
    return m_servers.Find(id);
}
