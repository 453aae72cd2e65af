// The pipe's commands: status, on-line list, reload, the fixed answers and
// the echo, and the message, broadcast and announcement requests, which are
// checked whole before message delivery sees them.
#include "BCTestClient.h"
#include "PipeTestRig.h"
#include "ServerLog.h"

namespace {

// Sends whole requests over the pipe and compares the reply bytes with what the command handlers
// should build, then looks at what the recording messaging and gateway parts were asked to do. The
// helpers lay out request bodies in the order in which the handlers read them, and can give a
// false text length on purpose. Most tests make one complete call at a time; the announcement test
// starts its caller separately, because the reply is held back until the test has moved the clock.
// The constants are built from kSep, so it has to stay defined above them.
const std::string kSep(1, char(0xFE));

// The administration program's message text: its sender fields, then the
// message (or the subject, body and link texts of a server message).
std::string AdminText(const std::string& rest)
{
    // Five separators end the sender fields, the number CheckMessageText wants for a plain
    // message. The NUL is added as a string of length 1, since appending the literal "\0" would
    // add nothing.
    return "Kiv Admin" + kSep + kSep + kSep + "admin@example.org" + kSep + "\x03" + kSep + rest + std::string(1, '\0');
}
// 55 bytes with the closing NUL, which the length field counts too.
const std::string kMessage = AdminText("Please log off tonight");
// Three more separators between subject, body, link and link text make 8, the number a broadcast
// must have.
const std::string kServerMessage = AdminText("Subject" + kSep + "Body" + kSep + "http://x" + kSep + "Go");

// A negative length means the text's true size; another value is written as it is, so that a test
// can make the length field disagree with the text.
std::vector<uint8_t> MessageBody(uint32_t uin, const std::string& text, int length = -1)
{
    return BCTestBody()
        .U32(uin)
        .U16(9)
        .U16(uint16_t(length < 0 ? text.size() : size_t(length)))
        .Bytes(Bytes(text))
        .Get();
}

// Here the type comes before the 32-bit number, the reverse of MessageBody, because Broadcast
// reads them in that order.
std::vector<uint8_t> BroadcastBody(uint32_t category, const std::string& text, int length = -1)
{
    return BCTestBody()
        .U16(20)
        .U32(category)
        .U16(uint16_t(length < 0 ? text.size() : size_t(length)))
        .Bytes(Bytes(text))
        .Get();
}

// Copies the bytes instead of casting the pointer, so alignment does not matter; one to three
// bytes left over at the end are dropped.
std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

} // namespace

