// The history's export to a text log.
#include "HistoryLog.h"
#include "AddressBook.h"
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "Contacts.h"
#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Writes events to a text file as fixed-width columns followed by wrapped text. The list and
// message writers pass their cells through WriteWrapped, which cuts them with NextChunk and hands
// them to Write. Both need the widths from MeasureHistoryLogWidths, so that dates and times line
// up and continuation lines start under the text. The first failed write ends the export and comes
// back as false.
constexpr int kTextBuffer = 8192;
const char kRule[] = "--------------------------------------\n";

std::string LocalDate(const BCDateTime& time)
{
    char text[64] = "";
    time.FormatDate(text, sizeof text, LOCAL_TIME_ZONE);
    return text;
}

std::string LocalTime(const BCDateTime& time)
{
    char text[64] = "";
    time.FormatTime(text, sizeof text, LOCAL_TIME_ZONE);
    return text;
}

} // namespace

int NextChunk(int limit, const char* text, std::string& chunk)
{
    chunk.clear();
    if (!text || !*text)
        return 0;
    int length = int(strlen(text));
    // A line break within reach ends the chunk; "\r\n", "\r" and "\n" all count.
    for (int i = 0; i <= limit && i < length; ++i) {
        // The scan includes position limit, so a break right behind a full chunk is consumed with
        // it: "hello\nworld" with limit 5 gives "hello" and 6, with no blank line after it.
        if (text[i] == '\r' || text[i] == '\n') {
            chunk.assign(text, size_t(i));
            int skip = (text[i] == '\r' && text[i + 1] == '\n') ? 2 : 1;
            return i + skip;
        }
    }
    if (length <= limit) {
        chunk.assign(text, size_t(length));
        return length;
    }
    // Starting at limit lets a blank just behind a full chunk serve as the break. That blank is
    // consumed but not kept.
    for (int i = limit; i >= 0; --i) {
        if (text[i] == ' ') {
            chunk.assign(text, size_t(i));
            return i + 1;
        }
    }
    // A word longer than the limit is cut hard. The limit must be positive, or nothing would be
    // consumed and a calling loop would not advance.
    chunk.assign(text, size_t(limit));
    return limit;
}

BCHistoryLogWidths MeasureHistoryLogWidths()
{
    // A two-digit month and hour; the day is taken with two digits as well,
    // since locales that drop the leading zero would cut later days short.
    BCDateTime moment(1999, 12, 7, 12, 59, 59, -1);
    BCDateTime twoDigitDay(1999, 12, 27, 12, 59, 59, -1);
    BCHistoryLogWidths widths;
    widths.date = int(std::max(LocalDate(moment).size(), LocalDate(twoDigitDay).size()));
    widths.time = int(LocalTime(moment).size());
    return widths;
}

const char* HistoryLogTitle(bool ownerHistory, int tab)
{
    switch (tab) {
    case 0:
        return "     Kiv Incoming History Log For:    \n";
    case 1:
        return ownerHistory ? "     Kiv Skybell History Log For:     \n" : "     Kiv Outgoing History Log For:    \n";
    case 2:
        return ownerHistory ? "   Kiv Postflare History Log For:  \n" : "          Kiv Messages Log For:       \n";
    default:
        return "     Kiv Outgoing History Log For:    \n";
    }
}

bool BCHistoryLog::Write(const char* text)
{
    if (!*text)
        return true;
    // The stream's error flag stays set, so an earlier failure on the file is reported here too.
    return fputs(text, m_file) >= 0 && !ferror(m_file);
}

// Works in two ways. A positive width writes one padded cell without a line end; a width of 0
// writes the whole text over as many lines as it needs, each ended by a line break.
bool BCHistoryLog::WriteWrapped(const char* text, int indent, int width)
{
    if (!text)
        text = "";
    std::string chunk;
    if (width > 0) {
        // Only the first chunk is written and the rest is dropped: "Blue Sky Team" at width 10
        // becomes "Blue Sky" and two blanks.
        NextChunk(width, text, chunk);
        chunk.resize(size_t(width), ' ');
        return Write(chunk.c_str());
    }
    // The lower bound keeps a usable text width when the indent takes up most of the line.
    int limit = std::max(HISTORY_LOG_LINE - indent, HISTORY_LOG_MIN_CHUNK);
    std::string margin(size_t(std::max(indent, 0)), ' ');
    bool first = true;
    // The body runs at least once, so empty text still ends its line. The first line gets no
    // margin because the columns already stand before it.
    do {
        text += NextChunk(limit, text, chunk);
        if (!first && !Write(margin.c_str()))
            return false;
        chunk += '\n';
        if (!Write(chunk.c_str()))
            return false;
        first = false;
    } while (*text);
    return true;
}

