// What the server tells the owner without being asked, and the answers to
// the password check and the registration: contacts' presence, list
// updates, stored messages, system messages, new versions, redirects and
// relayed peer connections.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "Contacts.h"
#include "ClientGlobals.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "Environment.h"
#include "IncomingEvents.h"
#include "Openers.h"
#include "PendingRequests.h"
#include "PeriodicWork.h"
#include "Registry.h"
#include "SessionCodes.h"
#include "ZCException.h"
#include <memory>

namespace {

// Carries out what arrives from the server and from the sockets side: it updates contacts, the
// owner's preferences and the lists, and posts results to the windows concerned. Server requests
// find their window in g_pendingRequests, and relayed connections find theirs by key in
// g_sessionWindows. Stored messages gather in g_collected until they are delivered together, and
// an external sent in parts grows in g_assembling. Packet fields must be read in the order they
// were written. A heap object handed over by a post is freed here if nobody took it.
constexpr uint16_t COMMAND_STORED_MESSAGE = 2040;
constexpr WPARAM SESSION_ABORT_WAIT = 12;
constexpr WPARAM SESSION_CONNECT_BACK = 7;
constexpr WPARAM SESSION_EXPIRE_PEER = 21;

// The stored messages of this sign-in, in time order, until 230.
BCPtrArray g_collected;

// Looks at server requests only, those with key 0. The subkey is cut to 16 bits because it may be
// stored sign-extended.
BCWindowEntry* FindWaiting(uint16_t sequence)
{
    for (int i = 0; i < g_pendingRequests.GetCount(); ++i) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        if (entry->m_key == 0 && uint16_t(entry->m_subkey) == sequence)
            return entry;
    }
    return nullptr;
}

// The entry is dropped whether or not the post succeeded; true means only that somebody was
// waiting.
bool TellAndDrop(uint16_t sequence, UINT message, WPARAM code, LPARAM value)
{
    BCWindowEntry* entry = FindWaiting(sequence);
    if (!entry)
        return false;
    entry->Post(message, code, value);
    g_pendingRequests.ForgetByKeyAndSubkey(0, entry->m_subkey);
    return true;
}

// The password and registration handlers give up when this is false, leaving the waiting entry and
// the owner untouched.
bool ConnectAnswered()
{
    BCSessionProxy* proxy = CoreLinks().SessionProxy();
    return proxy && proxy->IsConnected(g_connectSequence);
}

// Peer connections closed, the session dropped without failing the waiting
// requests, and the owner back to the registering state.
void StopAfterRefusal()
{
    // Set first, so that anything the disconnect below sets off already finds automatic connecting
    // blocked.
    g_autoConnectBlocked = true;
    CoreLinks().CloseAllPeerConnections();
    if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
        proxy->Disconnect(1);
    g_connectionState = CONNECTION_REGISTERING;
    CoreLinks().SetStatusDisplay(SHOW_REGISTERING);
}

bool SoundsOn() { return g_owner && (g_owner->m_preferences.m_allOptions & 4); }

BCSessionWindowRecord* FindSessionRecord(uint32_t key)
{
    for (int i = 0; i < g_sessionWindows.GetCount(); ++i) {
        auto* record = static_cast<BCSessionWindowRecord*>(g_sessionWindows[i]);
        if (record->key == key)
            return record;
    }
    return nullptr;
}

// A definition of several packets, kept until its last part.
struct PendingExternal {
    // Null while nothing is being put together. The number beside it is that of the last part
    // taken, and the next part must carry one more.
    std::unique_ptr<BCExternalApp> app;
    int32_t number = 0;
} g_assembling;

void PostToPrefsWindow(UINT message, WPARAM wParam, LPARAM lParam, bool* taken)
{
    *taken = g_owner && g_owner->m_windows.PostToKey(KIND_OWNER_PREFS, message, wParam, lParam) != 0;
}

// The list keeps the external and the window only borrows the pointer, so it does not matter here
// whether the message was taken.
void AddCompletedExternal(BCExternalApp* app)
{
    g_externalApps.Add(app);
    CoreLinks().SaveOwnerPrefsGroup(11);
    bool taken = false;
    PostToPrefsWindow(BC_MSG_EXTERNALS_CHANGED, 1, LPARAM(app), &taken);
}