TEST_F(PipeRig, AnswersStatusFixedRepliesAndEchoesUnknownCommands)
{
    // Only the three BC_USER_ONLINE users count, which gives the 3 in the status reply below.
    AddUser(1001, BC_USER_ONLINE);
    AddUser(1002, BC_USER_ACCEPTED); // signed in, no contact list yet
    AddUser(1003, BC_USER_ONLINE);
    AddUser(1004, BC_USER_CHECKING);
    AddUser(1005, BC_USER_ONLINE);
    struct Case {
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply;
    } cases[] = {
        {PipeRequest(BC_PIPE_STATUS), {1, 0, 100, 0, 3, 0, 0, 0}},
        {PipeRequest(BC_PIPE_ZEROS), {1, 0, 110, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {PipeRequest(BC_PIPE_PING), {1, 0, 120, 0, 1}},
        // The version plays no part, and comes back in the head.
        {{7, 0, 120, 0}, {7, 0, 120, 0, 1}},
        {PipeRequest(50, {1, 2, 3}), {1, 0, 50, 0, 1, 2, 3}},
        {PipeRequest(51), {1, 0, 51, 0}},
    };
    for (const Case& c : cases) {
        PipeReply reply = Call(c.request);
        ASSERT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.bytes, c.reply);
    }
    EXPECT_TRUE(m_messaging.calls.empty());
}

TEST_F(PipeRig, ListsTheOnlineUsersInKeepAliveOrder)
{
    AddUser(3003, BC_USER_ONLINE);
    AddUser(1001, BC_USER_ACCEPTED);
    AddUser(2002, BC_USER_ONLINE);
    AddUser(4004, BC_USER_CHECKING);
    PipeReply reply = Call(PipeRequest(BC_PIPE_ONLINE_LIST));
    ASSERT_TRUE(reply.ok);
    // The count comes first, then the UINs in the order they were added, not sorted; the accepted
    // and the checking user are left out.
    EXPECT_EQ(Words(ReplyBody(reply)), (std::vector<uint32_t>{2, 3003, 2002}));
}

TEST_F(PipeRig, AnOnlineListLongerThanTheBufferIsCutToWhatFits)
{
    // The head and the count take 4 bytes each: (3200 - 8) / 4 = 798 UINs, so 202 of the 1000
    // users are cut.
    const uint32_t users = 1000, fits = (BC_PIPE_BUFFER_SIZE - 8) / 4;
    for (uint32_t i = 0; i < users; ++i)
        AddUser(100000 + i, BC_USER_ONLINE);
    PipeReply reply = Call(PipeRequest(BC_PIPE_ONLINE_LIST));
    ASSERT_TRUE(reply.ok) << reply.error;
    // 4 + 4 + 798 * 4 = 3200: the cut list fills the buffer to its last byte.
    ASSERT_EQ(reply.bytes.size(), size_t(BC_PIPE_BUFFER_SIZE));
    std::vector<uint32_t> words = Words(ReplyBody(reply));
    ASSERT_EQ(words.size(), size_t(1 + fits));
    EXPECT_EQ(words[0], fits) << "the count says how many follow";
    for (uint32_t i = 0; i < fits; ++i)
        ASSERT_EQ(words[1 + i], 100000 + i);
    // The whole number is still there to ask for.
    EXPECT_EQ(Words(ReplyBody(Call(PipeRequest(BC_PIPE_STATUS)))), std::vector<uint32_t>{users});
}

TEST_F(PipeRig, ReloadAnswersThenReadsTheSettingsAppliesTheGatewayAndReopensTheLog)
{
    TempFolder moved("pipe_moved");
    m_key.String("Enable Httpd", "Yes");
    m_key.String("Log Directory Name", moved.Path().c_str());
    m_key.String("Company", "Orvelline Reloaded");
    PipeReply reply = Call(PipeRequest(BC_PIPE_RELOAD_SETTINGS));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(ReplyBody(reply), std::vector<uint8_t>{1});
    // The reload runs in the same Service step as the write of the reply, after it.
    EXPECT_EQ(m_gateway.applied, std::vector<int>{1}) << "the gateway follows the new setting";
    char company[64];
    GetServerSettings().CopyString(&BCSettings::company, company, sizeof company);
    EXPECT_STREQ(company, "Orvelline Reloaded");
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "after the reload");
    // The line can only land in the new folder if the settings are read before the log is opened
    // again.
    EXPECT_EQ(LogTexts(moved), std::vector<std::string>{"after the reload"});

    // Settings the server cannot run with are still answered with 1.
    m_key.Delete("Connect String");
    // The value is cleared in memory as well as in the key, so the old connect string cannot stand
    // in for the missing one.
    ReplaceString(&GetServerSettings().connectString, nullptr);
    m_key.String("Enable Httpd", "No");
    // The byte 1 is put in the buffer before the reload starts, so it cannot tell how the reload
    // went.
    EXPECT_EQ(ReplyBody(Call(PipeRequest(BC_PIPE_RELOAD_SETTINGS))), std::vector<uint8_t>{1});
    EXPECT_EQ(m_gateway.applied, (std::vector<int>{1, 0}));
    // The settings and the log are shared state: point them back at the rig's own folder while the
    // moved one still exists.
    m_key.Minimal(m_logs.Path().c_str(), 4000);
    ReloadGlobalSettings();
    OpenLog();
}

TEST_F(PipeRig, SendsAWellFormedMessageAsUinOne)
{
    PipeReply reply = Call(PipeRequest(BC_PIPE_SEND_MESSAGE, MessageBody(4100, kMessage)));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(ReplyBody(reply), std::vector<uint8_t>{1});
    ASSERT_EQ(m_messaging.calls.size(), 1u);
    const RecordingMessaging::Call& c = m_messaging.calls[0];
    EXPECT_EQ(c.what, "deliver");
    EXPECT_EQ(c.from, 1u);
    // Recipient, type and text length, read from the start of the body: SendUserMessage has to
    // rewind the buffer after its checks.
    EXPECT_EQ(c.numbers, (std::vector<uint32_t>{4100, 9, uint32_t(kMessage.size())}));
    EXPECT_EQ(c.text, Bytes(kMessage)) << "passed on byte for byte";

    m_messaging.deliverResult = 0; // delivery could do nothing with it
    EXPECT_EQ(ReplyBody(Call(PipeRequest(BC_PIPE_SEND_MESSAGE, MessageBody(4100, kMessage)))), std::vector<uint8_t>{0});
}

