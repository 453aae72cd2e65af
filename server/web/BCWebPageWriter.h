// The page writer on the main server thread: for each page request it
// takes a page file in the web root, writes the page there, asking the
// first database thread for the data it shows, and hands the connection
// back to the web thread, which sends the file. Pages: get_users,
// get_online (Basic authorisation), get_info and send_msg.
#pragma once
#include "BCPagePacket.h"
#include "BCWebGateway.h"
#include <set>

class BCServerThread;

class BCWebPageWriter : public BCPageWriter {
public:
    // The gateway whose web root the pages go to; the server thread gives
    // the on-line table, the database pool and message delivery.
    BCWebPageWriter(BCWebGateway& gateway, BCServerThread& server);
    ~BCWebPageWriter() override;
    BCWebPageWriter(const BCWebPageWriter&) = delete;
    BCWebPageWriter& operator=(const BCWebPageWriter&) = delete;

    void StartPage(BCPageOrder* order) override;
    // 1059: a page's database reply; anything else is ignored.
    void OnPageMessage(WPARAM code, LPARAM lParam) override;
    void OnGatewayStopped() override;

    // The writer of the page a URL names.
    static BCPageStep FindPage(const char* url);
    // Runs the page's step: nonzero when the page waits for a database
    // reply, 0 when complete.
    int DispatchPage(BCPagePacket* page);
    int WriteUsersPage(BCPagePacket* page);
    int WriteOnlinePage(BCPagePacket* page);
    int WriteUserInfoPage(BCPagePacket* page);
    int HandleSendMessagePage(BCPagePacket* page);
    // Any other URL.
    int WriteBadRequestPage(BCPagePacket* page);

    // Pages out at a database thread.
    int GetPendingCount() const { return int(m_pages.size()); }

private:
    // Runs the page's next step; it then waits or is finished.
    void ContinuePage(BCPagePacket* page);
    void FinishPage(BCPagePacket* page);
    // The page's body becomes the request; the result of the pool's post.
    int PostPageRequest(BCPagePacket* page, uint16_t command, const uint32_t* uin);
    // The users and on-line pages: their title and their rows.
    int WriteUserList(BCPagePacket* page, const char* title);
    void WriteUserRow(BCPagePacket* page, uint32_t uin);
    // The status word of a user on line, -1 for anybody else.
    int64_t GetUserStatus(uint32_t uin) const;
    void WriteBadArgument(BCPagePacket* page, const char* text);
    void WriteInfoPanels(BCPagePacket* page, uint32_t uin);

    BCWebGateway& m_gateway;
    BCServerThread& m_server;
    BCPageFileNames m_names;
    std::set<BCPagePacket*> m_pages;
    uint32_t m_generation = 0;
};
