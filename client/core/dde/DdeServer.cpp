// The DDE server object: its DDEML instance and service name, the callback
// that turns transactions into calls on topics, and its conversations.
#include "BCDDE.h"
#include <mbstring.h>
#include <cstdarg>
#include <cstring>
#include <vector>

// Runs the DDEML side of the service. Create starts an instance, registers the name and fills the
// system topic; from then on Callback passes the known transaction types to Dispatch, which copies
// incoming data, calls the topic through the virtual functions and turns the result into DDEML's
// return value. Conversations join the list on confirm or Connect and leave it on disconnect or
// Shutdown. An accepted poke queues its topic and item by name, and a timer sends the advise
// afterwards. The current server, the queue and the timer are shared by the whole module.
IMPLEMENT_DYNCREATE(BCDDEServer, CObject)

namespace {

// DDEML gives the callback no pointer to an object, so the server in use is kept here. A later
// Create replaces it, and callbacks then go to the new server.
BCDDEServer* g_callbackServer = nullptr;

// Advises of a poke go out once the poke is acknowledged, from the thread's
// next message.
std::vector<std::pair<std::string, std::string>> g_pendingAdvises;
// Nonzero while a timer is set, so that several pokes share one timer.
UINT_PTR g_adviseTimer = 0;

void CALLBACK SendPendingAdvises(HWND, UINT, UINT_PTR, DWORD)
{
    // A thread timer repeats until it is killed. The id is cleared before any advise goes out, so
    // a poke handled meanwhile can set a new timer.
    KillTimer(nullptr, g_adviseTimer);
    g_adviseTimer = 0;
    // The queue is moved out first, because posting an advise can bring callbacks that add to it,
    // and growing the vector would break the loop.
    auto pending = std::move(g_pendingAdvises);
    g_pendingAdvises.clear();
    BCDDEServer* server = g_callbackServer;
    for (const auto& advise : pending) {
        // Names are looked up again here, as the server or the topic may have changed since the
        // poke. What is no longer found is skipped.
        BCDDETopic* topic = server ? server->FindTopic(advise.first.c_str()) : nullptr;
        if (topic)
            server->PostAdvise(topic, topic->FindItem(advise.second.c_str()));
    }
}

void PostAdviseLater(const std::string& topic, const std::string& item)
{
    g_pendingAdvises.emplace_back(topic, item);
    if (!g_adviseTimer)
        g_adviseTimer = SetTimer(nullptr, 0, 0, &SendPendingAdvises);
}

// The first 260 bytes of execute and poke data must hold the text's NUL.
constexpr DWORD DDE_TEXT_LIMIT = 260;

} // namespace

bool SameDdeName(const std::string& a, const char* b)
{
    // A null b matches nothing. The multi-byte compare keeps a trail byte from being taken for a
    // letter.
    return b
           && _mbsicmp(reinterpret_cast<const unsigned char*>(a.c_str()), reinterpret_cast<const unsigned char*>(b))
                  == 0;
}

BCDDEServer::BCDDEServer() = default;

BCDDEServer::~BCDDEServer()
{
    Shutdown();
    if (g_callbackServer == this)
        g_callbackServer = nullptr;
}