TEST_F(PipeRig, BroadcastsAWellFormedServerMessage)
{
    EXPECT_EQ(ReplyBody(Call(PipeRequest(BC_PIPE_BROADCAST, BroadcastBody(7, kServerMessage)))),
              std::vector<uint8_t>{1});
    ASSERT_EQ(m_messaging.calls.size(), 1u);
    EXPECT_EQ(m_messaging.calls[0].what, "broadcast");
    EXPECT_EQ(m_messaging.calls[0].from, 1u);
    EXPECT_EQ(m_messaging.calls[0].numbers, (std::vector<uint32_t>{20, 7, uint32_t(kServerMessage.size())}));
    EXPECT_EQ(m_messaging.calls[0].text, Bytes(kServerMessage));

    // A broadcast counts as done when the result is 0 or more, while a delivery needs a result
    // other than 0.
    m_messaging.broadcastResult = 0; // nobody on line: done, to nobody
    EXPECT_EQ(ReplyBody(Call(PipeRequest(BC_PIPE_BROADCAST, BroadcastBody(0, kServerMessage)))),
              std::vector<uint8_t>{1});
    m_messaging.broadcastResult = -1; // not queued
    EXPECT_EQ(ReplyBody(Call(PipeRequest(BC_PIPE_BROADCAST, BroadcastBody(0, kServerMessage)))),
              std::vector<uint8_t>{0});
}

TEST_F(PipeRig, RefusesMalformedMessagesAndBroadcastsWithZero)
{
    // The NUL is replaced, not removed, so the length still matches and only the check of the last
    // byte can refuse it.
    const std::string noNul = kMessage.substr(0, kMessage.size() - 1) + "x";
    // One separator inside the message makes 6 where 5 are wanted.
    const std::string extraField = AdminText("two" + kSep + "fields");
    // The length 0x8000 is read as a signed 16-bit number, -32768. The 6 bytes of "hello" take in
    // the literal's NUL, so that case fails on its separators alone, 0 instead of 5. The
    // broadcasts with wrong fields have 5 and 9 separators instead of 8. The announcement lacks
    // its category, which marks the buffer bad and gives 0 at once, without a pause.
    struct Case {
        const char* what;
        uint16_t command;
        std::vector<uint8_t> body;
    } cases[] = {
        {"empty", BC_PIPE_SEND_MESSAGE, {}},
        {"no text length", BC_PIPE_SEND_MESSAGE, BCTestBody().U32(4100).U16(9).Get()},
        {"length past the request", BC_PIPE_SEND_MESSAGE, MessageBody(4100, kMessage, int(kMessage.size()) + 1)},
        {"length short of the request", BC_PIPE_SEND_MESSAGE, MessageBody(4100, kMessage, int(kMessage.size()) - 1)},
        {"negative length", BC_PIPE_SEND_MESSAGE, MessageBody(4100, kMessage, 0x8000)},
        {"zero length", BC_PIPE_SEND_MESSAGE, MessageBody(4100, "", 0)},
        {"no closing NUL", BC_PIPE_SEND_MESSAGE, MessageBody(4100, noNul)},
        {"separator in the message", BC_PIPE_SEND_MESSAGE, MessageBody(4100, extraField)},
        {"sender fields missing", BC_PIPE_SEND_MESSAGE, MessageBody(4100, std::string("hello", 6))},
        {"UIN 0", BC_PIPE_SEND_MESSAGE, MessageBody(0, kMessage)},
        {"broadcast: no text", BC_PIPE_BROADCAST, BCTestBody().U16(20).U32(0).Get()},
        {"broadcast: length past the request", BC_PIPE_BROADCAST,
         BroadcastBody(0, kServerMessage, int(kServerMessage.size()) + 5)},
        {"broadcast: a message's fields", BC_PIPE_BROADCAST, BroadcastBody(0, kMessage)},
        {"broadcast: separator in a field", BC_PIPE_BROADCAST,
         BroadcastBody(0, AdminText("S" + kSep + "B" + kSep + "U" + kSep + "G" + kSep + "X"))},
        {"announcement cut short", BC_PIPE_SERVER_MESSAGE_STORED, BCTestBody().U32(5).U16(20).Get()},
    };
    for (const Case& c : cases) {
        PipeReply reply = Call(PipeRequest(c.command, c.body));
        ASSERT_TRUE(reply.ok) << c.what;
        EXPECT_EQ(ReplyBody(reply), std::vector<uint8_t>{0}) << c.what;
    }
    EXPECT_TRUE(m_messaging.calls.empty());
}

