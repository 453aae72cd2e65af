// Sessions of clients that are not signed in, found by socket address
// through a hash (forged addresses may make very many) and kept in order of
// last use; an idle one goes after 30 seconds.
#pragma once
#include "BCSession.h"
#include <winsock2.h>
#include <unordered_map>

class BCOnlineUser;
class BCResendQueue;

constexpr uint32_t BC_ADDRESS_IDLE = 30;

class BCAddressTable {
public:
    explicit BCAddressTable(BCResendQueue& resends) : m_resends(resends) {}
    ~BCAddressTable() { RemoveAll(); }
    BCAddressTable(const BCAddressTable&) = delete;
    BCAddressTable& operator=(const BCAddressTable&) = delete;

    // The entry (UIN 0) of that address, made when missing and create is
    // set; removes idle entries at the head on the way.
    BCOnlineUser* FindOrCreate(const sockaddr_in& address, int create);
    // Frees the entry with its session and every packet of it.
    void Remove(BCOnlineUser* entry);
    void RemoveAll();

    int GetCount() const { return m_list.GetCount(); }
    BCSession* GetHead() const { return m_list.GetHead(); }

private:
    static uint64_t Key(const sockaddr_in& address);

    BCResendQueue& m_resends;
    BCSessionList m_list;
    std::unordered_map<uint64_t, BCSession*> m_byAddress;
};
