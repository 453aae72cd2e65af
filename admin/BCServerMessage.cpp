// The server message's store record and wire form.
#include "BCServerMessage.h"
#include "BCUserRecord.h"
#include "StoredText.h"
#include "ZCMemoryStream.h"

// Holds a server message with its four heap-allocated texts, which the destructor frees. Serialize
// reads and writes the store record, while Text joins the sender and the message fields into the
// single string that WriteWireBody sends.
BCServerMessage::BCServerMessage(uint16_t messageType, uint32_t messageCategory, const char* messageSubject,
                                 const char* messageBody, const char* messageLink, const char* messageButtonText)
    : type(messageType), category(messageCategory)
{
    BCUserRecord::SetText(&subject, messageSubject);
    BCUserRecord::SetText(&body, messageBody);
    BCUserRecord::SetText(&link, messageLink);
    BCUserRecord::SetText(&buttonText, messageButtonText);
}

BCServerMessage::~BCServerMessage()
{
    delete[] subject;
    delete[] body;
    delete[] link;
    delete[] buttonText;
}

void BCServerMessage::Serialize(ZCStream& stream, uint32_t mode)
{
    BCSerializable::Serialize(stream, mode);
    if (mode == ZC_MODE_READ) {
        type = uint16_t(stream.ReadShort());
        category = uint32_t(stream.ReadLong());
        // The record has the body ahead of the subject, unlike the constructor's parameters. The
        // writing loop below must keep the same order, or stored records would be read into the
        // wrong members.
        for (char** text : {&body, &subject, &link, &buttonText}) {
            char* read = stream.ReadNewString();
            // Frees the earlier text, so an object can be read into more than once.
            delete[] * text;
            *text = read;
        }
    } else {
        stream.WriteShort(int16_t(type));
        stream.WriteLong(int32_t(category));
        for (const char* text : {body, subject, link, buttonText})
            stream.WriteString(text);
    }
    date.Serialize(stream, mode);
}

std::string BCServerMessage::Text(const char* email, char kind) const
{
    return BuildServerStoredText(email, kind, subject, body, link, buttonText);
}

int BCServerMessage::WriteWireBody(ZCMemoryStream& stream, const char* email) const
{
    const std::string text = Text(email, char(3));
    // The length sent includes the NUL, so 65534 characters still fit and 65535 do not. Tested
    // before the first write, so a refusal leaves the stream untouched.
    if (text.size() + 1 > 0xFFFF)
        return 0;
    stream.WriteShort(int16_t(BC_SERVER_MESSAGE_WIRE_TYPE));
    stream.WriteLong(int32_t(category));
    stream.WriteShort(int16_t(uint16_t(text.size() + 1)));
    stream.WriteBlock(text.c_str(), int(text.size() + 1));
    return 1;
}

const char* ServerMessageTypeName(uint16_t messageType)
{
    static const char* const names[] = {"MOTD", "Online", "Offline"};
    return messageType < 3 ? names[messageType] : "";
}