// Types 1 to 3 are complete definitions. Types 4 and 6 begin one in parts, 5 continues it and 7
// ends it. For example, type 4 with number 10, type 5 with 11 and type 7 with 12 give one external
// whose version is 12. After each part but the last, the next is asked for by the number just
// received.
void OnExternalAdd(BCProtocolPacket& packet, int32_t number)
{
    std::unique_ptr<char[]> name(packet.ReadNewString());
    int32_t type = packet.ReadInt();
    std::unique_ptr<char[]> texts[4];
    for (auto& text : texts)
        text.reset(packet.ReadNewString());
    auto t = [&](int i) { return texts[i].get(); };
    BCSessionProxy* proxy = CoreLinks().SessionProxy();
    if (type >= 1 && type <= 3) {
        // A complete definition discards one that was still being put together.
        g_assembling = PendingExternal();
        AddCompletedExternal(new BCExternalApp(type, name.get(), t(0), nullptr, t(1), t(2), nullptr, t(3), number));
    } else if (type == 4 || type == 6) {
        g_assembling.app.reset(new BCExternalApp(type, name.get(), t(0), t(1), t(2), t(3), nullptr, nullptr, number));
        g_assembling.number = number;
        if (proxy)
            proxy->SendGetExternals(number);
        return;
    } else if (type == 5 || type == 7) {
        // A part without a beginning, or with a gap in the numbers, throws away what was gathered.
        // The request at the end then asks again from the stored version.
        if (!g_assembling.app || number != g_assembling.number + 1) {
            g_assembling = PendingExternal();
        } else if (type == 5) {
            g_assembling.app->SetPath(t(0), 1);
            g_assembling.number = number;
            if (proxy)
                proxy->SendGetExternals(number);
            return;
        } else {
            g_assembling.app->SetPath(t(0), 1);
            g_assembling.app->m_version = number;
            AddCompletedExternal(g_assembling.app.release());
            g_assembling = PendingExternal();
        }
    } else {
        if (g_owner)
            g_owner->m_preferences.m_externalsVersion = number;
        g_assembling = PendingExternal();
    }
    // Not reached while a definition waits for its next part; those branches have returned after
    // asking by the part's own number.
    if (proxy && g_owner)
        proxy->SendGetExternals(g_owner->m_preferences.m_externalsVersion);
}

void OnExternalRemove(BCProtocolPacket& packet, int32_t number)
{
    // The short form names the type only; the long form carries the whole
    // definition, its name first.
    int32_t type;
    // Four bytes are just the type, one integer; any other length is read as the long form.
    if (StreamBytesLeft(packet) == 4)
        type = packet.ReadInt();
    else {
        std::unique_ptr<char[]> name(packet.ReadNewString());
        type = packet.ReadInt();
    }
    for (int i = 0; i < g_externalApps.GetCount(); ++i) {
        BCExternalApp* app = g_externalApps.At(i);
        // Number and type must both match, and only the first such external is removed.
        if (app->m_version != number || app->m_type != type)
            continue;
        g_externalApps.RemoveAt(i);
        CoreLinks().SaveOwnerPrefsGroup(11);
        bool taken = false;
        PostToPrefsWindow(BC_MSG_EXTERNALS_CHANGED, 0, LPARAM(app), &taken);
        // Once out of the list the external belongs to the preferences window if that took the
        // message; otherwise it is freed here.
        if (!taken)
            delete app;
        break;
    }
    if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
        if (g_owner)
            proxy->SendGetExternals(g_owner->m_preferences.m_externalsVersion);
}

