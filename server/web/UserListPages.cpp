// The users page (everybody in the users table) and the on-line page
// (everybody on line, behind Basic authorisation): a title with the count,
// then one row per user with its details from the database.
#include "DbRequestCodes.h"
#include "BCServerThread.h"
#include "BCWebPageWriter.h"
#include "HtmlText.h"
#include <algorithm>

int BCWebPageWriter::WriteUsersPage(BCPagePacket* page)
{
    if (page->started == BC_PAGE_NEW) {
        page->started = BC_PAGE_ROSTER_ASKED;
        return PostPageRequest(page, BC_DB_WEB_ROSTER, nullptr);
    }
    if (page->started == BC_PAGE_ROSTER_ASKED) {
        if (page->GetCommand() != BC_DB_WEB_ROSTER) {
            page->failed = true; // no roster: no list that would pass for the whole
            return 0;
        }
        for (BCServerPacket* part = page; part; part = part->chain) {
            part->Rewind();
            while (part->GetRemaining() >= 4)
                page->list.push_back(part->GetU32());
        }
        std::sort(page->list.begin(), page->list.end());
    }
    return WriteUserList(page, "<H1>Users List: (%d %s)</H1>\n");
}

int BCWebPageWriter::WriteOnlinePage(BCPagePacket* page)
{
    page->order->SetNeedsAuthorization();
    if (page->started == BC_PAGE_NEW) {
        m_server.GetCore().ForEachOnlineUser([page](BCOnlineUser& user) {
            page->list.push_back(user.uin);
            return true;
        });
        std::sort(page->list.begin(), page->list.end());
    }
    return WriteUserList(page, "<H1>Online Users: (%d %s)</H1>\n");
}

int BCWebPageWriter::WriteUserList(BCPagePacket* page, const char* title)
{
    if (page->started != BC_PAGE_STARTED) {
        page->started = BC_PAGE_STARTED;
        const int count = int(page->list.size());
        page->Write(title, count, count == 1 ? "entry" : "entries");
        page->WriteText("<TABLE BORDER=1 WIDTH=70%>\n");
        page->WriteText("<THEAD><TR><TH>KIV#</TH><TH>Nick-name</TH><TH>First-name</TH><TH>Last-name</TH>\n");
        page->WriteText("<TH>Email</TH><TH>Status</TH><TH>More</TH></TR>\n<TBODY>");
    } else {
        WriteUserRow(page, page->list[page->next++]);
    }
    if (page->next < page->list.size())
        return PostPageRequest(page, BC_DB_WEB_INFO, &page->list[page->next]);
    page->WriteText("\n</TABLE>\n");
    page->list.clear();
    return 0;
}

void BCWebPageWriter::WriteUserRow(BCPagePacket* page, uint32_t uin)
{
    std::string nick, first, last, email;
    page->Rewind();
    if (page->GetCommand() == BC_CMD_INFO) {
        nick = ReadReplyText(*page);
        first = ReadReplyText(*page);
        last = ReadReplyText(*page);
        email = ReadReplyText(*page);
    }
    page->Write("\n<TR><TD>%u</TD><TD>%s</TD><TD>%s</TD><TD>%s</TD>\n", uin, ShownText(nick.c_str()).c_str(),
                ShownText(first.c_str()).c_str(), ShownText(last.c_str()).c_str());
    if (!email.empty()) {
        const std::string shown = EscapeHtml(email.c_str());
        page->Write("<TD><A HREF=\"mailto:%s\">%s</A></TD>\n", shown.c_str(), shown.c_str());
    } else {
        page->Write("<TD>%s</TD>\n", BC_HTML_NOT_AVAILABLE);
    }
    page->Write("<TD>%s</TD><TD><A HREF=\"get_info?kiv=%u\">Go!</A></TD></TR>\n", GetUserStatusText(GetUserStatus(uin)),
                uin);
}
