// Event records: stored bytes per class and version, the contacts block, kind
// names, and every history and summary text.
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCFileList.h"
#include "RecordHex.h"
#include "ZCException.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Kind, UIN 1001, text "hi", outcome, then (from 103) the direction and
// the time record.
std::string EventBytes(const char* version, const char* kind, bool direction, const char* direction32 = "01000000")
{
    // Numbers are little-endian and strings carry a 16-bit length that counts their NUL. So
    // e9030000 is 0x3e9 = 1001, 0300 686900 is length 3 with "hi" and its NUL, and 04000000 is
    // outcome 4.
    std::string s = std::string(version) + kind + "e9030000" + "0300686900" + "04000000";
    if (direction)
        s += direction32;
    // The time record has its own version, which stays 7a00 (122) whatever the event's version is.
    // The value 40e20100 is 0x1e240 = 123456.
    return s + "7a00" + "40e20100";
}

} // namespace

// Writing is checked against the newest layout only, while reading is checked for versions 102,
// 103 and 122.
TEST(EventRecord, PlainEventsOfEveryVersion)
{
    BCEvent event(EVENT_MESSAGE, 1001, "hi");
    event.m_outcome = 4;
    event.m_direction = EVENT_SENT;
    event.m_time.SetTime(123456);
    EXPECT_EQ(Written(event), EventBytes("7a00", "0100", true));

    // 6600 is version 102, which has no direction field, so the event has to read as received.
    // 6700 is version 103, the first to store it, and 7a00 is version 122.
    struct Case {
        const char* version;
        bool direction;
        int32_t expected;
    } cases[] = {{"6600", false, EVENT_RECEIVED}, {"6700", true, EVENT_SENT}, {"7a00", true, EVENT_SENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // A new event for each version, so that no field can keep its value from the case before.
        BCEvent read;
        ReadHex(read, EventBytes(c.version, "0100", c.direction));
        EXPECT_EQ(read.m_kind, EVENT_MESSAGE);
        EXPECT_EQ(read.m_uin, 1001u);
        EXPECT_STREQ(read.GetText(), "hi");
        EXPECT_EQ(read.m_outcome, 4);
        EXPECT_EQ(read.m_direction, c.expected);
        EXPECT_EQ(read.m_time.GetTime(), 123456);
    }
}

// The name follows the complete plain event, so the derived class has to handle the base fields
// first. In 0500 726f6f6d00 the length 5 counts the four letters of "room" and the NUL.
TEST(EventRecord, ChatRequestsAddTheirName)
{
    BCChatRequestEvent chat(1001, "hi");
    chat.m_outcome = 4;
    chat.m_direction = EVENT_SENT;
    chat.m_time.SetTime(123456);
    chat.SetChatName("room");
    std::string bytes = EventBytes("7a00", "0200", true) + "0500726f6f6d00";
    EXPECT_EQ(Written(chat), bytes);
    BCChatRequestEvent read;
    ReadHex(read, bytes);
    EXPECT_STREQ(read.m_chatName, "room");
}

TEST(EventRecord, FileRequestsBy105And106AndTheirListWhenQueued)
{
    // The name "a." has length 3 with its NUL, and 00100000 is 0x1000 = 4096 bytes in total.
    std::string tail105 = "0300612e00" + std::string("00100000");
    // Version 6900 (105) ends after the total size. The saved path and the list have to stay null
    // and must not be read from bytes that are not there.
    BCFileRequestEvent old;
    ReadHex(old, EventBytes("6900", "0300", true) + tail105);
    EXPECT_STREQ(old.m_fileName, "a.");
    EXPECT_EQ(old.m_totalSize, 4096u);
    EXPECT_EQ(old.m_savedPath, nullptr);
    EXPECT_EQ(old.m_files, nullptr);

    // Version 6a00 (106) appends the saved path. 0300 3a5c00 is the two characters of ":\" and a
    // NUL.
    BCFileRequestEvent withPath;
    ReadHex(withPath, EventBytes("6a00", "0300", true) + tail105 + "03003a5c00");
    EXPECT_STREQ(withPath.m_savedPath, ":\\");

    // A request to be sent keeps its file list.
    BCFileList files;
    // Made with new and handed to the list, and not deleted here.
    auto* entry = new BCFileEntry;
    entry->SetName("f");
    entry->m_size = 7;
    entry->m_directoryFlag = 0;
    files.AppendEntry(entry);
    files.m_totalSize = 7;
    BCFileRequestEvent queued(1001, "hi", "f", &files);
    // The source list is emptied before the event is written, so the bytes compared below have to
    // come from a list the event keeps for itself.
    files.RemoveAll();
    queued.m_direction = EVENT_TO_SEND;
    queued.m_outcome = 4;
    queued.m_time.SetTime(123456);
    // The direction is 2, to be sent, in place of the helper's default 1. Then come the name "f"
    // (length 2 with its NUL), the total size 7 and an empty saved path as a zero length, followed
    // by the file list, which the bytes of the received requests above do not have.
    std::string bytes = EventBytes("7a00", "0300", true, "02000000") + "02006600" + "07000000" + "0000" + "01000000"
                        + "00000000" + "02006600" + "0000" + "0000" + "00000000" + "07000000" + "07000000" + "00000000";
    EXPECT_EQ(Written(queued), bytes);
    BCFileRequestEvent read;
    ReadHex(read, bytes);
    // A fatal check, because the lines below go through the pointer.
    ASSERT_NE(read.m_files, nullptr);
    EXPECT_EQ(read.m_files->m_entries.GetCount(), 1);
    EXPECT_STREQ(read.m_files->EntryAt(0)->m_name, "f");
    EXPECT_EQ(read.m_totalSize, 7u);
}

TEST(EventRecord, ExternalRequestsBy110And111)
{
    // Version 6e00 (110) stops one byte after the application name. The server text and the
    // parameters then stay null and the flag keeps the value 1 from the constructor.
    BCExternalRequestEvent old;
    ReadHex(old, EventBytes("6e00", "0a00", true) + "0400617070" + "00");
    EXPECT_STREQ(old.m_applicationName, "app");
    EXPECT_EQ(old.m_serverText, nullptr);
    EXPECT_EQ(old.m_flag, 1);
    EXPECT_EQ(old.m_parameters, nullptr);

    // After the fields of version 110 come the server text "sv", the flag 0 and a parameter count
    // of 1. The one parameter is the name "n", the value "v" and a 32-bit 1 that says the other
    // side may change it.
    std::string bytes = EventBytes("7a00", "0a00", true) + "0400617070" + "00" + "0300737600" + "00000000" + "01000000"
                        + "02006e00" + "02007600" + "01000000";
    BCExternalRequestEvent read;
    ReadHex(read, bytes);
    EXPECT_STREQ(read.m_serverText, "sv");
    // A stored 0 has to replace the constructor's 1, which shows that the field is really read.
    EXPECT_EQ(read.m_flag, 0);
    ASSERT_NE(read.GetParameter(0), nullptr);
    EXPECT_STREQ(read.GetParameter(0)->m_name, "n");
    EXPECT_STREQ(read.GetParameter(0)->m_value, "v");
    EXPECT_EQ(read.GetParameter(0)->m_canOtherChange, 1);
    // Writing the event back also covers bytes that have no check of their own, such as the single
    // 00 after the application name.
    EXPECT_EQ(Written(read), bytes);
}

TEST(EventRecord, ExternalParameterCountsBeyondTheBytesOrTheLimitAreRefused)
{
    // Ends just before the parameter count, with an empty server text and flag 0, so each case
    // below only adds its count and the same single parameter.
    std::string head = EventBytes("7a00", "0a00", true) + "0400617070" + "00" + "0000" + "00000000";
    // The counts are 65, 2 and all bits set, which is -1 when taken as signed, while the bytes
    // hold one parameter. Each has to be refused by an exception and not by a partly filled event.
    for (const char* count : {"41000000", "02000000", "ffffffff"}) {
        SCOPED_TRACE(count);
        BCExternalRequestEvent read;
        EXPECT_THROW(ReadHex(read, head + count + "02006e00" + "02007600" + "01000000"), ZCException);
    }
}

TEST(EventRecord, ContactsBlocksAreStoredWholeAndOldCutOnesReadAsKept)
{
    // Two contacts: count, then UIN and name with its NUL for each.
    const std::string block = BytesOfHex("0200"
                                         "e9030000"
                                         "02004100"
                                         "ea030000"
                                         "02004200");
    // The text starts as null because the block has to be given with its length. Its second byte
    // is already zero, so treating it as a C string would keep one byte out of 18.
    BCEvent event(EVENT_CONTACTS, 1001, nullptr);
    event.SetBlock(block.data(), int(block.size()));
    event.m_outcome = 4;
    event.m_direction = EVENT_SENT;
    event.m_time.SetTime(123456);
    // The two 1300 fields differ in meaning. The first is kind 19, contacts, and the second is the
    // stored length 19, made of the 18 bytes of the block and a closing NUL.
    std::string whole = "7a00"
                        "1300"
                        "e9030000"
                        "1300"
                        + HexOf(reinterpret_cast<const uint8_t*>(block.data()), block.size()) + "00" + "04000000"
                        + "01000000" + "7a00" + "40e20100";
    EXPECT_EQ(Written(event), whole);
    BCEvent read;
    ReadHex(read, whole);
    // The length in memory leaves out the closing NUL, so it is 18 where the stored length is 19.
    // It is checked fatally because the next line uses it as the size to read.
    ASSERT_EQ(read.GetBlockLength(), int(block.size()));
    // The string is built with an explicit length, since a plain conversion would stop at the
    // first zero byte.
    EXPECT_EQ(std::string(read.GetText(), size_t(read.GetBlockLength())), block);

    // Stored by an older client up to the block's first zero byte.
    std::string cut = "7a00"
                      "1300"
                      "e9030000"
                      "0200"
                      "02"
                      "00"
                      + std::string("04000000") + "01000000" + "7a00" + "40e20100";
    // The stored length 2 covers the byte 02 and the NUL, so one byte of the block is left. It
    // still reads without an error, although the contact count in it is incomplete.
    BCEvent old;
    ReadHex(old, cut);
    EXPECT_EQ(old.GetBlockLength(), 1);
    EXPECT_EQ(old.GetText()[0], 2);
}

TEST(EventRecord, KindNamesAndTheClassOfEachStoredKind)
{
    // The names are compared exactly, including the quotation marks that belong to some of them.
    EXPECT_STREQ(GetEventKindName(1), "Message");
    EXPECT_STREQ(GetEventKindName(5), "\"Future User Has Registered\" Message");
    EXPECT_STREQ(GetEventKindName(10), "Phone/Video/Data Request");
    EXPECT_STREQ(GetEventKindName(12), "\"You Were Added\"");
    EXPECT_STREQ(GetEventKindName(19), "Contacts");
    EXPECT_STREQ(GetEventKindName(20), "Broadcast");
    // These kinds lie below, between and above the named ones. The result is an empty string and
    // not null, so a caller can print it without a check.
    for (int kind : {0, 16, 17, 18, 21, -1})
        EXPECT_STREQ(GetEventKindName(kind), "");
    // NewEventOfKind returns a new object that the caller has to delete, here through unique_ptr.
    // The casts below check the real class, which decides how the rest of a stored record is read.
    std::unique_ptr<BCEvent> chat(NewEventOfKind(2)), file(NewEventOfKind(3)), ext(NewEventOfKind(10));
    EXPECT_NE(dynamic_cast<BCChatRequestEvent*>(chat.get()), nullptr);
    EXPECT_NE(dynamic_cast<BCFileRequestEvent*>(file.get()), nullptr);
    EXPECT_NE(dynamic_cast<BCExternalRequestEvent*>(ext.get()), nullptr);
    // An unknown kind gives null, unlike the name lookup, so callers have to check before they use
    // the event.
    EXPECT_EQ(NewEventOfKind(21), nullptr);
}

TEST(EventRecord, SenderNameFromTheUserFields)
{
    // The fields are separated by byte 0xfe. The literal is split because a hex escape takes in
    // every hex digit after it, and both F and 0 are such digits. The first field is empty, so the
    // name has to come from the second.
    BCEvent event(EVENT_AUTH_REQUEST, 55,
                  "\xfe"
                  "First\xfe\xfe\xfe"
                  "0\xfereason");
    // Eight bytes hold "First" and its NUL with room to spare, so this case is not shortened.
    char name[8];
    EXPECT_STREQ(event.GetSenderName(name, sizeof name), "First");
    // With no fields to take a name from, the UIN is written in decimal.
    BCEvent bare(EVENT_AUTH_REQUEST, 55, "");
    EXPECT_STREQ(bare.GetSenderName(name, sizeof name), "55");
    // A size of 2 leaves room for one character and the NUL, so 55 becomes "5".
    EXPECT_STREQ(bare.GetSenderName(name, 2), "5");
}

namespace {

// A separate string for the separator, so that joining it with + avoids the problem of hex digits
// following the escape.
const std::string F = "\xfe";
// Five fields, each closed by a separator, so whatever a case appends becomes the sixth field. It
// uses F, and kTextCases uses both, so the three definitions have to stay in this order for their
// initialisation.
const std::string kFields = "nick" + F + "first" + F + "last" + F + "mail" + F + "1" + F;

// One row gives the fields to set on a plain event and the two texts expected from them.
struct TextCase {
    int16_t kind;
    int32_t direction, outcome;
    std::string text;
    // Matters for broadcasts. With UIN 1 the user fields stand before the subject, while with UIN
    // 7 the text begins with the subject itself.
    uint32_t uin;
    const char* history; // null: the buffer is left as it was
    const char* summary;
};

// Direction 0 is received, 1 is sent, and 2 and 3 give the "will be sent" or "wish to" wording.
// The outcome selects the closing words, as 4 gives "away" in the first row. For URL requests the
// text is description, separator, address, and the summary shows only the address. A message's
// summary stops at its first line break, so "hello\r\nworld" gives "hello". Kinds 2, 3 and 10 are
// absent because their own classes are tested further down.
const TextCase kTextCases[] = {
    {1, 1, 4, "hello\r\nworld", 5, "You have sent a message!\r\nhello\r\nworld\r\nAnd the user was away", "hello"},
    {1, 1, 12, "m", 5, "You have sent a message!\r\nm\r\nAnd the user was busy and it went to his/her InBox", "m"},
    {1, 2, -1, "m", 5, "Your message will be sent!\r\nm", "m"},
    {1, 0, 0, "m", 5, "You have received a message!\r\nm", "m"},
    {4, 1, 4, "desc" + F + "http://x", 5,
     "You have sent a URL request.\r\nURL:http://x\r\nURL's description: desc\r\n\r\nAnd the user was away",
     "URL:http://x"},
    {4, 3, -1, "desc" + F + "http://x", 5,
     "Your URL request will be sent.\r\nURL:http://x\r\n URL's description: desc\r\n", "URL:http://x"},
    {4, 0, 0, "desc" + F + "u", 5,
     "You have a received a URL request.\r\nURL:u\r\n URL's description: desc\r\nIt was added to your bookmark's file",
     "URL:u"},
    {4, 0, 3, "desc" + F + "u", 5,
     "You have a received a URL request.\r\nURL:u\r\n URL's description: desc\r\nAnd you opened it in your browser",
     "URL:u"},
    {5, 0, 0, kFields, 5, "The user had registered to the Kiv network.\r\nYou have added him/her to your Contact List",
     "The user had registered to the Kiv network."},
    {5, 0, 3, kFields, 5, "The user had registered to the Kiv network.\r\nYou have added him/her to your address book",
     "The user had registered to the Kiv network."},
    {6, 1, -1, kFields + "why", 5,
     "You have asked the user authorization to add him/her to your Contact List\r\nThe following reason for the "
     "authorize request was given\r\n why\r\n",
     "You have asked the user authorization to add him/her to your Contact List"},
    {6, 2, -1, kFields + "why", 5,
     "You wish to request the user's authorization to add him/her to your Contact List\r\nThe reason for the "
     "authorization request :\r\n why\r\n",
     "You wish to request the user's authorization to add him/her to your Contact List"},
    {6, 0, 0, kFields + "why", 5,
     "You have received an authorize request\r\nThe following reason for the authorize request was given\r\n "
     "why\r\nYou have authorized him/her to add you to his/her Contact List",
     "You have received an authorize request"},
    {6, 0, 1, kFields + "why", 5,
     "You have received an authorize request\r\nThe following reason for the authorize request was given\r\n "
     "why\r\nYou have denied the user's request to add you to his/her Contact List",
     "You have received an authorize request"},
    {7, 1, -1, "no", 5,
     "You wish to deny the user's request to add you to his/her Contact List\r\nThe following reason was "
     "given:\r\nno",
     "You wish to deny the user's request to add you to his/her Contact List"},
    {7, 0, -1, "", 5,
     "The user has denied your request to add him/her to your Contact List\r\nThe following reason was "
     "given:\r\nNo reason was given",
     "The user has denied your request to add him/her to your Contact List"},
    {8, 2, -1, "", 5, "You want to accept the user's request to add you to his/her Contact List",
     "You want to accept the user's request to add you to his/her Contact List"},
    {8, 0, -1, "", 5, "The user has accepted your request to add him/her to your Contact List",
     "The user has accepted your request to add him/her to your list"},
    {9, 0, -1, kFields + "sys\rline", 5, "You have received a message!\r\nsys\rline", "sys"},
    {11, 0, 0, "", 5, "The user has asked to be added to your Contact List\r\nYou added him/her to your Contact List",
     "The user has asked to be added to your Contact List"},
    {11, 0, 3, "", 5, "The user has asked to be added to your Contact List\r\nYou added him/her to your address book",
     "The user has asked to be added to your Contact List"},
    {12, 0, 0, "", 5, "The user has added you to his/her Contact List\r\nYou added him/her to your Contact List",
     "The user has added you to his/her Contact List"},
    {12, 0, 1, "", 5, "The user has added you to his/her Contact List\r\n",
     "The user has added you to his/her Contact List"},
    {13, 0, -1, kFields + "ring", 5, "You have received a qzv message!\r\nring", "ring"},
    {14, 0, -1, kFields + "flare", 5, "You have received an Postflare message!\r\nflare", "flare"},
    {15, 0, 0, kFields + "3", 5, "Kiv has notified you about new email\r\n3 email(s)You launched your E-Mailer",
     "Kiv has notified you about new email"},
    {20, 0, -1, "Subj" + F + "Body", 7, "You have received a broadcast message!\r\nSubject: Subj\r\n Body", "Subj"},
    {20, 0, -1, kFields + "Subj" + F + "Body", 1, "You have received a broadcast message!\r\nSubject: Subj\r\n Body",
     "Subj"},
    {20, 0, -1, std::string(600, 'S') + F + std::string(2100, 'B'), 7, nullptr /* checked below */, nullptr},
    {19, 0, -1, "", 5, nullptr, nullptr},
};

} // namespace

TEST(EventTexts, HistoryAndSummaryOfEveryKind)
{
    for (const TextCase& c : kTextCases) {
        // The long broadcast row has no expected texts and is covered by
        // BroadcastSubjectAndBodyAreBounded. The contacts row also has null texts, but it is run
        // and has to leave both buffers alone.
        if (c.kind == 20 && !c.history)
            continue;
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.direction) + "/" + std::to_string(c.outcome));
        BCEvent event(c.kind, c.uin, c.text.c_str());
        event.m_direction = c.direction;
        event.m_outcome = c.outcome;
        // Filled beforehand so that a buffer which was never written can be told from one that was
        // set to an empty text.
        char history[2600] = "unchanged", summary[600] = "unchanged";
        event.GetHistoryText(history, sizeof history);
        event.GetSummaryText(summary, sizeof summary);
        EXPECT_STREQ(history, c.history ? c.history : "unchanged");
        EXPECT_STREQ(summary, c.summary ? c.summary : "unchanged");
        // Cut to a small buffer, never past it.
        char small[12];
        // The array is 12 bytes but the call is told 6, so a write beyond the stated size lands on
        // an x and can be seen without damaging memory.
        memset(small, 'x', sizeof small);
        event.GetHistoryText(small, 6);
        // For a kind without history text the array still holds only x and has no NUL, so it must
        // not be turned into a string.
        if (c.history) {
            // Six bytes hold five characters and the NUL. For "You have sent a message!" the
            // result is "You h".
            EXPECT_EQ(std::string(small), std::string(c.history).substr(0, 5));
            EXPECT_EQ(small[6], 'x');
        }
    }
}