// A server already known by host and port is not added again, and the preferences window is not
// told. The list is saved and the next entry asked for all the same, so a duplicate does not stop
// the update.
void OnServerEntry(BCProtocolPacket& packet, bool add, int32_t number)
{
    if (!g_owner)
        return;
    BCServerList& servers = g_owner->m_preferences.m_servers;
    BCServerEntry* entry = nullptr;
    if (add) {
        std::unique_ptr<char[]> host(packet.ReadNewString());
        int32_t port = packet.ReadInt();
        if (!servers.FindByHostPort(host.get(), port)) {
            entry = new BCServerEntry(host.get(), port, number);
            servers.Add(entry);
        }
    } else {
        int32_t port = packet.ReadInt();
        for (int i = 0; i < servers.GetCount(); ++i)
            if (servers.At(i)->m_version == number && servers.At(i)->m_port == port) {
                entry = static_cast<BCServerEntry*>(servers.RemoveAt(i));
                break;
            }
    }
    CoreLinks().SaveOwnerPrefsGroup(12);
    if (entry) {
        bool taken = false;
        PostToPrefsWindow(BC_MSG_SERVERS_CHANGED, add ? 1 : 0, LPARAM(entry), &taken);
        // An added entry stays in the list, which owns it. A removed one has no owner left unless
        // the window took the message.
        if (!add && !taken)
            delete entry;
    }
    if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
        proxy->SendGetServerList(number);
}

bool RegistrationWizardOpenAndSystemShown()
{
    return CoreLinks().IsRegistrationWizardOpen() && g_owner && g_owner->m_windows.ContainsKey(KIND_SYSTEM_MESSAGE);
}

} // namespace

void OnPasswordAccepted(BCProtocolPacket& packet)
{
    if (!ConnectAnswered())
        return;
    const uint16_t sequence = packet.m_requestSequence;
    BCWindowEntry* entry = FindWaiting(sequence);
    // The window is told before the department data is read, and the entry is forgotten after it.
    // An exception from the read therefore comes too late to keep the answer from the window.
    if (entry)
        entry->Post(BC_MSG_PASSWORD_CHECK_REPLY, REPLY_SUCCESS, 0);
    int32_t department = packet.ReadInt();
    if (g_owner)
        g_owner->m_preferences.m_departmentInfo.ReadFromPacket(department, packet);
    if (entry)
        g_pendingRequests.ForgetByKeyAndSubkey(0, entry->m_subkey);
}

void OnPasswordRefused(BCProtocolPacket& packet)
{
    if (!ConnectAnswered())
        return;
    // The code is REPLY_SUCCESS here as well, because an answer did arrive. The lParam tells the
    // two apart: 0 for accepted, 1 for refused.
    TellAndDrop(packet.m_requestSequence, BC_MSG_PASSWORD_CHECK_REPLY, REPLY_SUCCESS, 1);
    StopAfterRefusal();
}

void OnRegistrationReply70(BCProtocolPacket& packet)
{
    // Only an owner without a number can be registered. Once the number is set below, a repeated
    // reply is ignored.
    if (!ConnectAnswered() || !g_owner || g_owner->GetUin() != 0)
        return;
    TellAndDrop(packet.m_requestSequence, BC_MSG_REGISTER_REPLY, REPLY_SUCCESS, 0);
    g_owner->SetUin(packet.m_uin);
    if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
        proxy->SetOwnerUin(packet.m_uin);
    CoreLinks().SendOwnerUinToSockets();
    // Comes last, after the owner, the session proxy and the sockets side have the new number,
    // since a login is made in that number's name.
    CoreLinks().RequestLogin(CoreLinks().MainWindow());
}

void OnRegistrationReply80(BCProtocolPacket& packet)
{
    if (!ConnectAnswered() || !g_owner || g_owner->GetUin() != 0)
        return;
    TellAndDrop(packet.m_requestSequence, BC_MSG_REGISTER_REPLY, REPLY_SUCCESS, 1);
    StopAfterRefusal();
}

void OnUserStatusChange(BCProtocolPacket& packet)
{
    uint32_t uin = uint32_t(packet.ReadInt());
    uint32_t ip = uint32_t(packet.ReadInt());
    uint32_t port = uint32_t(packet.ReadInt());
    uint32_t realIp = uint32_t(packet.ReadInt());
    uint8_t connectionType = packet.ReadByte();
    uint32_t flags = uint32_t(packet.ReadInt());
    uint16_t version = uint16_t(packet.ReadShort());
    uint16_t second = uint16_t(packet.ReadShort());
    // An invisible user is treated as one who left: the address fields just read are not used.
    if (flags & STATUS_INVISIBLE) {
        if (BCContact* contact = FindContactByUin(uin))
            SetContactOffline(contact);
        return;
    }
    ReportUserOnline(uin, ip, port, realIp, connectionType, flags, version, second);
}

