// A dynamic page while it is written: a server packet, so that it can
// travel to a database thread as a request and come back as its reply,
// with the order of the connection that waits for it, its page file and what the page
// still has to show.
#pragma once
#include "BCPageOrder.h"
#include "BCServerPacket.h"
#include "PageFileNames.h"
#include <string>
#include <vector>

class BCHttpConnection;
class BCPagePacket;
class BCWebPageWriter;

// A page's writer: nonzero when the page waits for a database reply, 0 when
// it is complete.
using BCPageStep = int (BCWebPageWriter::*)(BCPagePacket* page);

// A text field of a database reply at its read position; empty when the
// reply holds none there.
std::string ReadReplyText(BCServerPacketBuffer& reply);

// How far a page has come.
enum BCPagePhase {
    BC_PAGE_NEW = 0,
    BC_PAGE_ROSTER_ASKED = 1, // the users page waits for the list of users
    BC_PAGE_STARTED = 2,      // its first request for page data is out
};

class BCPagePacket : public BCServerPacket {
public:
    BCPagePacket(BCPageOrder* order, const BCPageFile& file, uint32_t generation);
    // Closes the file; a page that never went out deletes it.
    ~BCPagePacket() override;
    BCPagePacket(const BCPagePacket&) = delete;
    BCPagePacket& operator=(const BCPagePacket&) = delete;

    // Page text in our own words; values from users go through EscapeHtml
    // or ShownText first.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteText(const std::string& text) { m_text += text; }
    // Writes what is held to the file and closes it; false when the file
    // could not take it.
    bool Close();

    // The request's copy, and what goes back to its connection.
    BCPageOrder* order;
    BCPageFile file;
    int started = BC_PAGE_NEW;
    // The writer that the URL chose when the page started; each database
    // reply continues it.
    BCPageStep step = nullptr;
    // User numbers still to be shown, from next on.
    std::vector<uint32_t> list;
    size_t next = 0;
    // The gateway run the page belongs to: a stopped gateway took its
    // connection with it.
    uint32_t generation;
    // The page cannot be given (its data or its file failed).
    bool failed = false;

private:
    bool Flush();

    std::string m_text;
    bool m_handedOver = false;
};
