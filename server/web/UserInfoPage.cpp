// The details page of one user: personal and home data, the form that sends
// him a message, and business data, from the database's full details.
#include "DbRequestCodes.h"
#include "BCServerThread.h"
#include "BCSettings.h"
#include "BCWebPageWriter.h"
#include "CountryTable.h"
#include "FormFields.h"
#include "HtmlText.h"

namespace {

// The next packet of the reply chain when it carries the command.
BCServerPacket* NextPart(BCServerPacket*& at, uint16_t command)
{
    BCServerPacket* part = at ? at->chain : nullptr;
    // The position moves only on a match, so the parts must be asked for in the order they are
    // chained.
    if (!part || part->GetCommand() != command)
        return nullptr;
    part->Rewind();
    at = part;
    return part;
}

void Row(BCPagePacket* page, const char* label, const std::string& text)
{
    // Only the text is escaped; the label goes out as it is and must be fixed text.
    page->Write("<TR><TH ALIGN=LEFT>%s</TH><TD>%s</TD></TR>\n", label, ShownText(text.c_str()).c_str());
}

void CountryRow(BCPagePacket* page, int16_t code)
{
    // A null or empty name is shown as N/A.
    const char* name = GetCountryName(code);
    page->Write("<TR><TH ALIGN=LEFT>Country</TH><TD>%s</TD></TR>\n", ShownText(name).c_str());
}

void ZipRow(BCPagePacket* page, int32_t zip)
{
    page->WriteText("<TR><TH ALIGN=LEFT>Zip-code</TH>");
    // Zero and negative numbers count as not given.
    if (zip > 0)
        page->Write("<TD>%d</TD></TR>\n", zip);
    else
        page->Write("<TD>%s</TD></TR>\n", BC_HTML_NOT_AVAILABLE);
}

// A web page is a link only with a web or mail scheme; otherwise its text.
void WebRow(BCPagePacket* page, const std::string& address)
{
    // An empty address takes the plain row, which shows the N/A mark.
    if (address.empty()) {
        Row(page, "Web-page", address);
        return;
    }
    // The escaped form serves both as the link's target and as its text, while the scheme is
    // tested on the address as the user gave it.
    const std::string shown = EscapeHtml(address.c_str());
    page->WriteText("<TR><TH ALIGN=LEFT>Web-page</TH><TD>");
    if (IsLinkAddress(address.c_str()))
        page->Write("<A HREF=\"%s\">%s</A>", shown.c_str(), shown.c_str());
    else
        page->WriteText(shown);
    page->WriteText("</TD></TR>\n");
}

// The department's name from the server's list, searched from its end.
std::string DepartmentName(int32_t code)
{
    // An empty name, here or when no department has the code, becomes N/A in the row.
    if (code < 0)
        return std::string();
    const BCDepartmentList& departments = GetServerSettings().departments;
    // When two departments share a code, the later one in the list wins.
    for (int i = departments.GetCount() - 1; i >= 0; --i)
        if (departments.Get(i)->GetCode() == code)
            return departments.Get(i)->GetName() ? departments.Get(i)->GetName() : "";
    return std::string();
}

struct Place {
    std::string address, city, state;
    int16_t country = 0;
};

// Reads the four address fields in packet order and leaves the packet at the field after them,
// where the caller reads on. The home and business parts both begin this way.
Place ReadPlace(BCServerPacket* part)
{
    Place p;
    p.address = ReadReplyText(*part);
    p.city = ReadReplyText(*part);
    p.state = ReadReplyText(*part);
    p.country = int16_t(part->GetU16());
    return p;
}

void PlaceRows(BCPagePacket* page, const Place& p)
{
    Row(page, "Address", p.address);
    Row(page, "City", p.city);
    Row(page, "State", p.state);
    CountryRow(page, p.country);
}

} // namespace

