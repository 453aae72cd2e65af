// Both ends of a file transfer wired to each other in memory: trees arrive
// byte-equal, existing files get the answers the user gave or remembered,
// skips and speeds travel either way, and a hostile sender or receiver
// gets no file written outside the target and no data past a size.
#include "BCFileTransferSession.h"
#include "PeerTestSupport.h"
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The link a session talks through, replaced by records: frames, events and questions are kept for
// the tests to inspect, and nothing reaches a socket or a window. With an outbox set, frames also
// go to the peer's queue; without one, the test feeds the session by hand.
struct TestEnd : BCTransferLink {
    std::deque<std::vector<uint8_t>>* outbox = nullptr;
    std::vector<std::pair<int, LPARAM>> dialog, window;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint32_t> questions; // file numbers asked about
    // Handed out by Wire in order, one for each question. When they run out, a further question
    // stays unanswered and the transfer stalls.
    std::deque<int> answers;
    std::string saveAsPath;
    // False plays a dialog that cannot be reached, so the session has to decide about an existing
    // file by itself.
    bool deliverable = true;
    bool closed = false;
    // The file number waiting for an answer, 0 for none. Zero is free for this because file
    // numbers start at 1.
    uint32_t pending = 0;
    // With holdSends each frame stays "queued" until the wire drains it.
    bool holdSends = false;
    bool unsent = false;
    // Set when completion is reported while a held frame is still queued. It stays set, so a test
    // can check it after the transfer.
    bool completeWhileUnsent = false;

    bool SendFrame(const uint8_t* frame, int length) override
    {
        // Copied, because the buffer belongs to the session and need not outlive this call.
        std::vector<uint8_t> f(frame, frame + length);
        sent.push_back(f);
        unsent = unsent || holdSends;
        // After a close, frames are still recorded in sent but no longer reach the peer.
        if (outbox && !closed)
            outbox->push_back(f);
        return true;
    }
    bool IsSendQueueEmpty() override { return !unsent; }
    // Just sets a flag. Wire tells the other end in a later step, so closing does not call into a
    // session from within its own call.
    void CloseConnection() override { closed = true; }
    void ReportToDialog(int code, LPARAM value) override { dialog.push_back({code, value}); }
    void ReportToWindow(int code, LPARAM value) override
    {
        // The text is freed but the event is still stored below, so for nicknames only the code
        // may be used later.
        if (code == BC_FT_EV_NICKNAME)
            delete[] reinterpret_cast<char*>(value);
        if (code == BC_FT_EV_COMPLETE && unsent)
            completeWhileUnsent = true;
        window.push_back({code, value});
    }
    bool AskFileExists(BCProtocolPacket* question) override
    {
        // On false the question is not deleted and stays with the session; on true this end has
        // consumed it.
        if (!deliverable)
            return false;
        question->Seek(0);
        pending = uint32_t(question->ReadLong());
        questions.push_back(pending);
        delete question;
        return true;
    }
    LPARAM Last(const std::vector<std::pair<int, LPARAM>>& events, int code) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->first == code)
                return it->second;
        // Tells "no such event" apart from an event whose value is 0, which several tests expect.
        return -1;
    }
};

// Delivers frames both ways and lets the sender stream at full speed until
// nothing moves any more.
struct Wire {
    std::deque<std::vector<uint8_t>> toReceiver, toSender;
    TestEnd senderEnd, receiverEnd;
    // Declared after the queues and the two ends, so the sessions are destroyed first, while the
    // links they refer to still exist.
    std::unique_ptr<BCFileTransferSession> sender, receiver;
    // Set once a close has been passed on, so that the surviving end hears of the loss a single
    // time.
    bool lost = false;

