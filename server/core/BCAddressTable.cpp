// Address table lookups with expiry of idle entries.
#include "BCAddressTable.h"
#include "BCResendQueue.h"
#include "BCUdpPort.h"
#include "BCUserTable.h"
#include "ServerClock.h"
#include <cstring>
#include <new>

uint64_t BCAddressTable::Key(const sockaddr_in& address)
{
    // Family, port and IPv4 address: what SameAddress compares.
    uint64_t key = 0;
    memcpy(&key, &address, 8);
    return key;
}

BCOnlineUser* BCAddressTable::FindOrCreate(const sockaddr_in& address, int create)
{
    uint32_t now = ServerNow();
    // The list is in order of last use: idle entries are at its head. An
    // idle entry's own client revives it.
    while (BCSession* s = m_list.GetHead()) {
        if (now - s->deadline <= BC_ADDRESS_IDLE || SameAddress(s->clientAddress, address))
            break;
        Remove(s->owner);
    }
    auto found = m_byAddress.find(Key(address));
    if (found != m_byAddress.end()) {
        BCSession* s = found->second;
        s->deadline = now;
        m_list.MoveToTail(s);
        return s->owner;
    }
    if (!create)
        return nullptr;

    auto* entry = new (std::nothrow) BCOnlineUser(0);
    auto* session = entry ? new (std::nothrow) BCSession : nullptr;
    if (!session) {
        delete entry;
        return nullptr;
    }
    try {
        m_byAddress[Key(address)] = session;
    } catch (const std::bad_alloc&) {
        delete entry;
        delete session;
        return nullptr;
    }
    entry->session = session;
    session->owner = entry;
    session->SetAddress(address);
    session->deadline = now;
    m_list.Append(session);
    return entry;
}

void BCAddressTable::Remove(BCOnlineUser* entry)
{
    if (!entry)
        return;
    if (BCSession* s = entry->session) {
        auto it = m_byAddress.find(Key(s->clientAddress));
        if (it != m_byAddress.end() && it->second == s)
            m_byAddress.erase(it);
        m_list.Unlink(s);
        m_resends.DropUserPackets(s);
    }
    delete entry; // frees the session with it
}

void BCAddressTable::RemoveAll()
{
    while (BCSession* s = m_list.GetHead())
        Remove(s->owner);
}
