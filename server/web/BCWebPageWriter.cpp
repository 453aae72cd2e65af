// Starting, continuing and finishing pages on the main thread, and the
// choice of a page's writer by its URL.
#include "BCWebPageWriter.h"
#include "BCServerThread.h"
#include "HtmlText.h"
#include "ServerMessages.h"
#include <new>
#include <strings.h>

// Runs each web page on the main thread, from a fresh page file to the return of its order.
// StartPage picks a step by URL, and ContinuePage runs it: a nonzero result parks the page in
// m_pages until OnPageMessage brings its database reply, and 0 sends it to FinishPage. The same
// step runs again after a reply, so a step that posts must tell its two runs apart. The generation
// counter separates pages of the running gateway from those begun before a stop.
BCWebPageWriter::BCWebPageWriter(BCWebGateway& gateway, BCServerThread& server) : m_gateway(gateway), m_server(server)
{
}

// Pages still out when the server ends go with the process.
BCWebPageWriter::~BCWebPageWriter() = default;

void BCWebPageWriter::StartPage(BCPageOrder* order)
{
    BCPageFile file;
    if (!m_names.Create(m_gateway.GetConfig().webRoot.c_str(), &file)) {
        BCWebGateway::ReturnPage(order, 0);
        return;
    }
    order->SetPageFile(file.path);
    // The page carries the current generation, so a reply that comes after the gateway has stopped
    // can be recognised.
    auto* page = new (std::nothrow) BCPagePacket(order, file, m_generation);
    if (!page) {
        // No page owns the file yet, so its handle and its name are given back here.
        CloseHandle(file.handle);
        m_names.Release(file.number);
        BCWebGateway::ReturnPage(order, 0);
        return;
    }
    // An order without a request gets the empty URL, which ends at the bad request page.
    const BCHttpRequest* request = order->GetRequest();
    page->step = FindPage(request ? request->url.c_str() : "");
    page->Write("<html>\n<body bgcolor=\"%s\" link=\"%s\" vlink=\"%s\">\n<img src=\"%s\">", "WHITE", "#0000A0",
                "#000068", "/images/kivlogo3md.gif");
    ContinuePage(page);
}

void BCWebPageWriter::OnPageMessage(WPARAM code, LPARAM lParam)
{
    if (code != BC_PAGE_READY)
        return;
    auto* page = static_cast<BCPagePacket*>(reinterpret_cast<BCServerPacket*>(lParam));
    // The pointer is looked up before it is followed: only a page still in m_pages is continued,
    // and only once per wait.
    if (!page || !m_pages.erase(page))
        return;
    // The gateway stopped while this page was out, so its connection is gone. The name is freed
    // and the packets dropped, and the order is not returned.
    if (page->generation != m_generation) {
        m_names.Release(page->file.number);
        FreePacketChain(page);
        return;
    }
    ContinuePage(page);
}

void BCWebPageWriter::OnGatewayStopped() { ++m_generation; }

void BCWebPageWriter::ContinuePage(BCPagePacket* page)
{
    // A waiting page is the database thread's until its reply comes back.
    if (DispatchPage(page))
        m_pages.insert(page);
    else
        FinishPage(page);
}

void BCWebPageWriter::FinishPage(BCPagePacket* page)
{
    BCPageOrder* order = page->order;
    FreePacketChain(page->chain);
    page->chain = nullptr;
    page->WriteText("</HTML>");
    const bool written = page->Close();
    if (written) {
        // Only a page that closed well starts the hold on its file name; the order's URL then
        // becomes that file's name.
        m_names.HandOver(page->file.number);
        order->SetRequestUrl(page->file.name);
    } else {
        m_names.Release(page->file.number);
    }
    delete page;
    BCWebGateway::ReturnPage(order, written);
}

int BCWebPageWriter::DispatchPage(BCPagePacket* page) { return (this->*page->step)(page); }

BCPageStep BCWebPageWriter::FindPage(const char* url)
{
    struct Page {
        const char* url;
        BCPageStep write;
    };
    static const Page kPages[] = {
        {"get_users", &BCWebPageWriter::WriteUsersPage},
        {"get_online", &BCWebPageWriter::WriteOnlinePage},
        {"get_info", &BCWebPageWriter::WriteUserInfoPage},
        {"send_msg", &BCWebPageWriter::HandleSendMessagePage},
    };
    // The whole name must match, case ignored: "GET_INFO" finds get_info, "get_info2" does not.
    for (const Page& p : kPages)
        if (strcasecmp(url, p.url) == 0)
            return p.write;
    return &BCWebPageWriter::WriteBadRequestPage;
}

int BCWebPageWriter::WriteBadRequestPage(BCPagePacket* page)
{
    const BCHttpRequest* request = page->order->GetRequest();
    const char* url = request ? request->url.c_str() : "";
    const std::string query = request && request->query ? *request->query : std::string();
    page->Write("<H1>Bad request:</H1><br><H2>%s %s</H2></HTML>", EscapeHtml(url).c_str(),
                EscapeHtml(query.c_str()).c_str());
    return 0;
}

int BCWebPageWriter::PostPageRequest(BCPagePacket* page, uint16_t command, const uint32_t* uin)
{
    BCDatabasePoolPart* pool = m_server.GetDatabasePool();
    FreePacketChain(page->chain);
    page->chain = nullptr;
    page->Reset();
    page->SetCommand(command);
    if (uin)
        page->PutU32(*uin);
    // Without a pool the result is 0, so ContinuePage finishes the page at once.
    return pool ? pool->PostPageRequest(page) : 0;
}

int64_t BCWebPageWriter::GetUserStatus(uint32_t uin) const
{
    const BCOnlineUser* user = m_server.GetCore().GetUserTable().Find(uin);
    if (!user || user->state != BC_USER_ONLINE || !user->session)
        return -1;
    return int32_t(user->session->status);
}

void BCWebPageWriter::WriteBadArgument(BCPagePacket* page, const char* text)
{
    page->Write("<H1>Bad argument: %s</H1>\n", EscapeHtml(text).c_str());
}