// The cuts come from limits on the parts and not from the buffer. The expected text is 49 + 499 +
// 3 + 2001 = 2552 characters, which fits in 2700 bytes.
TEST(EventTexts, BroadcastSubjectAndBodyAreBounded)
{
    BCEvent event(EVENT_BROADCAST, 7, (std::string(600, 'S') + F + std::string(2100, 'B')).c_str());
    char history[2700];
    event.GetHistoryText(history, sizeof history);
    // Of the 600 subject characters 499 remain, and of the 2100 body characters 2001. A change to
    // either limit shows up here.
    std::string expected = "You have received a broadcast message!\r\nSubject: " + std::string(499, 'S') + "\r\n "
                           + std::string(2001, 'B');
    EXPECT_EQ(std::string(history), expected);
    BCEvent message(EVENT_MESSAGE, 7, std::string(700, 'm').c_str());
    char summary[800];
    // 700 characters are cut to 511 although the buffer would take them all, so the summary has a
    // limit of its own.
    EXPECT_EQ(strlen(message.GetSummaryText(summary, sizeof summary)), 511u);
}

namespace {

// The sentence is only the opening of the history text. The part that stays the same for every row
// is passed to CheckRequestTexts as a tail.
struct RequestCase {
    int32_t direction, outcome;
    const char* sentence;
    const char* summary;
};

// A template so that each request class is called through its own type. One event is reused for
// all rows and only its direction and outcome change, so the texts may depend on nothing left over
// from an earlier call.
template <class Event>
void CheckRequestTexts(Event& event, const RequestCase* cases, size_t count, const std::string& historyTail,
                       const std::string& summaryTail)
{
    for (size_t i = 0; i < count; ++i) {
        const RequestCase& c = cases[i];
        SCOPED_TRACE(std::to_string(c.direction) + "/" + std::to_string(c.outcome));
        event.m_direction = c.direction;
        event.m_outcome = c.outcome;
        char history[2600], summary[600];
        // The string is built from the returned pointer, so the return value is checked along with
        // the text.
        EXPECT_EQ(std::string(event.GetHistoryText(history, sizeof history)), c.sentence + historyTail);
        EXPECT_EQ(std::string(event.GetSummaryText(summary, sizeof summary)), c.summary + summaryTail);
    }
}

} // namespace