void ReportUserOnline(uint32_t uin, uint32_t ip, uint32_t port, uint32_t realIp, uint8_t connectionType, uint32_t flags,
                      uint16_t version, uint16_t secondValue)
{
    // Do-not-disturb wins over away, so a user reported with both is shown with the first alone.
    if (flags & STATUS_DND)
        flags &= ~STATUS_AWAY;
    BCContact* contact = FindContactByUin(uin);
    // Contacts in other states, such as those awaiting authorization, are not put on line by a
    // report.
    if (!contact || (contact->GetState() != LIST_STATE_ONLINE && contact->GetState() != LIST_STATE_OFFLINE))
        return;
    contact->m_ip = ip;
    contact->m_port = port;
    // Without a real address the visible one is used for both, so m_realIp is 0 only if both were
    // reported as 0.
    contact->m_realIp = realIp ? realIp : ip;
    contact->m_connectionType = connectionType;
    contact->m_protocolVersion = version;
    contact->m_secondVersion = secondValue;
    contact->m_reported = 1;
    // A contact already on line only gets the new flags and a redraw; the alert, the sound and the
    // resumed events belong to the change from offline.
    if (contact->GetState() == LIST_STATE_ONLINE) {
        contact->m_statusFlags = flags;
        CoreLinks().RedrawContact(contact);
        return;
    }
    SetContactStatus(contact, LIST_STATE_ONLINE);
    contact->m_statusFlags = flags;
    // After the move: a change of state clears the mark, and a contact that
    // comes on line while the list is answered must stay on line at its end.
    contact->m_reported = 1;
    bool quiet = IsOwnerAway() || IsOwnerBusy() || IsScreenSaverRunning();
    // Being away, busy or behind a screen saver silences the alert only if the owner chose that
    // option.
    bool suppressed = quiet && g_owner && g_owner->m_preferences.m_disableOnlineAlert;
    if (!suppressed && contact->ShouldAlertOnline(false) && !contact->m_windows.ContainsKey(WINDOW_KIND_ONLINE_ALERT)) {
        BCOpenerRequest request;
        request.user = contact;
        request.kind = WINDOW_KIND_ONLINE_ALERT;
        request.templateId = 188;
        OpenOrActivate(contact, WINDOW_KIND_ONLINE_ALERT, WINDOW_NO_SUBKEY, request, false);
        if (SoundsOn())
            PlayIncomingSound("KivOnline");
    }
    // Runs once the contact has its new address and state, which events sent directly to the peer
    // depend on.
    CoreLinks().ResumePeerRequests(contact);
}

void OnUserOffline(BCProtocolPacket& packet)
{
    if (BCContact* contact = FindContactByUin(uint32_t(packet.ReadInt())))
        SetContactOffline(contact);
}

void SetContactOffline(BCContact* contact)
{
    // Transfers are cancelled while the contact still counts as on line. For a contact in another
    // state this part is skipped, but the session windows are told below in either case.
    if (contact->GetState() == LIST_STATE_ONLINE) {
        CancelUserTransfers(contact);
        SetContactStatus(contact, LIST_STATE_OFFLINE);
    }
    PostToAllSessionWindows(B_MSG_LISTENER_COMMAND, SESSION_EXPIRE_PEER, LPARAM(contact->GetUin()));
}

void OnUserFlagsChange(BCProtocolPacket& packet)
{
    uint32_t uin = uint32_t(packet.ReadInt());
    uint32_t flags = uint32_t(packet.ReadInt());
    BCContact* contact = FindContactByUin(uin);
    if (!contact || contact->GetState() != LIST_STATE_ONLINE)
        return;
    // Going invisible takes the same path as leaving; the new flags are not stored.
    if (flags & STATUS_INVISIBLE) {
        SetContactOffline(contact);
        return;
    }
    if (flags & STATUS_DND)
        flags &= ~STATUS_AWAY;
    contact->m_statusFlags = flags;
    CoreLinks().RedrawContact(contact);
}

