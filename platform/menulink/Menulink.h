// What the client asks of the Menulink library: the default POP3 server
// text offered for a new owner.
#pragma once

class BCListOfData {
public:
    // The organisation's mail server; an empty text when none is configured.
    static const char* GetPopAddressName();
};