// Runs twice for a valid number: the first run writes the heading and posts the request, the
// second writes the details from the reply. The number is taken from the query again each time, as
// only the page's started mark is kept between the runs here.
int BCWebPageWriter::WriteUserInfoPage(BCPagePacket* page)
{
    const BCHttpRequest* request = page->order->GetRequest();
    const std::string query = request && request->query ? *request->query : std::string();
    char number[512];
    const uint32_t uin = GetFormField(query.c_str(), "kiv", number, sizeof number) ? ReadUserNumber(number) : 0;
    // Covers a missing field, text without leading digits, a number beyond 32 bits and a plain 0.
    if (uin == 0) {
        WriteBadArgument(page, query.c_str());
        return 0;
    }
    if (page->started == BC_PAGE_NEW) {
        page->Write("<H1>Info on KIV #%u</H1>\n", uin);
        // Set before the post, so that the run after the reply goes on to the details instead of
        // asking again.
        page->started = BC_PAGE_STARTED;
        return PostPageRequest(page, BC_DB_WEB_FULL_INFO, &uin);
    }
    // The reply comes back in the page packet itself: its command must be the business web part,
    // with the other parts chained behind it. Anything else is shown as an unknown user.
    if (page->GetCommand() != BC_CMD_FULL_INFO_BUSINESS_WEB || !page->chain) {
        page->WriteText("User not found / Bad Info!\n");
        return 0;
    }
    WriteInfoPanels(page, uin);
    return 0;
}