    Wire(BCFileList* list, const std::string& target, uint32_t receiverSpeed = 100)
    {
        // Crossed over: what one end sends is what the other receives. This is done before the
        // sessions exist, so that no frame can miss its queue.
        senderEnd.outbox = &toReceiver;
        receiverEnd.outbox = &toSender;
        sender.reset(new BCFileTransferSession(senderEnd, list, "Ann"));
        receiver.reset(new BCFileTransferSession(receiverEnd, target.c_str(), "Bob", receiverSpeed));
    }
    void Connect()
    {
        receiver->OnConnected();
        sender->OnConnected();
    }
    // Runs at most steps exchanges; false once nothing is left to do.
    bool Pump(int steps = 1000000)
    {
        // Each step does the first thing that applies: deliver to the receiver, deliver to the
        // sender, answer a question, drain held sends, or send data. New data is thus produced
        // only when both queues are empty, which keeps the place where a small step count stops
        // repeatable.
        for (int i = 0; i < steps; ++i) {
            if (lost)
                return false;
            if (senderEnd.closed || receiverEnd.closed) {
                // Frames still on their way are dropped, as with a broken connection, and the end
                // that did not close is told of the loss.
                lost = true;
                toReceiver.clear();
                toSender.clear();
                (senderEnd.closed ? receiver : sender)->OnConnectionLost();
                return false;
            }
            if (!toReceiver.empty()) {
                std::vector<uint8_t> f = toReceiver.front();
                toReceiver.pop_front();
                // A refused frame counts as closing this end; the next step then reports the loss
                // to the other one.
                if (!receiver->OnFrame(f.data(), int(f.size())))
                    receiverEnd.closed = true;
            } else if (!toSender.empty()) {
                std::vector<uint8_t> f = toSender.front();
                toSender.pop_front();
                if (!sender->OnFrame(f.data(), int(f.size())))
                    senderEnd.closed = true;
            } else if (receiverEnd.pending && !receiverEnd.answers.empty()) {
                int answer = receiverEnd.answers.front();
                receiverEnd.answers.pop_front();
                uint32_t number = receiverEnd.pending;
                // Cleared before Answer, so that a question raised during that call would not be
                // wiped out.
                receiverEnd.pending = 0;
                receiver->Answer(answer, number, answer == B_FT_SAVE_AS ? receiverEnd.saveAsPath.c_str() : nullptr);
            } else if (senderEnd.unsent) {
                // Cleared before the call, because OnAllSent may send another frame, which marks
                // the queue as busy again.
                senderEnd.unsent = false;
                sender->OnAllSent();
            } else if (sender->IsDataFlowing()) {
                sender->SendData();
            } else {
                return false;
            }
        }
        // The step budget ran out; work may remain, so a test can act mid-transfer and then pump
        // on.
        return true;
    }
};

std::string Pattern(size_t n, int seed)
{
    std::string s(n, '\0');
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential generator; unsigned overflow wraps as intended. The byte is taken
        // from bit 16 upwards because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 16);
    }
    return s;
}

std::string Fresh(const char* name) { return ScratchDir(name); }

} // namespace

TEST(TransferSession, TreeArrivesByteEqual)
{
    std::string src = Fresh("kiv_ft_src"), dst = Fresh("kiv_ft_dst");
    std::string pick = src + "\\pick";
    CreateDirectoryA(pick.c_str(), nullptr);
    CreateDirectoryA((pick + "\\empty").c_str(), nullptr);
    CreateDirectoryA((pick + "\\deep").c_str(), nullptr);
    // The sizes cover the block edges: 5000 ends in a partial block (2 x 2048 + 904), 4096 is
    // exactly two blocks, and the empty file has no data at all.
    WriteFileBytes(pick + "\\a.bin", Pattern(5000, 1));
    WriteFileBytes(pick + "\\zero", "");
    WriteFileBytes(pick + "\\deep\\inner.bin", Pattern(70001, 2));
    WriteFileBytes(pick + "\\deep\\block.bin", Pattern(4096, 3));

    BCFileList* list = new BCFileList();
    ASSERT_EQ(list->AddPath(pick.c_str()), 1);
    // Read before Wire takes the list over.
    uint32_t total = list->GetTotalBytes();
    Wire wire(list, dst);
    wire.Connect();
    wire.Pump();

    for (const char* f : {"\\a.bin", "\\zero", "\\deep\\inner.bin", "\\deep\\block.bin"})
        EXPECT_EQ(ReadFileBytes(dst + "\\pick" + f), ReadFileBytes(pick + f)) << f;
    EXPECT_TRUE(FileExists(dst + "\\pick\\empty"));
    for (TestEnd* end : {&wire.senderEnd, &wire.receiverEnd}) {
        EXPECT_EQ(end->Last(end->window, BC_FT_EV_COMPLETE), 4) << "files done";
        EXPECT_EQ(end->Last(end->dialog, BC_FT_EV_BYTES_DONE), LPARAM(total));
        // The picked folder itself counts, along with empty and deep.
        EXPECT_EQ(end->Last(end->dialog, BC_FT_EV_DIRECTORY_COUNT), 3);
        EXPECT_FALSE(end->closed);
    }
    EXPECT_TRUE(wire.sender->IsComplete());
    EXPECT_TRUE(wire.receiver->IsComplete());
    EXPECT_EQ(wire.sender->GetBytesMoved(), total);
    // Data frames never carry more than 2048 bytes.
    for (const auto& f : wire.senderEnd.sent)
        EXPECT_LE(f.size(), 2049u);
    // Four files and three directories.
    EXPECT_EQ(wire.receiverEnd.Last(wire.receiverEnd.dialog, BC_FT_EV_ENTRY_COUNT), 7);
    EXPECT_EQ(wire.receiverEnd.Last(wire.receiverEnd.dialog, BC_FT_EV_TOTAL_BYTES), LPARAM(total));
    RemoveTree(src);
    RemoveTree(dst);
}

