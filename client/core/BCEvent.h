// Events between the owner and another user: received, sent or waiting to be
// sent, with the peer request records built on them (chat, file and
// external-application requests). One record serves the event viewer, the
// history, the send-later queue and direct requests.
#pragma once
#include "BCPtrArray.h"
#include "DateTime.h"
#include "RecordBase.h"
#include <cstdint>

class BCFileList;
class BCExternalApp;

enum BCEventKind : int16_t {
    EVENT_MESSAGE = 1,
    EVENT_CHAT = 2,
    EVENT_FILE = 3,
    EVENT_URL = 4,
    EVENT_FUTURE_USER = 5,
    EVENT_AUTH_REQUEST = 6,
    EVENT_AUTH_DENIED = 7,
    EVENT_AUTH_ACCEPTED = 8,
    EVENT_SYSTEM = 9,
    EVENT_EXTERNAL = 10,
    EVENT_AUTOADD = 11,
    EVENT_ADDED = 12,
    EVENT_SKYBELL = 13,
    EVENT_POSTFLARE = 14,
    EVENT_EMAIL = 15,
    EVENT_CONTACTS = 19,
    EVENT_BROADCAST = 20,
};
constexpr int16_t EVENT_KIND_LAST = 20;

constexpr int32_t EVENT_RECEIVED = 0;
constexpr int32_t EVENT_SENT = 1;
constexpr int32_t EVENT_TO_SEND = 2;
constexpr int32_t EVENT_TO_SEND_WITH_FILES = 3;

constexpr int32_t OUTCOME_UNANSWERED = -1;

constexpr uint32_t EVENT_FLAG_ORDINARY = 0x100000;
constexpr uint32_t EVENT_FLAG_KEEP_IN_INBOX = 0x200000;
constexpr uint32_t EVENT_FLAG_URGENT = 0x400000;

// A received contacts block is held up to this size.
constexpr int CONTACTS_BLOCK_LIMIT = 512;
// Parameters a request may carry.
constexpr int EXTERNAL_PARAMETER_LIMIT = 64;

class BCProtocolPacket;

class BCEvent : public BCSerializable {
public:
    BCEvent();
    BCEvent(int16_t kind, uint32_t uin, const char* text);
    // Reads the body of a server or peer packet from its start.
    BCEvent(BCProtocolPacket& packet, int sent);
    BCEvent(const BCEvent&) = delete;
    BCEvent& operator=(const BCEvent&) = delete;
    ~BCEvent() override;

    void Serialize(ZCStream& stream, uint32_t mode) override;
    // Cut to the buffer's size; other kinds leave the buffer as it was.
    virtual char* GetHistoryText(char* buffer, int size);
    virtual char* GetSummaryText(char* buffer, int size);

    const char* GetKindName() const;
    char* GetSenderName(char* buffer, int size) const;
    void SetText(const char* text);
    // A contacts block: bytes with zeros inside, kept whole.
    void SetBlock(const void* bytes, int length);
    const char* GetText() const { return m_text; }
    int GetBlockLength() const { return m_blockLength; }

    int32_t m_direction = EVENT_RECEIVED;
    int32_t m_sequence = 0;
    int16_t m_kind = 0;
    uint32_t m_uin = 0;
    BCDateTime m_time;
    int32_t m_outcome = OUTCOME_UNANSWERED;
    uint32_t m_flags = 0;

protected:
    // The direction's column of the outcome tables.
    bool IsSent() const { return m_direction == EVENT_SENT; }
    bool IsToSend() const { return m_direction == EVENT_TO_SEND || m_direction == EVENT_TO_SEND_WITH_FILES; }

    char* m_text = nullptr;
    int32_t m_blockLength = 0; // kind 19 only
};

// An event read from a packet that carries the sender's address; stored as
// a plain event.
class BCPeerEvent : public BCEvent {
public:
    BCPeerEvent() = default;
    BCPeerEvent(BCProtocolPacket& packet, int sent);

    uint32_t m_ip = 0;
    uint32_t m_realIp = 0;
    uint32_t m_port = 0;
    uint8_t m_connectionType = 0;
};

// Answers of kinds 1, 4 and 19, with the sequence of the request answered.
class BCSequencedEvent : public BCPeerEvent {
public:
    BCSequencedEvent() = default;
    BCSequencedEvent(BCProtocolPacket& packet, int sent);
};

class BCChatRequestEvent : public BCPeerEvent {
public:
    BCChatRequestEvent();
    BCChatRequestEvent(uint32_t uin, const char* reason);
    BCChatRequestEvent(BCProtocolPacket& packet, int sent);
    ~BCChatRequestEvent() override;

    void Serialize(ZCStream& stream, uint32_t mode) override;
    char* GetHistoryText(char* buffer, int size) override;
    char* GetSummaryText(char* buffer, int size) override;
    void SetChatName(const char* name);

    uint32_t m_chatPort = 0;
    char* m_chatName = nullptr;
    uint32_t m_portFlag = 0;
};

class BCFileRequestEvent : public BCPeerEvent {
public:
    BCFileRequestEvent();
    BCFileRequestEvent(uint32_t uin, const char* description, const char* fileName, const BCFileList* files);
    BCFileRequestEvent(BCProtocolPacket& packet, int sent);
    ~BCFileRequestEvent() override;

    void Serialize(ZCStream& stream, uint32_t mode) override;
    char* GetHistoryText(char* buffer, int size) override;
    char* GetSummaryText(char* buffer, int size) override;
    void SetFileName(const char* savedPath);

    uint32_t m_reserved = 0;
    uint32_t m_totalSize = 0;
    uint32_t m_filePort = 0; // where the accepting side listens
    char* m_fileName = nullptr;
    char* m_savedPath = nullptr;
    BCFileList* m_files = nullptr; // owned
};

class BCExternalParam;

class BCExternalRequestEvent : public BCPeerEvent {
public:
    BCExternalRequestEvent();
    BCExternalRequestEvent(int16_t kind, uint32_t uin, const char* reason, const BCExternalApp& application,
                           const BCPtrArray* parameters, const char* serverText, int32_t flag);
    BCExternalRequestEvent(BCProtocolPacket& packet, int sent);
    ~BCExternalRequestEvent() override;

    void Serialize(ZCStream& stream, uint32_t mode) override;
    char* GetHistoryText(char* buffer, int size) override;
    char* GetSummaryText(char* buffer, int size) override;
    BCExternalParam* GetParameter(int index) const;

    int32_t m_applicationType = 0;
    char* m_commandLine = nullptr;
    char* m_serverCommandLine = nullptr;
    char* m_applicationName = nullptr;
    char* m_extension = nullptr;
    char* m_path = nullptr;
    char* m_serverPath = nullptr;
    char* m_url = nullptr;
    char* m_description = nullptr; // the request's own description of the program
    char* m_serverText = nullptr;
    uint32_t m_externalValue = 0; // the sending dialog's value, echoed by the answer
    int32_t m_flag = 1;
    BCPtrArray* m_parameters = nullptr; // BCExternalParam, owned

    void ReadParameters(ZCStream& stream, int32_t count);
};

const char* GetEventKindName(int kind);
// Urgent before ordinary, then the earlier time first.
int CompareEventTimes(const BCEvent* a, const BCEvent* b);
// A stored record of a kind, before it reads itself; null above kind 20.
BCEvent* NewEventOfKind(int kind);
int32_t ReadPacketTime(BCProtocolPacket& packet);
// Bytes a memory stream still holds; other streams are not bounded here.
int StreamBytesLeft(ZCStream& stream);