TEST_F(PipeRig, AnnouncesAStoredServerMessageAfterItsPauseWithoutHoldingUpTheThread)
{
    // The reply comes only after the pause, so the caller has to run while this thread serves the
    // pipe and moves the clock.
    PipeCaller caller(BC_PIPE_NAME);
    // The stored message follows the three fields; the server reads no further.
    caller.Start(PipeRequest(BC_PIPE_SERVER_MESSAGE_STORED,
                             BCTestBody().U32(946684800).U16(20).U32(12).String("the rest").Get()));
    ASSERT_TRUE(ServeUntil([&] { return m_pipe.IsPaused(); }));
    // Stands for the server's m_pauseStart; the times below are counted from it.
    const uint64_t paused = g_pipeTicks;

    // The thread goes on serving its queue meanwhile.
    ASSERT_EQ(m_thread->PostMessage(BC_MSG_REQUEST, 0, 0), 1);
    m_thread->RunOnce(100);
    EXPECT_EQ(m_thread->GetQueuedCount(), 0);
    EXPECT_TRUE(m_messaging.calls.empty());

    // With 999 ms gone, OnPauseTimer arms the timer again for the 1 ms that is left and stays
    // paused.
    g_pipeTicks = paused + BC_PIPE_ANNOUNCE_PAUSE_MS - 1;
    m_pipe.OnPauseTimer();
    EXPECT_TRUE(m_pipe.IsPaused()) << "one millisecond early";
    EXPECT_TRUE(m_messaging.calls.empty());

    g_pipeTicks = paused + BC_PIPE_ANNOUNCE_PAUSE_MS;
    // At exactly 1000 ms the pause ends: the announcement is made first, then the reply is built
    // and written.
    m_pipe.OnPauseTimer();
    ASSERT_EQ(m_messaging.calls.size(), 1u);
    EXPECT_EQ(m_messaging.calls[0].what, "announce");
    // These were kept in members when the request was read, 1000 ms before.
    EXPECT_EQ(m_messaging.calls[0].numbers, (std::vector<uint32_t>{946684800, 20, 12}));
    // The client still has to take the reply and close its end before the server ends the
    // connection.
    Serve(caller);
    PipeReply reply = caller.Take();
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(ReplyBody(reply), std::vector<uint8_t>{1});
}

namespace {

// Runs the same rig with no messaging part, so the handlers get null from GetMessaging.
class PipeWithoutMessaging : public PipeRig {
protected:
    bool WithMessaging() override { return false; }
};

} // namespace

TEST_F(PipeWithoutMessaging, AnswersZeroForWhatItCannotSend)
{
    // All three requests are well formed, so the 0 can only come from the missing messaging part.
    const std::vector<uint8_t> requests[] = {
        PipeRequest(BC_PIPE_SEND_MESSAGE, MessageBody(4100, kMessage)),
        PipeRequest(BC_PIPE_BROADCAST, BroadcastBody(0, kServerMessage)),
        PipeRequest(BC_PIPE_SERVER_MESSAGE_STORED, BCTestBody().U32(946684800).U16(20).U32(0).Get()),
    };
    for (const std::vector<uint8_t>& request : requests) {
        PipeReply reply = Call(request);
        ASSERT_TRUE(reply.ok);
        EXPECT_EQ(ReplyBody(reply), std::vector<uint8_t>{0}) << request[2];
    }
    // The announcement is refused before the pause begins; otherwise the client would wait a
    // second for its 0.
    EXPECT_FALSE(m_pipe.IsPaused());
}
