// The history's export to a text log: the header, fixed-width fields and
// texts wrapped into indented chunks, for event lists and conversations.
#pragma once
#include "BCPtrArray.h"
#include <cstdint>
#include <cstdio>
#include <string>

class BCContact;

// A wrapped text never gets chunks narrower than this, however deep the indent.
constexpr int HISTORY_LOG_MIN_CHUNK = 20;
constexpr int HISTORY_LOG_LINE = 80;

// The next chunk of at most limit characters of text; answers how many
// characters of text it consumed (at least one while text is not empty).
int NextChunk(int limit, const char* text, std::string& chunk);

// Widths of the local date and time texts of one fixed moment.
struct BCHistoryLogWidths {
    int date = 0;
    int time = 0;
};
BCHistoryLogWidths MeasureHistoryLogWidths();

// The title line of a tab; ownerHistory for the owner's own record.
const char* HistoryLogTitle(bool ownerHistory, int tab);

// Writes to a stream opened in text mode; every write reports failure by
// answering false, after which the caller stops.
class BCHistoryLog {
public:
    explicit BCHistoryLog(FILE* file) : m_file(file) {}

    bool Write(const char* text);
    bool WriteWrapped(const char* text, int indent, int width);
    bool WriteLogHeader(const char* title, uint32_t uin, const char* name);
    // One entry per event of a list tab. The owner's lists carry a user
    // column: the outbox names the addressee, the others the sender.
    bool WriteListLog(const BCPtrArray& events, bool ownerHistory, bool outbox, const BCHistoryLogWidths& widths);
    // The conversation's messages, each under its sender's display name.
    bool WriteMessagesLog(const BCPtrArray& events, const char* contactName, const char* ownerName,
                          const BCHistoryLogWidths& widths);

private:
    FILE* m_file;
};

// The display name of the contact or known other user with the UIN, else
// the UIN as a number.
std::string OutboxUserName(uint32_t uin);
