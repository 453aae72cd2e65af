// The transfer tests' dialog stand-in.
#include "TransferDialog.h"
#include "BCFileTransferSession.h"
#include "ClientMessages.h"

// Frees the payload of nicknames and questions before storing the event, so for those two codes
// the lParam kept in events must not be dereferenced. Saw finds just what an earlier Take has
// stored.
void TransferDialog::Take()
{
    for (const PostedMessage& m : window.Drain()) {
        if (m.message == B_WM_CHAT_EVENT && m.wParam == BC_FT_EV_NICKNAME)
            delete[] reinterpret_cast<char*>(m.lParam);
        if (m.message == B_WM_CHAT_EVENT && m.wParam == BC_FT_EV_QUESTION)
            delete reinterpret_cast<BCProtocolPacket*>(m.lParam);
        events.push_back(m);
    }
}

bool TransferDialog::Saw(int code) const
{
    for (const PostedMessage& m : events)
        if (m.message == B_WM_CHAT_EVENT && int(m.wParam) == code)
            return true;
    return false;
}