TEST(TransferSession, ExistingFilesFollowTheAnswers)
{
    // The first two files have equal sizes and the third is half as long, so that one remembered
    // answer can fit some files and not others.
    std::string f1 = Pattern(100, 11), f2 = Pattern(100, 12), f3 = Pattern(50, 13);
    struct Case {
        const char* name;
        std::string local1, local2, local3; // "" = absent
        std::vector<int> answers;
        std::string saveAs; // relative to the target
        std::string expect1, expect2, expect3;
        // File numbers in the order they were asked about. A file settled by a remembered answer
        // must not appear.
        std::vector<uint32_t> asked;
        bool deliverable;
        // Files actually transferred; one that is kept or skipped does not count.
        uint32_t filesDone;
    };
    std::string z100(100, 'z');
    // In the first case the local 40 and 60 bytes are below 100, so answer 5 resumes files 1 and
    // 2. File 3 has 80 bytes against 50 and cannot be resumed, so it is asked about again, and 6
    // keeps it. In the second, 7 covers the two files of equal size; the third has 5 bytes against
    // 50, is asked about, and is replaced by 2.
    std::vector<Case> cases = {
        {"resume all: later larger local file is asked again",
         f1.substr(0, 40),
         f2.substr(0, 60),
         std::string(80, 'q'),
         {5, 6},
         "",
         f1,
         f2,
         std::string(80, 'q'),
         {1, 3},
         true,
         2},
        {"skip all applies only to equal sizes", z100, z100, "short", {7, 2}, "", z100, z100, f3, {1, 3}, true, 1},
        {"replace all asks once", "a", "b", "c", {3}, "", f1, f2, f3, {1}, true, 3},
        {"resume one file from its local size", f1.substr(0, 30), "", "", {4}, "", f1, f2, f3, {1}, true, 3},
        {"save as writes elsewhere", "keep", "", "", {8}, "other.bin", "keep", f2, f3, {1}, true, 3},
        {"nobody to ask keeps the local file", "keep", "", "", {}, "", "keep", f2, f3, {}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = Fresh("kiv_ft_src"), dst = Fresh("kiv_ft_dst");
        WriteFileBytes(src + "\\f1", f1);
        WriteFileBytes(src + "\\f2", f2);
        WriteFileBytes(src + "\\f3", f3);
        const std::string* locals[] = {&c.local1, &c.local2, &c.local3};
        for (int i = 0; i < 3; ++i)
            if (!locals[i]->empty())
                WriteFileBytes(dst + "\\f" + std::to_string(i + 1), *locals[i]);
        BCFileList* list = new BCFileList();
        for (const char* f : {"\\f1", "\\f2", "\\f3"})
            ASSERT_EQ(list->AddPath((src + f).c_str()), 1);
        Wire wire(list, dst);
        wire.receiverEnd.deliverable = c.deliverable;
        wire.receiverEnd.answers.assign(c.answers.begin(), c.answers.end());
        // Completed here because the target directory is made anew for each case.
        if (!c.saveAs.empty())
            wire.receiverEnd.saveAsPath = dst + "\\" + c.saveAs;
        wire.Connect();
        wire.Pump();
        EXPECT_EQ(wire.receiverEnd.questions, c.asked);
        EXPECT_EQ(ReadFileBytes(dst + "\\f1"), c.expect1);
        EXPECT_EQ(ReadFileBytes(dst + "\\f2"), c.expect2);
        EXPECT_EQ(ReadFileBytes(dst + "\\f3"), c.expect3);
        if (!c.saveAs.empty()) {
            // The sent content has to be in the new file, while the check of expect1 above shows
            // that the existing one was left alone.
            EXPECT_EQ(ReadFileBytes(dst + "\\" + c.saveAs), f1);
        }
        EXPECT_TRUE(wire.receiver->IsComplete());
        EXPECT_TRUE(wire.sender->IsComplete());
        EXPECT_EQ(wire.receiver->GetFilesDone(), c.filesDone);
        RemoveTree(src);
        RemoveTree(dst);
    }
}

TEST(TransferSession, AbortAnswerClosesTheConnection)
{
    std::string src = Fresh("kiv_ft_src"), dst = Fresh("kiv_ft_dst");
    WriteFileBytes(src + "\\f", Pattern(10, 1));
    WriteFileBytes(dst + "\\f", "old");
    BCFileList* list = new BCFileList();
    list->AddPath((src + "\\f").c_str());
    Wire wire(list, dst);
    wire.receiverEnd.answers = {B_FT_ABORT};
    wire.Connect();
    // The receiver closes on the answer, and the following step reports the loss to the sender.
    wire.Pump();
    EXPECT_TRUE(wire.receiverEnd.closed);
    // The value is 0 when the event came and -1 when it did not.
    EXPECT_EQ(wire.senderEnd.Last(wire.senderEnd.window, BC_FT_EV_PEER_CLOSED), 0);
    EXPECT_EQ(ReadFileBytes(dst + "\\f"), "old");
    RemoveTree(src);
    RemoveTree(dst);
}

TEST(TransferSession, SkipsFromEitherSideAndSkippingTheLastEndsBoth)
{
    for (bool fromSender : {true, false}) {
        SCOPED_TRACE(fromSender ? "sender skips" : "receiver skips");
        std::string src = Fresh("kiv_ft_src"), dst = Fresh("kiv_ft_dst");
        WriteFileBytes(src + "\\first", Pattern(20000, 1));
        WriteFileBytes(src + "\\last", Pattern(20000, 2));
        BCFileList* list = new BCFileList();
        list->AddPath((src + "\\first").c_str());
        list->AddPath((src + "\\last").c_str());
        Wire wire(list, dst);
        wire.Connect();
        // At most 2048 bytes go into one frame, so 20000 bytes need at least ten. The assertion
        // below confirms that the 20 steps stopped inside the first file.
        wire.Pump(20); // into the first file's data
        ASSERT_EQ(wire.receiver->GetFileNumber(), 1u);
        (fromSender ? wire.sender : wire.receiver)->SkipCurrent();
        wire.Pump(); // the second file arrives whole
        // One past the last of the two entries, which means that the list is used up.
        ASSERT_EQ(wire.receiver->GetFileNumber(), 3u);
        EXPECT_EQ(ReadFileBytes(dst + "\\last"), ReadFileBytes(src + "\\last"));
        EXPECT_EQ(wire.receiver->GetFilesDone(), 1u);
        // The second transfer sends a file of the same name. A leftover copy would raise a
        // question for which no answer is queued, and the transfer would stall.
        RemoveTree(dst);
        dst = Fresh("kiv_ft_dst");

        // Skipping the only file ends the transfer at once on both sides.
        BCFileList* one = new BCFileList();
        one->AddPath((src + "\\last").c_str());
        Wire single(one, dst);
        single.Connect();
        single.Pump(20);
        (fromSender ? single.sender : single.receiver)->SkipCurrent();
        single.Pump();
        EXPECT_TRUE(single.sender->IsComplete());
        EXPECT_TRUE(single.receiver->IsComplete());
        // Completion is reported with 0 files done, because the skipped file does not count; -1
        // would mean that no event came.
        EXPECT_EQ(single.receiverEnd.Last(single.receiverEnd.window, BC_FT_EV_COMPLETE), 0);
        EXPECT_EQ(single.senderEnd.Last(single.senderEnd.window, BC_FT_EV_COMPLETE), 0);
        // The end that did not skip is the one told that its peer has.
        EXPECT_EQ((fromSender ? single.receiverEnd : single.senderEnd)
                      .Last((fromSender ? single.receiverEnd : single.senderEnd).dialog, BC_FT_EV_PEER_SKIPPED),
                  0);
        RemoveTree(src);
        RemoveTree(dst);
    }
}

TEST(TransferSession, SenderIsCompleteOnlyOnceItsLastFrameHasGoneOut)
{
    // The ways a list can end. In each the sender's last frame is of a different kind, and
    // completion has to wait for it.
    enum Last { DATA, UNREADABLE, SKIPPED, DIRECTORY };
    struct {
        const char* name;
        Last last;
        uint32_t filesDone;
    } cases[] = {
        {"the last file's data", DATA, 1},
        {"the last file cannot be read", UNREADABLE, 0},
        {"the sender skips the last file", SKIPPED, 0},
        {"the last entry is a directory", DIRECTORY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = Fresh("kiv_ft_src"), dst = Fresh("kiv_ft_dst");
        std::string path = src + "\\last";
        if (c.last == DIRECTORY)
            CreateDirectoryA(path.c_str(), nullptr);
        else
            WriteFileBytes(path, Pattern(9000, 4));
        BCFileList* list = new BCFileList();
        ASSERT_EQ(list->AddPath(path.c_str()), 1);
        // Deleted after it was listed, so the entry and its size are known but the file cannot be
        // opened when its turn comes.
        if (c.last == UNREADABLE)
            DeleteFileA(path.c_str());
        Wire wire(list, dst);
        // Each frame now marks the queue as busy until a Pump step drains it and calls OnAllSent,
        // so completion reported too early is caught.
        wire.senderEnd.holdSends = true;
        wire.Connect();
        if (c.last == SKIPPED) {
            wire.Pump(12); // into the file's data
            ASSERT_TRUE(wire.sender->IsDataFlowing());
            // Called between two steps, so the skip frame becomes the last one and has to wait in
            // the queue like any other.
            wire.sender->SkipCurrent();
        }
        wire.Pump();
        EXPECT_TRUE(wire.sender->IsComplete());
        EXPECT_FALSE(wire.senderEnd.completeWhileUnsent) << "complete while its last frame still waited";
        // Counted, because Last would not reveal a completion reported twice.
        int completes = 0;
        for (const auto& e : wire.senderEnd.window)
            completes += e.first == BC_FT_EV_COMPLETE;
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(wire.senderEnd.Last(wire.senderEnd.window, BC_FT_EV_COMPLETE), LPARAM(c.filesDone));
        EXPECT_TRUE(wire.receiver->IsComplete()) << "the receiver saw every frame";
        RemoveTree(src);
        RemoveTree(dst);
    }
}

TEST(TransferSession, SpeedTravelsEitherWayAndIsClamped)
{
    std::string src = Fresh("kiv_ft_src"), dst = Fresh("kiv_ft_dst");
    WriteFileBytes(src + "\\f", Pattern(50000, 1));
    BCFileList* list = new BCFileList();
    list->AddPath((src + "\\f").c_str());
    // The receiver's own speed of 40 travels to the sender in its reply to the introduction.
    Wire wire(list, dst, 40);
    wire.Connect();
    wire.Pump(4); // introduction both ways: the sender adopts the receiver's speed
    EXPECT_EQ(wire.sender->GetSpeed(), 40u);
    wire.receiver->SetSpeed(10);
    // Single steps, just until the sender's queue is empty. File data is produced only when both
    // queues are empty, so none is generated while the speed frame is on its way.
    while (!wire.toSender.empty())
        wire.Pump(1);
    EXPECT_EQ(wire.sender->GetSpeed(), 10u);
    EXPECT_EQ(wire.senderEnd.Last(wire.senderEnd.window, BC_FT_EV_SPEED), 10);
    wire.sender->SetSpeed(250);
    // 250 is cut to 100 before it is sent, so the receiver below gets the clamped value.
    EXPECT_EQ(wire.sender->GetSpeed(), 100u);
    while (!wire.toReceiver.empty())
        wire.Pump(1);
    EXPECT_EQ(wire.receiver->GetSpeed(), 100u);
    // A hostile speed frame is clamped too.
    std::vector<uint8_t> speed = Bytes().u8(B_FT_SPEED).u32(1000);
    // The frame is accepted, not refused: 1000 becomes 100 and the connection goes on.
    EXPECT_TRUE(wire.receiver->OnFrame(speed.data(), int(speed.size())));
    EXPECT_EQ(wire.receiver->GetSpeed(), 100u);
    RemoveTree(src);
    RemoveTree(dst);
}

TEST(TransferSession, LostConnectionMidFileThenResumed)
{
    std::string src = Fresh("kiv_ft_src"), dst = Fresh("kiv_ft_dst");
    std::string data = Pattern(30000, 5);
    WriteFileBytes(src + "\\big", data);
    {
        BCFileList* list = new BCFileList();
        list->AddPath((src + "\\big").c_str());
        // The inner block destroys both sessions before the partial file is read and sent again.
        Wire wire(list, dst);
        wire.Connect();
        wire.Pump(12);
        // Set directly, without the session's doing. The next step drops the frames on their way
        // and tells the receiver.
        wire.senderEnd.closed = true; // the sender's side goes away mid-file
        wire.Pump();
        EXPECT_EQ(wire.receiverEnd.Last(wire.receiverEnd.window, BC_FT_EV_PEER_CLOSED), 0);
        EXPECT_FALSE(wire.receiver->IsComplete());
    }
    std::string partial = ReadFileBytes(dst + "\\big");
    // Some bytes but not all must have arrived, or the resume below would prove nothing.
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), data.size());
    EXPECT_EQ(partial, data.substr(0, partial.size()));

    BCFileList* list = new BCFileList();
    list->AddPath((src + "\\big").c_str());
    Wire again(list, dst);
    // The partial file already exists, so the receiver asks, and this answer continues from its
    // local size.
    again.receiverEnd.answers = {B_FT_RESUME};
    again.Connect();
    again.Pump();
    EXPECT_EQ(ReadFileBytes(dst + "\\big"), data);
    // Just the missing part is sent: had 8192 bytes arrived the first time, 21808 would follow.
    EXPECT_EQ(again.sender->GetBytesMoved(), data.size() - partial.size());
    RemoveTree(src);
    RemoveTree(dst);
}

