// The pipe calls against a scripted pipe: the request bytes, and what the
// program concludes from refusals, cut replies and a missing server.
#include "AdminTestKit.h"
#include "BCServerSettings.h"
#include "PipeClient.h"
#include "ScriptedPipe.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The head is four bytes: 1 and 0, then the command with its low byte first, so Head(100) gives 1,
// 0, 100, 0. The tests use it both to compare requests and to build replies, so a change here
// shifts both sides at once.
std::vector<uint8_t> Head(uint16_t command) { return {1, 0, uint8_t(command), uint8_t(command >> 8)}; }

// The body follows the head directly, with no length between them. An empty body would give the
// same bytes as Head alone, which is how the cut replies are written.
std::vector<uint8_t> Reply(uint16_t command, std::vector<uint8_t> after)
{
    std::vector<uint8_t> r = Head(command);
    r.insert(r.end(), after.begin(), after.end());
    return r;
}

} // namespace

TEST(PipeReload, SucceedsOnlyWhenReloadedOrWhenNoServerRuns)
{
    ScopedServiceKey key;
    BCServerSettings settings;
    settings.udpListenPort = 4321;
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        int expected;
    };
    // Only the head followed by 1, 0 counts as reloaded. A zero result, a bare head and forty
    // bytes of 1 must each end in -1.
    const Case cases[] = {
        {"reloaded", Reply(10, {1, 0}), 0},
        {"refused", Reply(10, {0, 0}), -1},
        {"cut reply", Head(10), -1},
        {"reply too long", std::vector<uint8_t>(40, 1), -1},
    };
    for (const Case& c : cases) {
        // Each case gets its own pipe, so Requests()[0] is that case's request and no pipe is left
        // when the loop ends.
        ScriptedPipe pipe({c.reply});
        EXPECT_EQ(PipeReloadSettings(settings), c.expected) << c.what;
        ASSERT_FALSE(pipe.Requests().empty()) << c.what;
        EXPECT_EQ(pipe.Requests()[0], Head(10)) << c.what;
    }
    // The settings reached the registry before the call in every case.
    EXPECT_EQ(key.Read("UDP Listen Port"), "#4321");
    // No pipe at all: the server will read the registry when it starts.
    EXPECT_EQ(PipeReloadSettings(settings), 0);
}

TEST(PipeSendMessage, BuildsTheAdministratorsTextAndRefusesTheSeparator)
{
    ScriptedPipe pipe({Reply(20, {1, 0})});
    ASSERT_EQ(PipeSendAdminMessage(2001, "Hello", "root@example"), 1);
    std::vector<uint8_t> expected = Head(20);
    // The literal is split before the 3 because a hex escape takes every hex digit after it, and
    // \xFE3 would be read as one character.
    std::string text = "Kiv Admin\xFE\xFE\xFEroot@example\xFE"
                       "3\xFEHello";
    // The closing zero is sent and counted in n, so it has to be added before the size is taken.
    text.push_back('\0');
    uint16_t n = uint16_t(text.size());
    // 2001 is 0x07D1, sent as four bytes with the low byte first. The next two bytes are the word
    // 9, and the text length follows.
    for (uint8_t b : {0xD1, 0x07, 0, 0, 9, 0})
        expected.push_back(b);
    expected.push_back(uint8_t(n));
    expected.push_back(uint8_t(n >> 8));
    expected.insert(expected.end(), text.begin(), text.end());
    ASSERT_EQ(pipe.Requests().size(), 1u);
    EXPECT_EQ(pipe.Requests()[0], expected);
    // Nine for the name, twelve for the address, five for Hello, and seven for the five
    // separators, the 3 and the closing zero: 33.
    EXPECT_EQ(n, 9 + 12 + 5 + 7);

    // Texts with the separator byte never leave the program.
    EXPECT_EQ(PipeSendAdminMessage(2001,
                                   "a\xFE"
                                   "b",
                                   nullptr),
              0);
    EXPECT_EQ(PipeSendAdminMessage(2001, "ok", "x\xFEy"), 0);
    // The count is still the one from the first send, which shows that both refusals came before
    // the pipe was used.
    EXPECT_EQ(pipe.Requests().size(), 1u);
}

TEST(PipeSendMessage, AnswerZeroAndNoServerBothFail)
{
    {
        // The inner block ends the pipe's life, so the call after it finds no server.
        ScriptedPipe pipe({Reply(20, {0, 0})});
        EXPECT_EQ(PipeSendAdminMessage(2001, "Hello", nullptr), 0);
    }
    EXPECT_EQ(PipeSendAdminMessage(2001, "Hello", nullptr), 0);
}

TEST(PipeOnlineList, ReadsTheCountAndCutsOneThatClaimsTooMuch)
{
    // After the head come a four-byte count and four bytes for each number: the first reply lists
    // 2001 and 2002. The second claims nine but carries one, and the third has no count at all.
    ScriptedPipe pipe(
        {Reply(30, {2, 0, 0, 0, 0xD1, 7, 0, 0, 0xD2, 7, 0, 0}), Reply(30, {9, 0, 0, 0, 0xD1, 7, 0, 0}), Head(30)});
    uint8_t buffer[BC_PIPE_REPLY_SIZE];
    ASSERT_EQ(PipeGetOnlineList(buffer, sizeof buffer), 1);
    // The buffer keeps the head, so the count starts at 4, the first number at 8 and the second at
    // 12.
    EXPECT_EQ(buffer[4], 2);
    EXPECT_EQ(buffer[12], 0xD2);
    ASSERT_EQ(PipeGetOnlineList(buffer, sizeof buffer), 1);
    // The count is corrected in the caller's buffer, so a loop over it stays within the numbers
    // that came.
    EXPECT_EQ(buffer[4], 1); // nine claimed, one came
    EXPECT_EQ(PipeGetOnlineList(buffer, sizeof buffer), 0);
}

TEST(PipeStatus, CountFromTheFirstReplyAndMinusOneWithoutServer)
{
    {
        ScriptedPipe pipe({Reply(100, {7, 0, 0, 0})});
        EXPECT_EQ(PipeGetStatus(), 7);
        EXPECT_EQ(pipe.Requests()[0], Head(100));
    }
    EXPECT_EQ(PipeGetStatus(), -1);
}
