// A dialog stand-in for the transfer tests: keeps every event posted to it
// and frees the nicknames and questions it is handed, as the dialog would.
#pragma once
#include "PeerTestSupport.h"
#include <vector>

struct TransferDialog {
    CollectorWindow window;
    std::vector<PostedMessage> events;
    void Take();
    bool Saw(int code) const;
};
