// The history and summary texts of every event kind, by direction and
// outcome. Texts are built whole and cut to the caller's buffer.
#include "BCContact.h"
#include "BCEvent.h"
#include "TextHelpers.h"
#include <cstring>
#include <string>

namespace {

// The result is terminated whenever size is positive: with size 10 a text of 20 characters gives 9
// and the NUL, and with size 1 just the NUL. A size of zero or less leaves the buffer untouched.
char* CopyOut(char* buffer, int size, const std::string& text)
{
    if (size <= 0)
        return buffer;
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

// Building a std::string from a null pointer is undefined, so event fields that may be unset pass
// through here before they are joined to other text.
std::string Safe(const char* text) { return text ? text : ""; }

// Up to the first carriage return, at most limit characters.
std::string FirstLine(const char* text, size_t limit = 511)
{
    std::string line = Safe(text);
    // The cut at the carriage return comes before the limit, so a short first line is kept whole
    // however long the text is. A line feed without a carriage return does not end the line.
    size_t cr = line.find('\r');
    if (cr != std::string::npos)
        line.resize(cr);
    if (line.size() > limit)
        line.resize(limit);
    return line;
}

// Before and after the first field separator.
std::string Before(const char* text)
{
    std::string all = Safe(text);
    size_t at = all.find(USER_FIELD_SEPARATOR);
    // Without a separator the whole text counts as the part before it, and After returns an empty
    // string. A URL event of that form thus shows a description and no address.
    return at == std::string::npos ? all : all.substr(0, at);
}

std::string After(const char* text)
{
    std::string all = Safe(text);
    size_t at = all.find(USER_FIELD_SEPARATOR);
    return at == std::string::npos ? std::string() : all.substr(at + 1);
}

// The text is taken by value, so shortening it leaves the caller's string as it was.
std::string Cut(std::string text, size_t limit)
{
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// One row of an outcome table: sent history, received history and
// received summary (null = the history text; "-" = denied).
struct OutcomeRow {
    // The codes match m_outcome of the event. The last row is the fallback for codes a table does
    // not list, so its own -2 is never compared.
    int outcome;
    const char* sent;
    const char* received;
    const char* receivedSummary;
};

// The loop stops one row short, and the last row is returned for whatever did not match: outcome 3
// in the chat table gives the denied sentence. A table therefore needs at least one row, and new
// rows go above the last.
const OutcomeRow* FindRow(const OutcomeRow* rows, int count, int outcome)
{
    for (int i = 0; i < count - 1; ++i)
        if (rows[i].outcome == outcome)
            return &rows[i];
    return &rows[count - 1];
}

// A "(denied)" cell takes the sentence of the table's last row.
const char* Pick(const OutcomeRow* rows, int count, int outcome, int column)
{
    // Column 0 is the sent history, 1 the received history and 2 the received summary; callers
    // pass these numbers directly.
    auto cell = [&](const OutcomeRow* row) {
        return column == 0 ? row->sent : column == 1 ? row->received : row->receivedSummary;
    };
    const OutcomeRow* row = FindRow(rows, count, outcome);
    const char* text = cell(row);
    // This comes before the "-" test because strcmp must not get a null pointer, and because a
    // received cell taken over here may itself be "-".
    if (!text)
        text = row->received;
    // The last row's cell can be null too, and then its received sentence is used. A chat summary
    // with outcome 12 goes from "-" to the null summary of the last row and ends as "You have
    // denied a chat request."; the same outcome in the file table finds "You have denied a file
    // request" at once.
    if (!strcmp(text, "-"))
        text = cell(&rows[count - 1]) ? cell(&rows[count - 1]) : rows[count - 1].received;
    return text;
}

// No row here has a summary of its own, so a received chat request reads the same in the summary
// as in the first line of its history. The denied row must stay last, as Pick and FindRow rely on
// its position.
const OutcomeRow kChatRows[] = {
    {0, "The user has accepted your chat request.", "You have accepted a chat request.", nullptr},
    {4, "The user was away.", "A chat request was received while you were away.", nullptr},
    {5, "You were disconnected before the user answered your chat request",
     "You were disconnected before you answered the chat request", nullptr},
    {6, "The user left before answering your chat request", "User left before you answered their chat request",
     nullptr},
    {7, "-", "User has canceled the chat request before you answered it", nullptr},
    {8, "You have canceled the chat request before the user answered it", "-", "-"},
    {11, "-", "A chat request was received while you were busy.", nullptr},
    {12, "The user was busy and the request went to his/her InBox.", "-", "-"},
    {-2, "The user has denied your chat request.", "You have denied a chat request.", nullptr},
};

// The summaries of outcomes 0 and 4 and of the denied row carry no full stop, because
// GetSummaryText continues the sentence with ". File(s) Name:".
const OutcomeRow kFileRows[] = {
    {0, "You have sent a file request and it was accepted.", "You have accepted a file request.",
     "You have accepted a file request"},
    {4, "You have sent a file request but the user was away.", "A file request was received while you were away.",
     "A file request was received while you were away"},
    {5, "You were disconnected before the user answered the file request",
     "You were disconnected before you answered the file request", nullptr},
    {6, "User left before he answered your file request", "User left before you answered their file request", nullptr},
    {7, "-", "User has canceled the file request before you answered it", nullptr},
    {8, "you have canceled the file request before the user answered it", "-", "-"},
    {11, "-", "A file request was received while you were busy.", "A file request was received while you were busy."},
    {12, "The user was busy and the request went to his/her InBox.", "-", "-"},
    {-2, "The user has denied your file request.", "You have denied a file request.", "You have denied a file request"},
};

// "%s" stands for the application name and belongs in the summary column alone: GetSummaryText
// passes that sentence through Fill, while GetHistoryText prints its sentence as it is and adds
// the name on a line of its own. Rows with a null summary fall back to a sentence without the
// name.
const OutcomeRow kExternalRows[] = {
    {0, "You have sent an external request and it was accepted.", "You have accepted an external request.",
     "You have accepted an external request for %s."},
    {2, "The user did not have an external program.", "You did not have an external program.",
     "You did not have an external program :  %s."},
    {4, "The user was away", "An external request was received while you were away.",
     "An external request was received while you were away for %s."},
    {5, "You were disconnected before the user answered the external request",
     "You were disconnected before you answered the external request", nullptr},
    {6, "The user left before he answered your external request",
     "User left before you answered their external request", nullptr},
    {7, "-", "User has canceled the external request before you answered it", nullptr},
    {8, "You have canceled the external request before the user answered it", "-", "-"},
    {11, "-", "An external request was received while you were busy.", nullptr},
    {12, "The user was busy and the request went to his/her InBox.", "-", "-"},
    {-2, "The user has denied your external request.", "You have denied an external request.",
     "You have denied an external request for %s."},
};

// The row count is deduced from the array, so a row can be added to a table without changing a
// number elsewhere. It also keeps a plain pointer, whose length is unknown, from being passed.
template <size_t N>
const char* Sentence(const OutcomeRow (&rows)[N], int outcome, int column)
{
    return Pick(rows, int(N), outcome, column);
}

// "%s" in a sentence replaced by the value.
std::string Fill(const char* pattern, const std::string& value)
{
    std::string text = pattern;
    // The first "%s" is replaced as plain text and the pattern is never used as a printf format,
    // so percent signs in the value come out unchanged. A pattern without "%s" is returned as it
    // is.
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// SentAddition picks these by position: the first for outcome 4, the second for 12. Each starts
// with a line break because it is appended directly to the text before it.
const char* const kAwayAdditions[] = {"\r\nAnd the user was away",
                                      "\r\nAnd the user was busy and it went to his/her InBox"};

// Other outcomes give an empty string, so callers can append the result without testing the
// outcome first.
std::string SentAddition(int outcome)
{
    if (outcome == 4)
        return kAwayAdditions[0];
    if (outcome == 12)
        return kAwayAdditions[1];
    return std::string();
}

// For outcomes other than 0 and 3 the result is empty, and the history then ends after the line
// break that its caller puts in front.
std::string ListAddition(int outcome)
{
    if (outcome == 0)
        return "You added him/her to your Contact List";
    if (outcome == 3)
        return "You added him/her to your address book";
    return std::string();
}

// Subject and body of a broadcast; from UIN 1 the user fields come first.
void SplitBroadcast(const BCEvent& event, std::string& subject, std::string& body)
{
    const char* text = event.GetText();
    if (event.m_uin == 1)
        text = SkipUserFields(text);
    subject = Before(text);
    body = After(text);
}

} // namespace

char* BCEvent::GetHistoryText(char* buffer, int size)
{
    // Prepared once for the kinds whose text has user fields in front. Messages, URLs and denial
    // reasons use m_text whole, and broadcasts are split by SplitBroadcast, which skips the fields
    // depending on the sender.
    std::string message = SkipUserFields(m_text);
    std::string text;
    switch (m_kind) {
    // In this and the following kinds the sent state is tested before the waiting one, and
    // whatever is neither counts as received. The outcome is added for sent messages alone, since
    // the two additions speak of the user at the other end.
    case EVENT_MESSAGE:
        if (IsSent())
            text = "You have sent a message!\r\n" + Safe(m_text) + SentAddition(m_outcome);
        else if (IsToSend())
            text = "Your message will be sent!\r\n" + Safe(m_text);
        else
            text = "You have received a message!\r\n" + Safe(m_text);
        break;
    case EVENT_URL: {
        // The stored text has the description first and the address second, while the history
        // shows them the other way round.
        std::string description = Before(m_text), url = After(m_text);
        if (IsSent())
            text = "You have sent a URL request.\r\nURL:" + url + "\r\nURL's description: " + description + "\r\n"
                   + SentAddition(m_outcome);
        else if (IsToSend())
            text = "Your URL request will be sent.\r\nURL:" + url + "\r\n URL's description: " + description + "\r\n";
        else {
            text =
                "You have a received a URL request.\r\nURL:" + url + "\r\n URL's description: " + description + "\r\n";
            // For a received URL the outcome tells what was done with it; codes other than 0 and 3
            // add no line.
            if (m_outcome == 0)
                text += "It was added to your bookmark's file";
            else if (m_outcome == 3)
                text += "And you opened it in your browser";
        }
        break;
    }
    case EVENT_FUTURE_USER:
        text = "The user had registered to the Kiv network.\r\n";
        if (m_outcome == 0)
            text += "You have added him/her to your Contact List";
        else if (m_outcome == 3)
            text += "You have added him/her to your address book";
        break;
    case EVENT_AUTH_REQUEST:
        if (IsSent())
            text = "You have asked the user authorization to add him/her to your Contact List\r\nThe following "
                   "reason for the authorize request was given\r\n "
                   + message + "\r\n";
        else if (IsToSend())
            text = "You wish to request the user's authorization to add him/her to your Contact List\r\nThe reason "
                   "for the authorization request :\r\n "
                   + message + "\r\n";
        else
            text = "You have received an authorize request\r\nThe following reason for the authorize request was "
                   "given\r\n "
                   + message + "\r\n"
                   + (m_outcome == 0 ? "You have authorized him/her to add you to his/her Contact List"
                                     : "You have denied the user's request to add you to his/her Contact List");
        break;
    case EVENT_AUTH_DENIED:
        // Sent and waiting denials share one wording, so the history does not show which of the
        // two the event is.
        text = IsSent() || IsToSend() ? "You wish to deny the user's request to add you to his/her Contact List\r\n"
                                      : "The user has denied your request to add him/her to your Contact List\r\n";
        text += "The following reason was given:\r\n";
        // Both branches are made std::string so that the conditional has one type. Null and empty
        // texts both lead to the stock sentence.
        text += m_text && *m_text ? std::string(m_text) : std::string("No reason was given");
        break;
    // The event's text and outcome play no part here; the direction alone chooses the sentence.
    case EVENT_AUTH_ACCEPTED:
        text = IsSent() || IsToSend() ? "You want to accept the user's request to add you to his/her Contact List"
                                      : "The user has accepted your request to add him/her to your Contact List";
        break;
    case EVENT_SYSTEM:
        text = "You have received a message!\r\n" + message;
        break;
    case EVENT_AUTOADD:
        text = "The user has asked to be added to your Contact List\r\n" + ListAddition(m_outcome);
        break;
    case EVENT_ADDED:
        text = "The user has added you to his/her Contact List\r\n" + ListAddition(m_outcome);
        break;
    case EVENT_SKYBELL:
        text = "You have received a qzv message!\r\n" + message;
        break;
    case EVENT_POSTFLARE:
        text = "You have received an Postflare message!\r\n" + message;
        break;
    case EVENT_EMAIL:
        // What follows the user fields is placed directly before " email(s)", so a remaining text
        // of 3 reads "3 email(s)".
        text = "Kiv has notified you about new email\r\n" + message + " email(s)";
        if (m_outcome == 0)
            text += "You launched your E-Mailer";
        break;
    case EVENT_BROADCAST: {
        std::string subject, body;
        SplitBroadcast(*this, subject, body);
        // The subject and body are limited separately, so a long subject cannot push the body out
        // of the text. CopyOut may still shorten the whole to the caller's buffer.
        text = "You have received a broadcast message!\r\nSubject: " + Cut(subject, 499) + "\r\n " + Cut(body, 2001);
        break;
    }
    // An unlisted kind leaves the buffer as it was, without even a terminating NUL, so the caller
    // must have put a valid string in it beforehand. The chat, file and external request classes
    // below build their texts in methods of their own.
    default:
        return buffer;
    }
    return CopyOut(buffer, size, text);
}

char* BCEvent::GetSummaryText(char* buffer, int size)
{
    std::string text;
    switch (m_kind) {
    case EVENT_MESSAGE:
        text = FirstLine(m_text);
        break;
    case EVENT_URL:
        // The summary shows the address alone; a text without a separator leaves just "URL:".
        text = "URL:" + After(m_text);
        break;
    case EVENT_FUTURE_USER:
        text = "The user had registered to the Kiv network.";
        break;
    case EVENT_AUTH_REQUEST:
        text = IsSent()     ? "You have asked the user authorization to add him/her to your Contact List"
               : IsToSend() ? "You wish to request the user's authorization to add him/her to your Contact List"
                            : "You have received an authorize request";
        break;
    case EVENT_AUTH_DENIED:
        text = IsSent() || IsToSend() ? "You wish to deny the user's request to add you to his/her Contact List"
                                      : "The user has denied your request to add him/her to your Contact List";
        break;
    case EVENT_AUTH_ACCEPTED:
        text = IsSent() || IsToSend() ? "You want to accept the user's request to add you to his/her Contact List"
                                      : "The user has accepted your request to add him/her to your list";
        break;
    // These kinds share one rule: the user fields are skipped first, because otherwise the line
    // would begin with the sender's data instead of the message.
    case EVENT_SYSTEM:
    case EVENT_SKYBELL:
    case EVENT_POSTFLARE:
        text = FirstLine(SkipUserFields(m_text));
        break;
    case EVENT_AUTOADD:
        text = "The user has asked to be added to your Contact List";
        break;
    case EVENT_ADDED:
        text = "The user has added you to his/her Contact List";
        break;
    case EVENT_EMAIL:
        text = "Kiv has notified you about new email";
        break;
    // The subject is written straight into text and the body is dropped. The subject has no limit
    // of its own here, so CopyOut alone bounds it.
    case EVENT_BROADCAST: {
        std::string body;
        SplitBroadcast(*this, text, body);
        break;
    }
    // As in GetHistoryText, an unlisted kind returns the buffer unchanged.
    default:
        return buffer;
    }
    return CopyOut(buffer, size, text);
}

char* BCChatRequestEvent::GetHistoryText(char* buffer, int size)
{
    // A request still waiting to be sent is settled before the table is consulted, so m_outcome
    // matters just for sent and received ones. A sent request with outcome 7 finds "-" in its
    // column and reads "The user has denied your chat request."
    std::string sentence =
        IsToSend() ? "Your chat request will be sent" : Sentence(kChatRows, m_outcome, IsSent() ? 0 : 1);
    return CopyOut(buffer, size,
                   sentence + "\r\nThe following reason for a chat request was given: \r\n " + Safe(m_text) + "\r\n");
}

char* BCChatRequestEvent::GetSummaryText(char* buffer, int size)
{
    // A sent request gets one fixed sentence whatever its outcome; its history is where the answer
    // shows. For received requests the outcome selects the sentence.
    std::string sentence = IsToSend() ? "Your chat request will be sent"
                           : IsSent() ? "You have sent a chat request."
                                      : Sentence(kChatRows, m_outcome, 2);
    return CopyOut(buffer, size, sentence);
}

char* BCFileRequestEvent::GetHistoryText(char* buffer, int size)
{
    // The sentence is chosen as for chat requests: column 0 when sent, 1 when received, and no
    // table lookup while the request waits.
    std::string sentence =
        IsToSend() ? "Your file request will be sent" : Sentence(kFileRows, m_outcome, IsSent() ? 0 : 1);
    char bytes[32];
    FormatByteSize(m_totalSize, bytes);
    return CopyOut(buffer, size,
                   sentence + "\r\nFile(s) Name:" + Safe(m_fileName) + "\r\nFile(s) Size: " + bytes
                       + "\r\nFile(s) description:\r\n " + Safe(m_text) + "\r\n");
}

char* BCFileRequestEvent::GetSummaryText(char* buffer, int size)
{
    std::string sentence = IsToSend() ? "Your file request will be sent"
                           : IsSent() ? "You have sent a file request"
                                      : Sentence(kFileRows, m_outcome, 2);
    // The file name follows in all three states, so a summary cut to a small buffer loses the name
    // first and keeps the state.
    return CopyOut(buffer, size, sentence + ". File(s) Name:" + Safe(m_fileName));
}

char* BCExternalRequestEvent::GetHistoryText(char* buffer, int size)
{
    std::string sentence =
        IsToSend() ? "Your external request will be sent" : Sentence(kExternalRows, m_outcome, IsSent() ? 0 : 1);
    // The name gets its own line because the sentences of the two history columns have no "%s" to
    // put it in.
    return CopyOut(buffer, size,
                   sentence + "\r\n External application: \r\n" + Safe(m_applicationName)
                       + "\r\nThe following reason for an external request was given: \r\n" + Safe(m_text) + "\r\n");
}

char* BCExternalRequestEvent::GetSummaryText(char* buffer, int size)
{
    std::string name = Safe(m_applicationName);
    std::string text = IsToSend() ? Fill("Your external request for %s will be sent", name)
                       : IsSent() ? Fill("You have sent an external request for %s", name)
                                  : Fill(Sentence(kExternalRows, m_outcome, 2), name);
    return CopyOut(buffer, size, text);
}
