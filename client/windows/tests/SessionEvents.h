// The events the session proxy handed back to its (absent) command window
// in a dialog test: to whom, of which type, with which text.
#pragma once
#include "BCProtocolPacket.h"
#include "ClientMessages.h"
#include "SessionCodes.h"
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

struct SentSessionEvent {
    uint32_t uin;
    int16_t type;
    std::string text;
};

// Takes them off the thread's queue; they are thread messages, which a
// dispatch would drop.
inline std::vector<SentSessionEvent> TakeSessionEvents()
{
    std::vector<SentSessionEvent> sent;
    MSG msg;
    while (::PeekMessageA(&msg, (HWND)-1, B_MSG_SESSION, B_MSG_SESSION, PM_REMOVE)) {
        // Only the proxy's "not connected" hand-backs carry a packet.
        if (msg.wParam != B_SESS_NOT_CONNECTED || !msg.lParam)
            continue;
        auto* packet = reinterpret_cast<BCProtocolPacket*>(msg.lParam);
        packet->Seek(0);
        SentSessionEvent event;
        event.uin = uint32_t(packet->ReadInt());
        event.type = packet->ReadShort();
        char* text = packet->ReadNewString();
        event.text = text ? text : "";
        delete[] text;
        delete packet;
        sent.push_back(event);
    }
    return sent;
}
