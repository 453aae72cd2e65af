// The target of the details page's form: the message goes to the user as a
// web-pager message from UIN 1, with the sender's name and address.
#include "BCServerThread.h"
#include "BCWebPageWriter.h"
#include "FormFields.h"
#include "HtmlText.h"
#include "MessageFields.h"
#include <cstring>

namespace {

constexpr uint32_t kWebSender = 1;
constexpr uint16_t kWebPagerMessage = 9;
constexpr size_t kSenderRoom = 32;
// Name, address and message share what one message datagram carries.
constexpr size_t kTextRoom = 454;

bool HasSeparator(const char* text) { return CountFieldSeparators(text, strlen(text)) != 0; }

} // namespace

int BCWebPageWriter::HandleSendMessagePage(BCPagePacket* page)
{
    const BCHttpRequest* request = page->order->GetRequest();
    std::string form;
    if (request && request->query)
        form = *request->query;
    else if (request && request->body)
        form = *request->body;

    char number[512], name[kSenderRoom], email[kSenderRoom], message[kTextRoom];
    GetFormField(form.c_str(), "name", name, sizeof name);
    GetFormField(form.c_str(), "email", email, sizeof email);
    const bool haveNumber = GetFormField(form.c_str(), "kiv", number, sizeof number) != 0;
    const uint32_t uin = haveNumber ? ReadUserNumber(number) : 0;
    const bool haveMessage = GetFormField(form.c_str(), "msg", message, kTextRoom - strlen(name) - strlen(email)) != 0;
    // The separator would split a field of the message in two.
    if (uin == 0 || !haveMessage || HasSeparator(name) || HasSeparator(email) || HasSeparator(message)) {
        WriteBadArgument(page, form.c_str());
        return 0;
    }

    std::string text = name;
    text.append(3, char(BC_FIELD_SEPARATOR)).append(email).append(3, char(BC_FIELD_SEPARATOR)).append(message);
    text += '\0';
    page->Reset();
    page->PutU32(uin);
    page->PutU16(kWebPagerMessage);
    page->PutU16(uint16_t(text.size()));
    page->PutBytes(text.data(), uint32_t(text.size()));
    page->Rewind();
    BCMessagingPart* messaging = m_server.GetMessaging();
    if (page->IsBad() || !messaging || !messaging->DeliverMessage(*page, kWebSender)) {
        page->failed = true; // nothing was sent: the page must not say it was
        return 0;
    }
    page->Write("<H2>Message sent! <A HREF=\"get_info?kiv=%u\">GO BACK</A></H2>\n", uin);
    return 0;
}