void OnUserFound(BCProtocolPacket& packet)
{
    uint32_t uin = uint32_t(packet.ReadInt());
    if (uin <= 1000)
        return;
    BCWindowEntry* entry = FindWaiting(packet.m_requestSequence);
    // Checked before the texts are read, so nothing is built for a search whose window has gone.
    if (!entry)
        return;
    std::unique_ptr<char[]> nick(packet.ReadNewString());
    std::unique_ptr<char[]> first(packet.ReadNewString());
    std::unique_ptr<char[]> last(packet.ReadNewString());
    std::unique_ptr<char[]> email(packet.ReadNewString());
    uint8_t authorization = packet.ReadByte();
    auto* found = new BCContact(LIST_STATE_REPLY, uin, nick.get(), first.get(), last.get(), email.get(), authorization);
    // The window owns the contact once the post succeeds; otherwise it is freed here.
    if (!entry->Post(BC_MSG_ADDRESS_NODE_ADDED, WPARAM(packet.m_requestSequence), LPARAM(found)))
        delete found;
    // Restarts the entry's waiting time, because more users may follow. With an expiry of 120
    // seconds, a user found after 100 seconds lets the search wait until 220. The entry itself
    // stays for the reply that ends the search.
    entry->m_timeStamp = BCDateTime();
}

// Codes 10 and 30 add and remove a server, and 20 and 40 do the same for an external. The number
// read here is passed on as the item's version, and an unknown code is ignored.
void OnServerListUpdate(BCProtocolPacket& packet)
{
    uint16_t subCode = uint16_t(packet.ReadShort());
    int32_t number = packet.ReadInt();
    switch (subCode) {
    case 10:
    case 30:
        OnServerEntry(packet, subCode == 10, number);
        break;
    case 20:
        OnExternalAdd(packet, number);
        break;
    case 40:
        OnExternalRemove(packet, number);
        break;
    case 25: {
        std::unique_ptr<char[]> tip(packet.ReadNewString());
        // A tip of 600 characters keeps its first 512; the buffer is long enough for the
        // terminator because the text was longer.
        if (tip && strlen(tip.get()) > 512)
            tip[512] = '\0';
        BCPreferences::AddTip(number, tip ? tip.get() : "");
        if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
            proxy->SendGetTip(number);
        break;
    }
    case 60:
        if (g_owner) {
            BCDepartmentInfo& info = g_owner->m_preferences.m_departmentInfo;
            info.ReadFromPacket(number, packet);
            info.Save();
            info.SavePinHeader();
        }
        break;
    default:
        break;
    }
}

// Does one of three things: a packet is taken into the list, null with deliver set posts the whole
// list, and null without it frees the list. The packet belongs to the list only after the
// insertion, so an exception while reading leaves it with the caller.
void CollectOfflineMessages(BCProtocolPacket* packet, bool deliver)
{
    if (packet) {
        // Set before the trial reading, so that the event is read as a stored message, and kept
        // for the later delivery.
        packet->m_command = COMMAND_STORED_MESSAGE;
        // Read whole now: a message cut short is dropped here, not after 230.
        BCEvent probe(*packet, 0);
        int32_t time = ReadPacketTime(*packet);
        int index = 0;
        // Passing equal times keeps messages of the same second in order of arrival: with 5 and 9
        // stored, another 5 goes in at index 1.
        while (index < g_collected.GetCount()
               && ReadPacketTime(*static_cast<BCProtocolPacket*>(g_collected[index])) <= time)
            ++index;
        g_collected.InsertAt(index, packet);
        return;
    }
    if (!deliver) {
        g_collected.DeleteAllObjects<BCProtocolPacket>();
        return;
    }
    int count = g_collected.GetCount();
    int32_t last = 0;
    HWND target = CoreLinks().CommandWindow();
    for (int i = 0; i < count; ++i) {
        auto* stored = static_cast<BCProtocolPacket*>(g_collected[i]);
        // Read before the post, because the receiver may already have freed the packet afterwards.
        // As the list is in time order, the final value is the latest time.
        last = ReadPacketTime(*stored);
        if (!target || !PostMessageA(target, B_MSG_SESSION, B_SESS_PACKET, LPARAM(stored)))
            delete stored;
    }
    // Drops the pointers without deleting; each packet now belongs to the command window or has
    // been freed.
    g_collected.RemoveAll();
    // The acknowledgement names the latest time collected, so an empty list sends none.
    if (count > 0)
        if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
            proxy->SendAckOfflineMessages(last);
}

