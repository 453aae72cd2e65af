// What each concern of the command dispatcher keeps between datagrams, one
// small object each: sign-in, message delivery, broadcasts and the lists.
#pragma once
#include "BCBroadcastQueue.h"
#include "BCExternalList.h"
#include "BCForwardPacing.h"
#include "BCSession.h"
#include <cstdint>
#include <deque>
#include <map>

// A new sign-in from the address of a live one replaces it only once its
// password is verified; until then its session waits here.
struct BCSignInState {
    BCSignInState() = default;
    ~BCSignInState()
    {
        for (auto& pending : pendingHellos)
            delete pending.second;
    }
    BCSignInState(const BCSignInState&) = delete;
    BCSignInState& operator=(const BCSignInState&) = delete;

    std::map<uint32_t, BCSession*> pendingHellos;
};

// Acknowledged messages waiting for room in the database queue: they were
// held in memory already (parked behind a window), so the bound only guards
// against a database that never takes them. A whole server's windows and
// overflow queues signing off at once must fit.
constexpr size_t BC_MAX_KEPT_STORES = 200000;

struct BCDeliveryState {
    BCDeliveryState() = default;
    ~BCDeliveryState()
    {
        for (BCServerPacket* chain : unsaved)
            FreePacketChain(chain);
    }
    BCDeliveryState(const BCDeliveryState&) = delete;
    BCDeliveryState& operator=(const BCDeliveryState&) = delete;

    BCForwardPacing pacing;
    // Second sequences of the 870 parts this server builds.
    uint16_t messageCounter = 0;
    // Acknowledged messages to store that the database queue had no room
    // for, oldest first: posted again until it takes them.
    std::deque<BCServerPacket*> unsaved;
};

struct BCBroadcastState {
    BCBroadcastQueue queue;
    uint32_t counter = 1;
};

// The externals list and its last entry, which the sign-in reply names.
struct BCListState {
    BCExternalList externals;
    uint16_t externalsVersion = 0;
};
