// Address table lookups with expiry of idle entries.
#include "BCAddressTable.h"
#include "BCResendQueue.h"
#include "BCUdpPort.h"
#include "BCUserTable.h"
#include "ServerClock.h"
#include <new>

BCOnlineUser* BCAddressTable::FindOrCreate(const sockaddr_in& address, int create)
{
    uint32_t now = ServerNow();
    bool expiring = true;
    for (BCSession* s = m_list.GetHead(); s;) {
        BCSession* next = s->listNext;
        if (CompareAddress(s, address) == 0) {
            s->deadline = now;
            m_list.MoveToTail(s);
            return s->owner;
        }
        if (expiring && now - s->deadline > BC_ADDRESS_IDLE)
            Remove(s->owner);
        else
            expiring = false;
        s = next;
    }
    if (!create)
        return nullptr;

    auto* entry = new (std::nothrow) BCOnlineUser(0);
    auto* session = entry ? new (std::nothrow) BCSession : nullptr;
    if (!session) {
        delete entry;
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