int CountCollectedOfflineMessages() { return g_collected.GetCount(); }

void OnContactListDone()
{
    // Acts on the last expected packet only. The test for 0 comes before the decrement, so an
    // extra packet cannot push the counter below 0.
    if (g_contactListPacketsLeft == 0 || --g_contactListPacketsLeft != 0)
        return;
    for (int i = g_contacts.GetCount() - 1; i >= 0; --i) {
        auto* contact = static_cast<BCContact*>(g_contacts[i]);
        // Contacts that no answer mentioned are taken as off line. The mark must have been cleared
        // before the list was asked for.
        if (!contact->m_reported)
            SetContactOffline(contact);
    }
    CoreLinks().SendNextPeerRequest();
}

void OnAuthorizationRefused(uint32_t uin)
{
    BCContact* contact = FindContactByUin(uin);
    if (contact && (contact->GetState() == LIST_STATE_ONLINE || contact->GetState() == LIST_STATE_OFFLINE)) {
        CancelUserTransfers(contact);
        SetContactStatus(contact, LIST_STATE_AWAITING);
        // Saved after the change of state, so the record holds the awaiting state.
        SaveUserRecord(contact, 1);
        OpenReasonNotice(contact, 18, KIND_REFUSED_NOTICE, nullptr);
        return;
    }
    // A user known but not on the list just changes state: no record is saved and no notice opens.
    if (BCContact* other = FindAnyUserByUin(uin); other && other->GetState() == LIST_STATE_NOT_LISTED)
        other->SetState(LIST_STATE_AWAITING);
}

void OnSystemMessage(BCProtocolPacket& packet)
{
    if (RegistrationWizardOpenAndSystemShown())
        return;
    int32_t number = packet.ReadInt();
    // A number not above the stored one has been shown before. With 8 stored, 8 is ignored and 9
    // is shown.
    if (!g_owner || number <= g_owner->m_preferences.m_serverMsgVersion)
        return;
    std::unique_ptr<char[]> texts[3];
    for (auto& text : texts)
        text.reset(packet.ReadNewString());
    // Stored only after the texts were read, so a packet cut short does not mark its message as
    // shown.
    g_owner->m_preferences.m_serverMsgVersion = number;
    g_owner->m_preferences.SaveServerMessageVersion();
    BCOpenerRequest request;
    request.user = g_owner;
    request.kind = KIND_SYSTEM_MESSAGE;
    request.templateId = 1561;
    request.text = "Kiv System Message";
    const char* shown[3] = {texts[0].get(), texts[1].get(), texts[2].get()};
    // The array and its texts end with this function, so the opener must finish with them before
    // it returns.
    request.data = shown;
    OpenOrActivate(g_owner, KIND_SYSTEM_MESSAGE, WINDOW_NO_SUBKEY, request, false);
}

void OnServerNotice330(BCProtocolPacket& packet)
{
    std::unique_ptr<char[]> first(packet.ReadNewString());
    std::unique_ptr<char[]> second(packet.ReadNewString());
    int32_t value = packet.ReadInt();
    uint8_t required = packet.ReadByte();
    std::unique_ptr<char[]> more[3];
    for (auto& text : more)
        text.reset(packet.ReadNewString());
    // Set before any early return, so the flag follows the latest notice even when no window is
    // opened. Any value but 1 clears it.
    g_updateRequired = required == 1;
    if (!g_owner)
        return;
    if (g_owner->m_windows.ContainsKey(KIND_PATCH)) {
        // With the window already open a second one is not made, but a required update still takes
        // the owner off line.
        if (g_updateRequired)
            CoreLinks().GoOffline(0, 0);
        return;
    }
    if (CoreLinks().IsRegistrationWizardOpen())
        return;
    const char* texts[5] = {first.get(), second.get(), more[0].get(), more[1].get(), more[2].get()};
    BCOpenerRequest request;
    request.user = g_owner;
    request.kind = KIND_PATCH;
    request.templateId = 227;
    request.data = texts;
    // The lowest bit tells whether the update is required and the bits above hold the value: 5
    // gives 11 when required and 10 when not.
    request.value = (intptr_t(value) << 1) | (g_updateRequired ? 1 : 0);
    OpenOrActivate(g_owner, KIND_PATCH, WINDOW_NO_SUBKEY, request, false);
}