bool BCHistoryLog::WriteLogHeader(const char* title, uint32_t uin, const char* name)
{
    char line[512];
    snprintf(line, sizeof line, "%d  %s", int(uin), name ? name : "");
    // Centres within 40 characters: a line of 20 gets 10 blanks, and one of 40 or more is written
    // unpadded.
    int pad = (40 - int(strlen(line))) / 2;
    std::string centred = pad > 0 ? std::string(size_t(pad), ' ') + line : std::string(line);
    time_t now = time_t(BCClock::Seconds());
    // asctime ends its text with a line break, so the fallback supplies one as well.
    const char* started = asctime(localtime(&now));
    std::string startedLine = std::string(" Started on ") + (started ? started : "\n");
    return Write(kRule) && Write(title) && Write(centred.c_str()) && Write("\n") && Write(startedLine.c_str())
           && Write(kRule);
}

bool BCHistoryLog::WriteListLog(const BCPtrArray& events, bool ownerHistory, bool outbox,
                                const BCHistoryLogWidths& widths)
{
    std::string text(kTextBuffer, '\0');
    // The constants are the fixed cells and the single blanks between them: 10 + 3 for a contact,
    // 10 + 10 + 4 with the user column. They must change together with the cells written below.
    int indent = widths.date + widths.time + (ownerHistory ? 24 : 13);
    for (int i = 0; i < events.GetCount(); ++i) {
        BCEvent* event = static_cast<BCEvent*>(events.GetAt(i));
        if (!WriteWrapped(event->GetKindName(), 0, 10) || !Write(" "))
            return false;
        if (ownerHistory) {
            std::string user;
            if (outbox) {
                user = OutboxUserName(event->m_uin);
            } else {
                char sender[256] = "";
                event->GetSenderName(sender, sizeof sender);
                user = sender;
            }
            if (!WriteWrapped(user.c_str(), 0, 10) || !Write(" "))
                return false;
        }
        // The buffer is reused, so the previous event's text is cleared first.
        text[0] = '\0';
        const char* history = event->GetHistoryText(&text[0], kTextBuffer);
        if (!WriteWrapped(LocalDate(event->m_time).c_str(), 0, widths.date) || !Write(" ")
            || !WriteWrapped(LocalTime(event->m_time).c_str(), 0, widths.time) || !Write(" ")
            || !WriteWrapped(history, indent, 0) || !Write("\n"))
            return false;
    }
    return true;
}

bool BCHistoryLog::WriteMessagesLog(const BCPtrArray& events, const char* contactName, const char* ownerName,
                                    const BCHistoryLogWidths& widths)
{
    contactName = contactName ? contactName : "";
    ownerName = ownerName ? ownerName : "";
    // Both names share one column as wide as the longer. If both are empty the cell is skipped
    // below, since a width of 0 would make WriteWrapped write a line break instead.
    int nameWidth = int(std::max(strlen(contactName), strlen(ownerName)));
    // The 3 stands for the blanks after the date, time and name.
    int indent = widths.date + widths.time + nameWidth + 3;
    for (int i = 0; i < events.GetCount(); ++i) {
        BCEvent* event = static_cast<BCEvent*>(events.GetAt(i));
        const char* sender = event->m_direction == EVENT_SENT ? ownerName : contactName;
        if (!WriteWrapped(LocalDate(event->m_time).c_str(), 0, widths.date) || !Write(" ")
            || !WriteWrapped(LocalTime(event->m_time).c_str(), 0, widths.time) || !Write(" ")
            || (nameWidth > 0 && !WriteWrapped(sender, 0, nameWidth)) || !Write(" ")
            || !WriteWrapped(event->GetText(), indent, 0) || !Write("\n"))
            return false;
    }
    return true;
}

// Tries the contacts, then the other users. An unknown user, or one without a display name, is
// shown by number, so the result is never empty for lack of a record.
std::string OutboxUserName(uint32_t uin)
{
    BCContact* user = FindContactByUin(uin);
    if (!user)
        user = FindOtherUser(uin);
    if (user && user->GetDisplayName())
        return user->GetDisplayName();
    char number[16];
    snprintf(number, sizeof number, "%d", int(uin));
    return number;
}
