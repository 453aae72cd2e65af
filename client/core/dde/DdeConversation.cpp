// Conversations and string handles: the server's record of a client and
// the client side of a conversation with another program.
#include "BCDDE.h"
#include <cstring>

// Wraps DDEML's string handles and conversations in objects that release what they hold. Outgoing
// transactions funnel through Transact, which waits for the reply and keeps the status word; the
// server's records of clients merely hold the topic handle. Both kinds rely on the server's
// instance, so they must be released before it is uninitialized.
IMPLEMENT_DYNCREATE(BCDDECountedObject, CObject)
IMPLEMENT_DYNCREATE(BCHSZ, CObject)
IMPLEMENT_DYNCREATE(BCDDEConv, BCDDECountedObject)

namespace {
constexpr DWORD DDE_TIMEOUT = 5000;
}

int BCDDECountedObject::Release()
{
    // Kept in a local because the member is gone once the object deletes itself.
    int count = --m_refCount;
    if (count <= 0)
        delete this;
    return count;
}

void BCHSZ::Free()
{
    if (m_handle)
        DdeFreeStringHandle(m_instance, m_handle);
    m_handle = nullptr;
}

void BCHSZ::Create(BCDDEServer* server, const char* text)
{
    // The old handle goes first, so a null server or text simply leaves this object empty;
    // Shutdown uses that to free the service name.
    Free();
    if (!server || !text)
        return;
    m_instance = server->GetInstance();
    m_handle = DdeCreateStringHandleA(m_instance, text, CP_WINANSI);
}

BCDDEConv::BCDDEConv(BCDDEServer* server, HCONV conversation, HSZ topic)
    : m_server(server), m_conversation(conversation), m_topic(topic)
{
    if (m_topic)
        DdeKeepStringHandle(server->GetInstance(), m_topic);
}

BCDDEConv::~BCDDEConv()
{
    if (m_topic) {
        if (m_server)
            DdeFreeStringHandle(m_server->GetInstance(), m_topic);
        return;
    }
    // A client side conversation still open is ended and leaves the list.
    if (m_conversation) {
        DdeDisconnect(m_conversation);
        POSITION at = m_server->m_conversations.Find(this);
        if (at)
            m_server->m_conversations.RemoveAt(at);
    }
}

BOOL BCDDEConv::Connect(const char* service, const char* topic)
{
    // A null service or topic becomes a null handle, which DDEML takes as a wildcard.
    BCHSZ serviceHandle(m_server, service), topicHandle(m_server, topic);
    m_conversation = DdeConnect(m_server->GetInstance(), serviceHandle, topicHandle, nullptr);
    if (!m_conversation) {
        m_server->Trace("Failed to connect to %s|%s. Error %u", service, topic, m_server->GetLastError());
        return FALSE;
    }
    m_server->AddConversationToList(this);
    return TRUE;
}

BOOL BCDDEConv::Disconnect()
{
    if (!m_conversation)
        return FALSE;
    HCONV conversation = m_conversation;
    m_conversation = nullptr;
    DdeDisconnect(conversation);
    // The list's reference goes; the object goes too unless its holder
    // keeps a reference of its own.
    AddRef();
    m_server->RemoveConversation(conversation);
    Release();
    return TRUE;
}

BOOL BCDDEConv::AdviseData(UINT, const char*, const char*, void*, DWORD) { return FALSE; }

BOOL BCDDEConv::Transact(const void* data, DWORD size, const char* item, UINT format, UINT type, HDDEDATA* result)
{
    if (!m_conversation)
        return FALSE;
    BCHSZ itemHandle;
    if (item)
        itemHandle.Create(m_server, item);
    m_lastResult = 0;
    // This waits up to 5000 ms, and DDEML runs a message loop meanwhile, so the server's callback
    // can be entered before it returns.
    HDDEDATA answer = DdeClientTransaction(static_cast<LPBYTE>(const_cast<void*>(data)), size, m_conversation,
                                           itemHandle, format, type, DDE_TIMEOUT, &m_lastResult);
    if (result)
        *result = answer;
    return answer != nullptr;
}

BOOL BCDDEConv::Request(const char* item, void** data, DWORD* size)
{
    *data = nullptr;
    *size = 0;
    HDDEDATA answer = nullptr;
    if (!Transact(nullptr, 0, item, CF_TEXT, XTYP_REQUEST, &answer))
        return FALSE;
    DWORD length = DdeGetData(answer, nullptr, 0, 0);
    // The extra byte lets the caller read the block as text. Four bytes "abc" plus NUL give a
    // block of 5 and a size of 4.
    char* copy = new char[length + 1];
    DdeGetData(answer, reinterpret_cast<LPBYTE>(copy), length, 0);
    copy[length] = '\0';
    DdeFreeDataHandle(answer);
    *data = copy;
    *size = length;
    return TRUE;
}

// Only starts the link; the data come later through the server's AdviseData.
BOOL BCDDEConv::Advise(const char* item) { return Transact(nullptr, 0, item, CF_TEXT, XTYP_ADVSTART, nullptr); }

BOOL BCDDEConv::Execute(const char* command)
{
    return Transact(command, DWORD(strlen(command) + 1), nullptr, 0, XTYP_EXECUTE, nullptr);
}

BOOL BCDDEConv::Poke(UINT format, const char* item, const void* data, DWORD size)
{
    // A counter, not a flag, since another poke can start while this one waits.
    ++m_server->m_ownPokes;
    BOOL ok = Transact(data, size, item, format, XTYP_POKE, nullptr);
    --m_server->m_ownPokes;
    return ok;
}