TEST(TransferSession, HostileSenderWritesNothingOutsideTheTarget)
{
    std::string dst = Fresh("kiv_ft_dst");
    std::string outside = Fresh("kiv_ft_outside");
    TestEnd end;
    // The target is one level below the scratch directory, so a file that climbs out by one level
    // lands in dst, where the check for evil finds it.
    BCFileTransferSession receiver(end, (dst + "\\in").c_str(), "Bob", 100);
    CreateDirectoryA((dst + "\\in").c_str(), nullptr);
    receiver.OnConnected();
    // Passes on the verdict of OnFrame: false means that the frame was refused.
    auto Feed = [&](const std::vector<uint8_t>& f) { return receiver.OnFrame(f.data(), int(f.size())); };
    auto Header = [](uint8_t dir, const std::string& name, const std::string& sub, uint32_t size) {
        return Bytes().u8(B_FT_FILE_HEADER).u8(dir).str(name).str(sub).u32(size).u32(0).u32(100).get();
    };
    std::string longName(300, 'n');
    // Pairs of name and subdirectory: climbing out through either one, a full path, a network
    // share, a device name, a trailing dot that Windows would strip, a name that is too long, and
    // a drive.
    const std::vector<std::pair<std::string, std::string>> bad = {{"..\\kiv_ft_outside\\evil", ""},
                                                                  {"evil", "..\\..\\kiv_ft_outside"},
                                                                  {outside + "\\evil", ""},
                                                                  {"evil", "\\\\host\\share"},
                                                                  {"CON", ""},
                                                                  {"trailing.", ""},
                                                                  {longName, ""},
                                                                  {"x", "C:"}};
    // Announces ten entries: the eight bad ones, ok.txt, and one to spare, so that the receiver
    // does not count itself complete before the checks are done.
    ASSERT_TRUE(Feed(Bytes().u8(B_FT_INIT).u32(0).u32(uint32_t(bad.size() + 2)).u32(10).u32(100).str("Eve")));
    for (const auto& b : bad) {
        end.sent.clear();
        // A bad path does not break the connection. The header is accepted and answered with the
        // skip flag set to 1.
        ASSERT_TRUE(Feed(Header(0, b.first, b.second, 4))) << b.first;
        ASSERT_EQ(end.sent.size(), 1u);
        EXPECT_EQ(end.sent[0], std::vector<uint8_t>(Bytes().u8(B_FT_HEADER_REPLY).u32(0).u32(1).u32(100))) << b.first;
        EXPECT_TRUE(Feed(Bytes().u8(B_FT_DATA).raw({'e', 'v', 'i', 'l'}))); // data of a skipped file is dropped
    }
    EXPECT_FALSE(FileExists(outside + "\\evil"));
    EXPECT_FALSE(FileExists(dst + "\\evil"));

    // A file of 3 bytes that is sent 5: the connection closes.
    end.sent.clear();
    ASSERT_TRUE(Feed(Header(0, "ok.txt", "", 3)));
    EXPECT_EQ(end.sent.back(), std::vector<uint8_t>(Bytes().u8(B_FT_HEADER_REPLY).u32(0).u32(0).u32(100)));
    Feed(Bytes().u8(B_FT_DATA).raw({1, 2, 3, 4, 5}));
    EXPECT_TRUE(end.closed);
    // None of the data was written, not even the 3 bytes that would have fitted.
    EXPECT_EQ(ReadFileBytes(dst + "\\in\\ok.txt"), "");

    // Frames that cannot be read, or break the order, are refused.
    TestEnd end2;
    BCFileTransferSession fresh(end2, (dst + "\\in").c_str(), "Bob", 100);
    // All frames go to one session in this order, so the state carries over. The truncated
    // introduction must leave it ready for the valid one, which announces a single entry. The
    // directory uses that entry up, so the header after it is one too many. The oversized data
    // frame is a type byte with 2049 bytes, one over the block.
    struct {
        const char* name;
        std::vector<uint8_t> frame;
        bool accepted;
    } frames[] = {
        {"empty frame", {}, false},
        {"header before the introduction", Header(0, "a", "", 1), false},
        {"unknown type", {9, 1, 2, 3}, true},
        {"truncated introduction", {0, 1, 2, 3}, false},
        {"introduction", Bytes().u8(B_FT_INIT).u32(0).u32(1).u32(0).u32(100).str("Eve"), true},
        {"second introduction", Bytes().u8(B_FT_INIT).u32(0).u32(1).u32(0).u32(100).str("Eve"), false},
        {"string running past the frame", Bytes().u8(B_FT_FILE_HEADER).u8(0).u16(65535).u8('a'), false},
        {"data longer than a block", std::vector<uint8_t>(2050, B_FT_DATA), false},
        {"header reply on the receiving side", Bytes().u8(B_FT_HEADER_REPLY).u32(0).u32(0).u32(0), true},
        {"directory", Header(1, "newdir", "", 0), true},
        {"more entries than announced", Header(0, "b", "", 1), false},
    };
    for (auto& f : frames)
        EXPECT_EQ(fresh.OnFrame(f.frame.data(), int(f.frame.size())), f.accepted) << f.name;
    EXPECT_TRUE(FileExists(dst + "\\in\\newdir"));
    // The directory was the one announced entry, and the refused header after it does not undo
    // completion.
    EXPECT_TRUE(fresh.IsComplete());
    RemoveTree(dst);
    RemoveTree(outside);
}