void OnServerRedirect(BCProtocolPacket& packet)
{
    bool wizard = CoreLinks().IsRegistrationWizardOpen();
    if (wizard) {
        // During registration the waiting windows are told of the redirect and forgotten before
        // the connection is dropped, so they are no longer in the list when GoOffline runs.
        g_pendingRequests.PostToAll(BC_MSG_SERVER_REDIRECT, 0, 0);
        g_pendingRequests.ForgetAll();
    }
    bool loggedIn = CoreLinks().IsLoggedIn();
    if (!loggedIn)
        g_isReconnect = true;
    // Read whole before anything changes.
    std::unique_ptr<char[]> host(packet.ReadNewString());
    int32_t port = packet.ReadInt();
    uint8_t permanence = packet.ReadByte();
    CoreLinks().GoOffline(0, loggedIn ? 0 : 1);
    delete[] g_defaultServerHost;
    const char* text = host ? host.get() : "";
    // The global owns its text, so it gets a copy; host is freed at the end of this function.
    g_defaultServerHost = new char[strlen(text) + 1];
    strcpy(g_defaultServerHost, text);
    g_defaultServerPort = port;
    // The value 10 makes the new server lasting: it moves to the front of the owner's list and is
    // saved. Any other value leaves the list alone and only marks the redirect target for use.
    if (permanence == 10 && g_owner) {
        BCServerList& servers = g_owner->m_preferences.m_servers;
        int index = 0;
        BCServerEntry* entry = servers.FindByHostPort(text, port, &index);
        if (entry)
            servers.RemoveAt(index);
        else
            entry = new BCServerEntry(text, port, 0);
        servers.InsertAt(0, entry);
        SaveDefaultServer(port, text);
        g_owner->m_preferences.m_currentServer = 0;
        g_owner->m_preferences.m_firstServerTried = 0;
        CoreLinks().SaveOwnerPrefsGroup(12);
    } else if (permanence != 10)
        g_useRedirectTarget = true;
    // While the wizard is open no new connection is started from here.
    if (!wizard)
        CoreLinks().GoOnline(CoreLinks().MainWindow(), 0, 0);
}

void OnServerRelayRequest(BCProtocolPacket& packet)
{
    int32_t first = packet.ReadInt();
    // Not needed, but it must be read to reach the third number, which is the window's key.
    packet.ReadInt();
    uint32_t third = uint32_t(packet.ReadInt());
    PostToSessionWindow(third, B_MSG_LISTENER_COMMAND, SESSION_ABORT_WAIT, LPARAM(first));
}

void OnServerRelayReply(BCProtocolPacket& packet)
{
    int32_t a = packet.ReadInt();
    int32_t b = packet.ReadInt();
    int32_t c = packet.ReadInt();
    uint8_t d = packet.ReadByte();
    int32_t key = packet.ReadInt();
    int32_t value = packet.ReadInt();
    uint16_t version = uint16_t(packet.ReadShort());
    // For these versions the last two numbers are not used, so the search below runs with key 0.
    if (version <= 1)
        key = value = 0;
    if (!FindSessionRecord(uint32_t(key))) {
        // No window here has that key, so the server is asked for a relay instead, with the two
        // numbers in swapped order. Version 1 gives (a, 0, 0).
        CoreLinks().RequestServerRelay(a, value, key);
        return;
    }
    // The window gets a new packet with the fields in the order they were read, including a key
    // and value that were set to 0 above.
    auto* record = new BCProtocolPacket(350, 0);
    record->WriteLong(a);
    record->WriteLong(b);
    record->WriteLong(c);
    record->WriteByte(d);
    record->WriteLong(key);
    record->WriteLong(value);
    record->WriteShort(int16_t(version));
    if (!PostToSessionWindow(uint32_t(key), B_MSG_LISTENER_COMMAND, SESSION_CONNECT_BACK, LPARAM(record)))
        delete record;
}

