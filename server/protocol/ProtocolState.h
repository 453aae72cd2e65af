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