TEST(TransferSession, HostileReceiverOffsetPastTheSizeSkipsTheFile)
{
    std::string src = Fresh("kiv_ft_src");
    WriteFileBytes(src + "\\f", "0123456789");
    BCFileList* list = new BCFileList();
    list->AddPath((src + "\\f").c_str());
    TestEnd end;
    BCFileTransferSession sender(end, list, "Ann");
    sender.OnConnected();
    std::vector<uint8_t> reply = Bytes().u8(B_FT_INIT_REPLY).u32(100).str("Eve");
    ASSERT_TRUE(sender.OnFrame(reply.data(), int(reply.size())));
    // Drops the introduction and the header, so that what follows holds just the reaction to the
    // answer.
    end.sent.clear();
    // Asks to start at offset 20 of a file that has 10 bytes.
    std::vector<uint8_t> answer = Bytes().u8(B_FT_HEADER_REPLY).u32(20).u32(0).u32(100);
    ASSERT_TRUE(sender.OnFrame(answer.data(), int(answer.size())));
    ASSERT_EQ(end.sent.size(), 1u);
    // The sender skips file number 1 and sends no data; as this was the only entry, it is then
    // complete.
    EXPECT_EQ(end.sent[0], std::vector<uint8_t>(Bytes().u8(B_FT_SKIP).u32(1)));
    EXPECT_TRUE(sender.IsComplete());
    EXPECT_EQ(sender.GetBytesMoved(), 0u);
    // A second answer to the same header changes nothing.
    EXPECT_TRUE(sender.OnFrame(answer.data(), int(answer.size())));
    EXPECT_EQ(end.sent.size(), 1u);
    RemoveTree(src);
}