void OnRelayFailed(BCProtocolPacket& packet)
{
    // The packet has the field order of the relay reply: three integers, a byte and two more
    // integers. The last of these names the window whose wait is to stop.
    packet.Seek(0);
    int32_t first = packet.ReadInt();
    packet.ReadInt();
    packet.ReadInt();
    packet.ReadByte();
    packet.ReadInt();
    uint32_t key = uint32_t(packet.ReadInt());
    PostToSessionWindow(key, B_MSG_LISTENER_COMMAND, SESSION_ABORT_WAIT, LPARAM(first));
}

// False means that no window has this key or that the post failed; a caller that passed an object
// in lParam still owns it then.
bool PostToSessionWindow(uint32_t key, UINT message, WPARAM wParam, LPARAM lParam)
{
    BCSessionWindowRecord* record = FindSessionRecord(key);
    return record && PostMessageA(record->window, message, wParam, lParam);
}

// The same lParam goes to each window, so it must be a plain value and not an object that a
// receiver would free.
void PostToAllSessionWindows(UINT message, WPARAM wParam, LPARAM lParam)
{
    for (int i = 0; i < g_sessionWindows.GetCount(); ++i)
        PostMessageA(static_cast<BCSessionWindowRecord*>(g_sessionWindows[i])->window, message, wParam, lParam);
}

void ClearSessionWindowRecords() { g_sessionWindows.DeleteAllObjects<BCSessionWindowRecord>(); }

void OnSocketsEvent(WPARAM type, LPARAM lParam)
{
    // For type 3 lParam is the key of a window that is to be forgotten and not a pointer, so this
    // case must be settled before the cast below.
    if (type == 3) {
        for (int i = 0; i < g_sessionWindows.GetCount(); ++i)
            if (static_cast<BCSessionWindowRecord*>(g_sessionWindows[i])->key == uint32_t(lParam)) {
                delete static_cast<BCSessionWindowRecord*>(g_sessionWindows.RemoveAt(i));
                break;
            }
        return;
    }
    auto* packet = reinterpret_cast<BCProtocolPacket*>(lParam);
    if (!packet)
        return;
    // Type 4's record lives only while its sender waits: read, never deleted.
    std::unique_ptr<BCProtocolPacket> owned(type == 4 ? nullptr : packet);
    // A read past the end of a short packet throws. The exception stops here and does not reach
    // the caller, and the packet is still freed if it is owned.
    try {
        packet->Seek(0);
        if (type == 4) {
            // The record gives the key first and then the window handle as 32 bits, widened
            // without a sign. From now on PostToSessionWindow can reach that window.
            uint32_t key = uint32_t(packet->ReadInt());
            auto window = HWND(intptr_t(uint32_t(packet->ReadInt())));
            g_sessionWindows.Add(new BCSessionWindowRecord{key, window});
        } else if (type == 11) {
            // Only a relay that names one of the session windows by its key
            // stops that window's wait. A connect-back record carries the
            // peer's version in that field, never a window's port: it goes
            // to the server whatever the version.
            if (packet->m_requestSequence != 0 && packet->m_tries < 2 && FindSessionRecord(packet->m_requestSequence)) {
                int32_t value = packet->ReadInt();
                PostToSessionWindow(packet->m_requestSequence, B_MSG_LISTENER_COMMAND, SESSION_ABORT_WAIT,
                                    LPARAM(value));
            } else if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
                proxy->SendRelayReply(*packet);
        } else {
            // Packets of the remaining types carry the three numbers of a relay request, which are
            // passed on unchanged.
            int32_t a = packet->ReadInt();
            int32_t b = packet->ReadInt();
            int32_t c = packet->ReadInt();
            CoreLinks().RequestServerRelay(a, b, c);
        }
    } catch (const ZCException&) {
    }
}