TEST(EventTexts, ChatRequestsByDirectionAndOutcome)
{
    // Outcomes 7 and 8 change sides with the direction. For a sent request 7 is the user's denial
    // and 8 your own cancelling, while for a received one 7 is the user's cancelling and 8 your
    // denial. Busy is 12 when sent and 11 when received. Outcomes with no sentence of their own
    // read as a denial, such as sent 1 or received 12.
    const RequestCase cases[] = {
        {1, 0, "The user has accepted your chat request.", "You have sent a chat request."},
        {1, 4, "The user was away.", "You have sent a chat request."},
        {1, 5, "You were disconnected before the user answered your chat request", "You have sent a chat request."},
        {1, 6, "The user left before answering your chat request", "You have sent a chat request."},
        {1, 7, "The user has denied your chat request.", "You have sent a chat request."},
        {1, 8, "You have canceled the chat request before the user answered it", "You have sent a chat request."},
        {1, 11, "The user has denied your chat request.", "You have sent a chat request."},
        {1, 12, "The user was busy and the request went to his/her InBox.", "You have sent a chat request."},
        {1, 1, "The user has denied your chat request.", "You have sent a chat request."},
        {2, -1, "Your chat request will be sent", "Your chat request will be sent"},
        {0, 0, "You have accepted a chat request.", "You have accepted a chat request."},
        {0, 4, "A chat request was received while you were away.", "A chat request was received while you were away."},
        {0, 5, "You were disconnected before you answered the chat request",
         "You were disconnected before you answered the chat request"},
        {0, 6, "User left before you answered their chat request", "User left before you answered their chat request"},
        {0, 7, "User has canceled the chat request before you answered it",
         "User has canceled the chat request before you answered it"},
        {0, 8, "You have denied a chat request.", "You have denied a chat request."},
        {0, 11, "A chat request was received while you were busy.", "A chat request was received while you were busy."},
        {0, 12, "You have denied a chat request.", "You have denied a chat request."},
        {0, -1, "You have denied a chat request.", "You have denied a chat request."},
    };
    // The text "talk" is the reason, which appears in the history tail but in no summary.
    BCChatRequestEvent chat(5, "talk");
    CheckRequestTexts(chat, cases, std::size(cases),
                      "\r\nThe following reason for a chat request was given: \r\n talk\r\n", "");
}

