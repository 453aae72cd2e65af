// A server message from the administrator: its history record in the
// server-message store, and the form pipe commands 60 and 70 carry.
#pragma once
#include "BCDateTime.h"
#include "BCSerializable.h"
#include <cstdint>
#include <string>

class ZCMemoryStream;

enum : uint16_t { BC_SERVER_MESSAGE_MOTD = 0, BC_SERVER_MESSAGE_ONLINE = 1, BC_SERVER_MESSAGE_OFFLINE = 2 };
// The message type of server messages, on the wire and in the database.
constexpr uint16_t BC_SERVER_MESSAGE_WIRE_TYPE = 20;

class BCServerMessage : public kivbase::BCSerializable {
public:
    // No texts, the current time: a record about to be read.
    BCServerMessage() = default;
    BCServerMessage(uint16_t type, uint32_t category, const char* subject, const char* body, const char* link,
                    const char* buttonText);
    ~BCServerMessage() override;
    BCServerMessage(const BCServerMessage&) = delete;
    BCServerMessage& operator=(const BCServerMessage&) = delete;

    void Serialize(ZCStream& stream, uint32_t mode) override;
    // Type 20, category, the text's length and the text with its NUL; 0
    // when the text would not fit its 16-bit length.
    int WriteWireBody(ZCMemoryStream& stream, const char* email) const;
    // The sender and message fields as one text; kind '3' in the database,
    // the byte 3 on the wire.
    std::string Text(const char* email, char kind) const;

    uint16_t type = BC_SERVER_MESSAGE_MOTD;
    uint32_t category = 0;
    char* subject = nullptr;
    char* body = nullptr;
    char* link = nullptr;
    char* buttonText = nullptr;
    kivbase::BCDateTime date;
    // Not stored: "Admin Email" as it was when the message went to the worker.
    std::string senderEmail;
};

// "MOTD", "Online" or "Offline"; empty for other codes.
const char* ServerMessageTypeName(uint16_t type);