// Walks the reply chain in the order main, home, home web, business. A missing part ends the
// panels there: the rows already written stay, and FinishPage still closes and returns the page.
void BCWebPageWriter::WriteInfoPanels(BCPagePacket* page, uint32_t uin)
{
    page->Rewind();
    // The head of the chain holds the business web address; it is read now and kept for the last
    // row of the business table.
    const std::string businessWeb = ReadReplyText(*page);
    BCServerPacket* at = page;

    page->WriteText("<TABLE WIDTH=100%><TR><TD VALIGN=TOP>\n");
    BCServerPacket* personal = NextPart(at, BC_CMD_FULL_INFO_MAIN);
    if (!personal)
        return;
    page->WriteText("<H2>Personal Info</H2><TABLE BORDER=1>\n");
    // Each read takes the packet's next text, so these rows cannot be reordered without mixing up
    // the values.
    Row(page, "Nick-Name", ReadReplyText(*personal));
    Row(page, "First-Name", ReadReplyText(*personal));
    Row(page, "Last-Name", ReadReplyText(*personal));
    const std::string email = ReadReplyText(*personal);
    if (!email.empty()) {
        const std::string shown = EscapeHtml(email.c_str());
        page->Write("<TR><TH ALIGN=LEFT>E-mail</TH><TD><A HREF=\"mailto:%s\">%s</A></TD></TR>\n", shown.c_str(),
                    shown.c_str());
    } else {
        Row(page, "E-mail", email);
    }

    BCServerPacket* home = NextPart(at, BC_CMD_FULL_INFO_HOME);
    if (!home)
        return;
    // The whole home part is read before any of it is written, because gender, birthday and age
    // belong in the personal table, still open here, while the address and phones come first in
    // the packet but are shown further down.
    const Place homePlace = ReadPlace(home);
    // The three reads run from left to right, as each declarator is complete before the next
    // begins.
    const std::string phone = ReadReplyText(*home), fax = ReadReplyText(*home), cell = ReadReplyText(*home);
    const int32_t zip = int32_t(home->GetU32());
    const uint8_t gender = home->GetU8();
    const int16_t age = int16_t(home->GetU16());
    // Read as signed, so a byte of 0xFF becomes -1 and counts as not given below.
    const int8_t day = int8_t(home->GetU8());
    const int8_t month = int8_t(home->GetU8());
    const int16_t year = int16_t(home->GetU16());
    // 1 is female, any other nonzero value male, and 0 not available.
    page->Write("<TR><TH ALIGN=LEFT>Gender</TH><TD>%s</TD></TR>\n", gender == 1   ? "Female"
                                                                    : gender != 0 ? "Male"
                                                                                  : BC_HTML_NOT_AVAILABLE);
    // Both day and month are needed; the year is added only when positive. Month 5, day 14 and
    // year 1980 give "5/14/1980", and without the year "5/14".
    const bool birthday = day > 0 && month > 0;
    if (birthday) {
        page->Write("<TR><TH ALIGN=LEFT>Birthday</TH><TD>%d/%d", month, day);
        if (year > 0)
            page->Write("/%d", year);
        page->WriteText("</TD></TR>\n");
    }
    // An unknown age gets its N/A row only when no birthday was shown.
    if (age > 0)
        page->Write("<TR><TH ALIGN=LEFT>Age</TH><TD>%d</TD></TR>\n", age);
    else if (!birthday)
        page->Write("<TR><TH ALIGN=LEFT>Age</TH><TD>%s</TD></TR>\n", BC_HTML_NOT_AVAILABLE);
    page->WriteText("</TABLE>\n");
    page->WriteText("</TD><TD VALIGN=TOP><H2>Comm-Panel</H2>\n");

    // The hidden field carries the user's number to HandleSendMessagePage, which reads it as "kiv"
    // with the fields "name", "email" and "msg" below; the names must agree on both sides.
    page->Write("<FORM ACTION=\"send_msg\" METHOD=POST><INPUT TYPE=HIDDEN NAME=\"kiv\" VALUE=\"%u\">\n", uin);
    // The status is looked up in the on-line table as the page is written, not taken from the
    // database reply.
    page->Write("<H3>Send message to user: (status %s)</H3>\n", GetUserStatusText(GetUserStatus(uin)));
    page->WriteText("<H4>Sender details:</H4>Name: <INPUT TYPE=TEXT NAME=\"name\" MAXLENGTH=32></TEXTAREA>\n");
    page->WriteText(" E-mail: <INPUT TYPE=TEXT NAME=\"email\" MAXLENGTH=32></TEXTAREA><BR>\n");
    page->WriteText("<H4>Message text:</H4><TEXTAREA NAME=\"msg\" COLS=80 ROWS=10></TEXTAREA>\n");
    page->WriteText("<BR><INPUT TYPE=SUBMIT VALUE=\" Send! \"></FORM>\n");
    page->WriteText("</TD></TR></TABLE>\n");

    page->WriteText("<BR><TABLE WIDTH=100%><TR><TD VALIGN=TOP>\n");
    page->WriteText("<H2>Home Info</H2><TABLE BORDER=1>\n");
    PlaceRows(page, homePlace);
    Row(page, "Phone #", phone);
    Row(page, "Fax #", fax);
    Row(page, "Cellular #", cell);
    ZipRow(page, zip);

    BCServerPacket* homeWeb = NextPart(at, BC_CMD_FULL_INFO_HOME_WEB);
    if (!homeWeb)
        return;
    WebRow(page, ReadReplyText(*homeWeb));
    page->WriteText("</TABLE></TD><TD VALIGN=TOP>\n");

    BCServerPacket* business = NextPart(at, BC_CMD_FULL_INFO_BUSINESS);
    if (!business)
        return;
    page->WriteText("<H2>Business Info</H2><TABLE BORDER=1>\n");
    // ReadPlace must come first, as the company and the fields after it follow the address in the
    // packet.
    PlaceRows(page, ReadPlace(business));
    Row(page, "Company", ReadReplyText(*business));
    Row(page, "Title", ReadReplyText(*business));
    // The department code lies between the title and the phone, so it has to be read here even if
    // no name is found for it.
    Row(page, "Department", DepartmentName(int32_t(business->GetU32())));
    Row(page, "Phone #", ReadReplyText(*business));
    Row(page, "Fax #", ReadReplyText(*business));
    Row(page, "Pager #", ReadReplyText(*business));
    ZipRow(page, int32_t(business->GetU32()));
    WebRow(page, businessWeb);
    page->WriteText("</TABLE>\n</TD></TR></TABLE>\n");
}