BOOL BCDDEServer::Create(const char* serviceName, DWORD, DWORD* instance)
{
    // Set before DDEML starts, since callbacks can arrive while Create is still running.
    g_callbackServer = this;
    // DdeInitialize takes a nonzero value as an existing instance to change; 0 asks for a new one.
    m_instance = 0;
    if (DdeInitializeA(&m_instance, &BCDDEServer::Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR)
        return FALSE;
    if (instance)
        *instance = m_instance;
    m_serviceName = serviceName ? serviceName : "";
    m_serviceHandle.Create(this, m_serviceName.c_str());
    m_systemTopic.SetName("System");
    AddTopic(&m_systemTopic);
    m_topicsItem.SetName("Topics");
    m_sysItemsItem.SetName("SysItems");
    m_topicItemListItem.SetName("TopicItemList");
    m_formatsItem.SetName("Formats");
    for (BCDDEItem* item : {static_cast<BCDDEItem*>(&m_topicsItem), static_cast<BCDDEItem*>(&m_sysItemsItem),
                            static_cast<BCDDEItem*>(&m_topicItemListItem), static_cast<BCDDEItem*>(&m_formatsItem)})
        m_systemTopic.AddItem(item);
    DdeNameService(m_instance, m_serviceHandle, nullptr, DNS_REGISTER);
    m_created = TRUE;
    // The service is already registered and m_created is set, so OnCreate may post advises. If it
    // returns FALSE, the service still runs until Shutdown.
    return OnCreate();
}

void BCDDEServer::Shutdown()
{
    // Makes repeated calls harmless, as when a derived destructor and then this class's destructor
    // both shut down.
    if (!m_created)
        return;
    // Each entry is taken off the list before its conversation ends, so the list never holds a
    // released record. A server side record frees its topic handle here, while the instance still
    // exists.
    while (!m_conversations.IsEmpty()) {
        auto* conversation = static_cast<BCDDEConv*>(m_conversations.RemoveHead());
        DdeDisconnect(conversation->GetHandle());
        conversation->Release();
    }
    DdeNameService(m_instance, m_serviceHandle, nullptr, DNS_UNREGISTER);
    // Frees the service name's handle, which must happen before DdeUninitialize ends the instance.
    m_serviceHandle.Create(nullptr, nullptr);
    DdeUninitialize(m_instance);
    m_created = FALSE;
}

UINT BCDDEServer::GetLastError() { return DdeGetLastError(m_instance); }

HDDEDATA BCDDEServer::CustomCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

BOOL BCDDEServer::AddTopic(BCDDETopic* topic)
{
    // Adding a topic twice changes nothing. This matters when Create runs again, because Shutdown
    // leaves the topics in the list.
    if (m_topics.Find(topic))
        return TRUE;
    m_topics.AddTail(topic);
    topic->m_server = this;
    topic->AddItem(&m_topicItemListItem);
    topic->AddItem(&m_formatsItem);
    return TRUE;
}

BCDDETopic* BCDDEServer::FindTopic(const char* name)
{
    // Case is ignored, so "SYSTEM" finds "System". Of two topics with equal names, the one added
    // first answers.
    for (POSITION pos = m_topics.GetHeadPosition(); pos;) {
        auto* topic = static_cast<BCDDETopic*>(m_topics.GetNext(pos));
        if (SameDdeName(topic->GetName(), name))
            return topic;
    }
    return nullptr;
}

BOOL BCDDEServer::Request(UINT format, const char* topic, const char* item, void** data, DWORD* size)
{
    BCDDETopic* found = FindTopic(topic);
    return found ? found->Request(format, item, data, size) : FALSE;
}

void BCDDEServer::FinishRequest(const char*, void*, DWORD) {}

BOOL BCDDEServer::Poke(UINT format, const char* topic, const char* item, const void* data, DWORD size)
{
    BCDDETopic* found = FindTopic(topic);
    return found ? found->Poke(format, item, data, size) : FALSE;
}

BOOL BCDDEServer::AdviseData(UINT, HCONV, const char*, const char*, const void*, DWORD) { return FALSE; }

BOOL BCDDEServer::Execute(const char* topic, const void* command, DWORD size)
{
    BCDDETopic* found = FindTopic(topic);
    return found ? found->Execute(command, size) : FALSE;
}

void BCDDEServer::Trace(const char*, ...) {}

BOOL BCDDEServer::CanAdvise(UINT format, const char* topic, const char* item)
{
    BCDDETopic* found = FindTopic(topic);
    return found ? found->CanAdvise(format, item) : FALSE;
}

BOOL BCDDEServer::PostAdvise(BCDDETopic* topic, BCDDEItem* item)
{
    // Without an instance there is nobody to tell, and a null item is what a failed lookup in the
    // pending queue passes.
    if (!m_created || !topic || !item)
        return FALSE;
    BCHSZ topicHandle(this, topic->GetName().c_str()), itemHandle(this, item->GetName().c_str());
    // DDEML answers this with an XTYP_ADVREQ callback for the links on the pair, and the value is
    // fetched there through Request.
    return DdePostAdvise(m_instance, topicHandle, itemHandle);
}

BCDDEConv* BCDDEServer::AddConversation(HCONV conversation, HSZ topic)
{
    auto* record = new BCDDEConv(this, conversation, topic);
    AddConversationToList(record);
    return record;
}

void BCDDEServer::AddConversationToList(BCDDEConv* conversation)
{
    conversation->AddRef();
    m_conversations.AddTail(conversation);
}

int BCDDEServer::RemoveConversation(HCONV conversation)
{
    for (POSITION pos = m_conversations.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the entry's own position is saved for RemoveAt.
        POSITION at = pos;
        auto* record = static_cast<BCDDEConv*>(m_conversations.GetNext(pos));
        if (record->GetHandle() == conversation) {
            m_conversations.RemoveAt(at);
            // May delete the record when the list held the last reference, so it must not be used
            // afterwards.
            record->Release();
            return 1;
        }
    }
    return 0;
}

bool BCDDEServer::IsOwnClientConversation(HCONV conversation)
{
    BCDDEConv* record = conversation ? FindConversation(conversation) : nullptr;
    return record && record->IsClientSide();
}

BCDDEConv* BCDDEServer::FindConversation(HCONV conversation)
{
    for (POSITION pos = m_conversations.GetHeadPosition(); pos;) {
        auto* record = static_cast<BCDDEConv*>(m_conversations.GetNext(pos));
        if (record->GetHandle() == conversation)
            return record;
    }
    return nullptr;
}

std::string BCDDEServer::GetStringHandleText(HSZ handle)
{
    if (!handle)
        return "<null>";
    // DDE strings have at most 255 characters, so 256 bytes hold one with its NUL.
    char text[256];
    if (!DdeQueryStringA(m_instance, handle, text, sizeof text, CP_WINANSI))
        return "<error>";
    return text;
}

HDDEDATA BCDDEServer::WildConnect(HSZ topic, HSZ service)
{
    // A null service or topic is the client's wildcard: any service matches, and a null topic
    // offers every topic in the list.
    if (service && !SameDdeName(m_serviceName, GetStringHandleText(service).c_str()))
        return nullptr;
    std::vector<BCDDETopic*> topics;
    if (topic) {
        BCDDETopic* found = FindTopic(GetStringHandleText(topic).c_str());
        if (!found)
            return nullptr;
        topics.push_back(found);
    } else {
        for (POSITION pos = m_topics.GetHeadPosition(); pos;)
            topics.push_back(static_cast<BCDDETopic*>(m_topics.GetNext(pos)));
    }
    if (topics.empty())
        return nullptr;
    // The handles go with the data to the client's DDEML.
    std::vector<HSZPAIR> pairs;
    for (BCDDETopic* t : topics)
        pairs.push_back({DdeCreateStringHandleA(m_instance, m_serviceName.c_str(), CP_WINANSI),
                         DdeCreateStringHandleA(m_instance, t->GetName().c_str(), CP_WINANSI)});
    // A pair of null handles ends the array. A server with three topics thus answers a null topic
    // with four pairs.
    pairs.push_back({nullptr, nullptr});
    return DdeCreateDataHandle(m_instance, reinterpret_cast<LPBYTE>(pairs.data()),
                               DWORD(pairs.size() * sizeof(HSZPAIR)), 0, nullptr, 0, 0);
}

HDDEDATA BCDDEServer::Dispatch(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data)
{
    std::string topic = hsz1 ? GetStringHandleText(hsz1) : std::string();
    std::string item = hsz2 ? GetStringHandleText(hsz2) : std::string();
    // Received data are read within the handle's own size.
    auto access = [&](std::vector<char>& bytes) {
        DWORD size = 0;
        LPBYTE p = data ? DdeAccessData(data, &size) : nullptr;
        if (p)
            bytes.assign(p, p + size);
        if (data)
            DdeUnaccessData(data);
        return p != nullptr;
    };
    switch (type) {
    case XTYP_CONNECT:
        // DDEML filters connects by registered service name by default, so the topic decides here.
        // TRUE accepts the conversation.
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(FindTopic(topic.c_str()) != nullptr));
    case XTYP_WILDCONNECT:
        return WildConnect(hsz1, hsz2);
    case XTYP_CONNECT_CONFIRM:
        AddConversation(conversation, hsz1);
        return nullptr;
    case XTYP_DISCONNECT:
        // Also reached when the partner ends a conversation this client opened; the list's
        // reference goes, and the holder's own keeps the object alive.
        RemoveConversation(conversation);
        return nullptr;
    case XTYP_REQUEST:
    // An advise request is answered just like a plain request, so a link delivers the item's value
    // at this moment.
    case XTYP_ADVREQ: {
        void* answer = nullptr;
        DWORD size = 0;
        if (!Request(format, topic.c_str(), item.c_str(), &answer, &size))
            return nullptr;
        // DDEML copies the answer into its own handle, which must carry the item and format asked
        // for. FinishRequest therefore gets the block only after the copy is made.
        HDDEDATA handle = DdeCreateDataHandle(m_instance, static_cast<LPBYTE>(answer), size, 0, hsz2, format, 0);
        FinishRequest(topic.c_str(), answer, size);
        return handle;
    }
    case XTYP_ADVSTART:
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(CanAdvise(format, topic.c_str(), item.c_str())));
    case XTYP_ADVDATA: {
        std::vector<char> bytes;
        // The result is not needed: a notice without data reaches AdviseData with size 0.
        access(bytes);
        BOOL ok = AdviseData(format, conversation, topic.c_str(), item.c_str(), bytes.data(), DWORD(bytes.size()));
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(ok ? DDE_FACK : DDE_FNOTPROCESSED));
    }
    case XTYP_POKE: {
        std::vector<char> bytes;
        if (!access(bytes) || !Poke(format, topic.c_str(), item.c_str(), bytes.data(), DWORD(bytes.size())))
            return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(DDE_FNOTPROCESSED));
        CONVINFO info = {};
        // DDEML requires the structure's size to be set before the query.
        info.cb = sizeof info;
        // A poke of this instance's own client conversation is not advised.
        bool self = DdeQueryConvInfo(conversation, QID_SYNC, &info)
                    && ((info.wStatus & ST_ISSELF) || IsOwnClientConversation(info.hConvPartner));
        // DDEML calls back inside this instance's own poke transaction.
        self = self || m_ownPokes > 0;
        if (!self)
            PostAdviseLater(topic, item);
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(DDE_FACK));
    }
    case XTYP_EXECUTE: {
        std::vector<char> bytes;
        bool ok = access(bytes);
        // The NUL must come within the data and within the first 260 bytes: index 259 is accepted,
        // index 260 is refused. Execute still receives the full size.
        DWORD limit = DWORD(bytes.size()) < DDE_TEXT_LIMIT ? DWORD(bytes.size()) : DDE_TEXT_LIMIT;
        ok = ok && memchr(bytes.data(), 0, limit) != nullptr
             && Execute(topic.c_str(), bytes.data(), DWORD(bytes.size()));
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(ok ? DDE_FACK : DDE_FNOTPROCESSED));
    }
    default:
        return CustomCallback(type, format, conversation, hsz1, hsz2, data, 0, 0);
    }
}

HDDEDATA CALLBACK BCDDEServer::Callback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                        ULONG_PTR data1, ULONG_PTR data2)
{
    BCDDEServer* server = g_callbackServer;
    if (!server)
        return nullptr;
    try {
        switch (type) {
        case XTYP_CONNECT:
        case XTYP_WILDCONNECT:
        case XTYP_CONNECT_CONFIRM:
        case XTYP_DISCONNECT:
        case XTYP_REQUEST:
        case XTYP_ADVREQ:
        case XTYP_ADVSTART:
        case XTYP_ADVDATA:
        case XTYP_POKE:
        case XTYP_EXECUTE:
            return server->Dispatch(type, format, conversation, hsz1, hsz2, data);
        default:
            // Other types, such as registration notices, keep data1 and data2, which Dispatch does
            // not take.
            return server->CustomCallback(type, format, conversation, hsz1, hsz2, data, data1, data2);
        }
    } catch (const std::bad_alloc&) {
        // An exception must not pass through DDEML's frames. Null reads as refused, no data or not
        // processed, depending on the transaction.
        return nullptr;
    }
}