TEST(EventTexts, FileRequestsByDirectionAndOutcome)
{
    // The summary of a sent request is the same for every outcome, and only the history tells how
    // it ended. Sentence and summary are listed separately even where they look alike, since some
    // differ by the final period. The row to be sent uses direction 3 here, where the chat table
    // uses 2.
    const RequestCase cases[] = {
        {1, 0, "You have sent a file request and it was accepted.", "You have sent a file request"},
        {1, 4, "You have sent a file request but the user was away.", "You have sent a file request"},
        {1, 5, "You were disconnected before the user answered the file request", "You have sent a file request"},
        {1, 6, "User left before he answered your file request", "You have sent a file request"},
        {1, 7, "The user has denied your file request.", "You have sent a file request"},
        {1, 8, "you have canceled the file request before the user answered it", "You have sent a file request"},
        {1, 12, "The user was busy and the request went to his/her InBox.", "You have sent a file request"},
        {3, -1, "Your file request will be sent", "Your file request will be sent"},
        {0, 0, "You have accepted a file request.", "You have accepted a file request"},
        {0, 4, "A file request was received while you were away.", "A file request was received while you were away"},
        {0, 5, "You were disconnected before you answered the file request",
         "You were disconnected before you answered the file request"},
        {0, 6, "User left before you answered their file request", "User left before you answered their file request"},
        {0, 7, "User has canceled the file request before you answered it",
         "User has canceled the file request before you answered it"},
        {0, 8, "You have denied a file request.", "You have denied a file request"},
        {0, 11, "A file request was received while you were busy.", "A file request was received while you were busy."},
        {0, 12, "You have denied a file request.", "You have denied a file request"},
        {0, 9, "You have denied a file request.", "You have denied a file request"},
    };
    // No list is given, so the name comes from the third argument and the total size has to be set
    // by hand. 2048 bytes are shown as 2 Kb, that is, divided by 1024.
    BCFileRequestEvent file(5, "docs", "a.txt", nullptr);
    file.m_totalSize = 2048;
    // Here the summary has a tail as well, because the file name is added after every sentence
    // whatever the direction and outcome.
    CheckRequestTexts(file, cases, std::size(cases),
                      "\r\nFile(s) Name:a.txt\r\nFile(s) Size: 2 Kb\r\nFile(s) description:\r\n docs\r\n",
                      ". File(s) Name:a.txt");
}

TEST(EventTexts, ExternalRequestsByDirectionAndOutcome)
{
    // The application's name stands inside the summary, so each row spells it out. Received
    // requests with outcome 5, 6, 7 or 11 leave it out. Outcome 2, no external program, has its
    // own sentence in both directions, while sent 7 and received 8 or 1 give the denial.
    const RequestCase cases[] = {
        {1, 0, "You have sent an external request and it was accepted.", "You have sent an external request for Pad"},
        {1, 2, "The user did not have an external program.", "You have sent an external request for Pad"},
        {1, 4, "The user was away", "You have sent an external request for Pad"},
        {1, 5, "You were disconnected before the user answered the external request",
         "You have sent an external request for Pad"},
        {1, 6, "The user left before he answered your external request", "You have sent an external request for Pad"},
        {1, 8, "You have canceled the external request before the user answered it",
         "You have sent an external request for Pad"},
        {1, 12, "The user was busy and the request went to his/her InBox.",
         "You have sent an external request for Pad"},
        {1, 7, "The user has denied your external request.", "You have sent an external request for Pad"},
        {2, -1, "Your external request will be sent", "Your external request for Pad will be sent"},
        {0, 0, "You have accepted an external request.", "You have accepted an external request for Pad."},
        {0, 2, "You did not have an external program.", "You did not have an external program :  Pad."},
        {0, 4, "An external request was received while you were away.",
         "An external request was received while you were away for Pad."},
        {0, 5, "You were disconnected before you answered the external request",
         "You were disconnected before you answered the external request"},
        {0, 6, "User left before you answered their external request",
         "User left before you answered their external request"},
        {0, 7, "User has canceled the external request before you answered it",
         "User has canceled the external request before you answered it"},
        {0, 8, "You have denied an external request.", "You have denied an external request for Pad."},
        {0, 11, "An external request was received while you were busy.",
         "An external request was received while you were busy."},
        {0, 1, "You have denied an external request.", "You have denied an external request for Pad."},
    };
    // Of these values only the name "Pad" reaches the expected texts. The command and its
    // parameters do not appear in them.
    BCExternalApp app(EXTERNAL_COMMAND, "Pad", "%i", nullptr, nullptr, "pad.exe", nullptr, nullptr, -1);
    BCExternalRequestEvent ext(EVENT_EXTERNAL, 5, "play", app, nullptr, nullptr, 1);
    // The summary tail is empty because the name can fall in mid-sentence, as in "Your external
    // request for Pad will be sent".
    CheckRequestTexts(ext, cases, std::size(cases),
                      "\r\n External application: \r\nPad\r\nThe following reason for an external request was "
                      "given: \r\nplay\r\n",
                      "");
}

// The result works like that of strcmp: negative when the first event goes before the second,
// positive when it goes after, zero when neither leads.
TEST(EventOrder, UrgentFirstThenTime)
{
    BCEvent a(1, 1, ""), b(1, 1, "");
    a.m_time.SetTime(10);
    b.m_time.SetTime(20);
    EXPECT_LT(CompareEventTimes(&a, &b), 0);
    EXPECT_GT(CompareEventTimes(&b, &a), 0);
    // The later event becomes urgent and now goes first, so the flag outweighs the difference
    // between 10 and 20.
    b.m_flags = EVENT_FLAG_URGENT;
    EXPECT_GT(CompareEventTimes(&a, &b), 0);
    // Time and flag are both made equal. With the flag on one event alone, that event would still
    // go first.
    a.m_time.SetTime(20);
    a.m_flags = EVENT_FLAG_URGENT;
    EXPECT_EQ(CompareEventTimes(&a, &b), 0);
}
