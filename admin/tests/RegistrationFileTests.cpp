// The registration-request file taken over while the server may append:
// whole entries in, a cut entry kept aside, a file the server holds left
// for later, and the watcher thread's notice when the file has content.
#include "AdminMessages.h"
#include "BCRegistrationWatcher.h"
#include "RequestFileHandOver.h"
#include "ZCException.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Test entries: a 16-bit length and that many bytes.
std::string Entry(const std::string& text)
{
    // The length goes low byte first, so Entry("alice") is 5, 0 and then the five letters. Texts
    // above 65535 bytes would not fit the length word.
    std::string bytes(2, '\0');
    bytes[0] = char(text.size() & 0xFF);
    bytes[1] = char(text.size() >> 8);
    return bytes + text;
}

// A missing file and an empty one both give an empty string, so tests that care about the
// difference ask Exists as well.
std::string ReadFileBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.append(chunk, n);
        fclose(f);
    }
    return bytes;
}

// Appends as the server does: open, write, close.
void Append(const std::string& path, const std::string& bytes)
{
    // Append mode creates a missing file, so appending an empty string leaves an empty file
    // behind. A failed assertion here leaves only this function, and the calling test goes on.
    FILE* f = fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class RequestFile : public testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // The process id keeps test programs running at the same time out of each other's folder.
        // GetTempPathA ends its result with a backslash, so none is added.
        m_folder = std::string(temp) + "kiv-requests-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_folder.c_str(), nullptr);
        m_path = m_folder + "\\NewRegisterReq.dat";
        Clean();
    }
    void TearDown() override
    {
        // RemoveDirectoryA only removes an empty folder, so the files have to go first.
        Clean();
        RemoveDirectoryA(m_folder.c_str());
    }
    void Clean()
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((m_folder + "\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return;
        // The pattern also returns the entries . and .., for which the delete fails and is
        // ignored. Matching everything clears the merging copies and the .bad files too, whose
        // full names are not known beforehand.
        do
            DeleteFileA((m_folder + "\\" + data.cFileName).c_str());
        while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // The callback reads exactly one entry and leaves the stream at the start of the next. A text
    // is recorded only after its block was read in full, so a cut entry never reaches m_taken.
    BCHandOverResult Take()
    {
        return TakeRequestFile(m_path.c_str(), [this](ZCStream& stream) {
            // The cast keeps lengths from 32768 up positive; as a signed short they would turn
            // negative and become a huge size_t.
            const int length = uint16_t(stream.ReadShort());
            std::string text(size_t(length), '\0');
            if (length)
                stream.ReadBlock(&text[0], length);
            m_taken.push_back(text);
            // The hook runs while the merge is still going on, which lets a test act as the server
            // between two entries.
            if (onEntry)
                onEntry();
        });
    }

    std::string m_folder, m_path;
    std::vector<std::string> m_taken;
    std::function<void()> onEntry;
};

} // namespace

TEST_F(RequestFile, WholeEntriesAreTakenAndACutRestIsKeptAside)
{
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        std::vector<std::string> taken;
        std::string rest; // kept in the .bad file
    };
    // The entry is 2 + 17 bytes long. Its first seven are the complete length word and "carol", so
    // the length promises more than the file holds.
    const std::string third = Entry("carol@kiv.example");
    const Case cases[] = {
        {"two whole and half of a third",
         true,
         Entry("alice") + Entry("bob") + third.substr(0, 7),
         {"alice", "bob"},
         third.substr(0, 7)},
        {"a cut length word", true, Entry("alice") + std::string(1, '\x05'), {"alice"}, std::string(1, '\x05')},
        {"empty file", true, "", {}, ""},
        {"no file", false, "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clean();
        m_taken.clear();
        if (c.present)
            Append(m_path, c.bytes);
        const BCHandOverResult r = Take();
        EXPECT_EQ(r.busy, 0);
        EXPECT_EQ(r.entries, int(c.taken.size()));
        EXPECT_EQ(m_taken, c.taken);
        // The request file and its merging copy must be gone in every case, even after a cut
        // entry, or the whole entries would be taken a second time by the next call.
        EXPECT_FALSE(Exists(m_path));
        EXPECT_FALSE(Exists(MergingFileName(m_path.c_str())));
        if (c.rest.empty()) {
            EXPECT_EQ(r.bad, "");
        } else {
            ASSERT_NE(r.bad, "");
            // rfind with position 0 tests only the start of the string. The rest of the name is
            // left open.
            EXPECT_EQ(r.bad.rfind(m_path + ".bad-", 0), 0u) << r.bad;
            EXPECT_EQ(ReadFileBytes(r.bad), c.rest);
        }
    }
}

TEST_F(RequestFile, FileHeldByTheServerWaitsUntilItIsClosed)
{
    FILE* server = fopen(m_path.c_str(), "ab");
    ASSERT_NE(server, nullptr);
    const std::string bytes = Entry("alice") + Entry("bob");
    fwrite(bytes.data(), 1, bytes.size(), server);
    // Flushing puts both entries in the file while it is still open, so the busy result comes from
    // the open handle and not from an empty file.
    fflush(server);
    BCHandOverResult r = Take();
    EXPECT_EQ(r.busy, 1);
    EXPECT_EQ(r.entries, 0);
    fclose(server);
    // The refused attempt must leave the file byte for byte as it was, because the next call takes
    // its entries from there.
    EXPECT_EQ(ReadFileBytes(m_path), bytes);
    r = Take();
    EXPECT_EQ(r.busy, 0);
    EXPECT_EQ(m_taken, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_FALSE(Exists(m_path));
}

TEST_F(RequestFile, AppendsDuringAMergeAndAnInterruptedMergeAreNotLost)
{
    // A copy left by a merge that never finished, and a newer file.
    Append(MergingFileName(m_path.c_str()), Entry("older"));
    Append(m_path, Entry("newer"));
    // The server appends while the entries are read: that starts a new file.
    onEntry = [this] {
        // The size reaches 2 when "newer" has just been read, so both waiting files are already in
        // the merge when the server writes again.
        if (m_taken.size() == 2)
            Append(m_path, Entry("during"));
    };
    BCHandOverResult r = Take();
    // The unfinished copy is read before the newer file, which keeps the entries in the order they
    // arrived.
    EXPECT_EQ(m_taken, (std::vector<std::string>{"older", "newer"}));
    EXPECT_EQ(ReadFileBytes(m_path), Entry("during"));
    onEntry = nullptr;
    r = Take();
    // m_taken was not cleared, so this also shows that the second call did not deliver the first
    // two entries again.
    EXPECT_EQ(m_taken, (std::vector<std::string>{"older", "newer", "during"}));
    EXPECT_FALSE(Exists(m_path));
    EXPECT_FALSE(Exists(MergingFileName(m_path.c_str())));
}

TEST_F(RequestFile, WatcherTellsTheWindowWhenTheFileHasContent)
{
    EXPECT_EQ(BCRegistrationWatcher::HasContent(m_path.c_str()), 0);
    Append(m_path, "");
    EXPECT_EQ(BCRegistrationWatcher::HasContent(m_path.c_str()), 0);
    // The empty file is removed so that the watcher starts with no file and sees it appear with
    // content.
    DeleteFileA(m_path.c_str());

    // A message-only window is never shown but has a message queue on this thread, and the system
    // class STATIC needs no registration.
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    BCRegistrationWatcher watcher;
    watcher.SetFiles(10, (m_folder + "\\RegisterReq").c_str(), m_path.c_str());
    ASSERT_EQ(watcher.Start(window, WM_REGISTRATION_FILE_CHANGED), 1);
    EXPECT_EQ(watcher.IsRunning(), 1);
    Append(m_path, Entry("alice"));
    EXPECT_EQ(BCRegistrationWatcher::HasContent(m_path.c_str()), 1);
    // The limit only keeps a broken watcher from hanging the test.
    MSG msg;
    bool told = false;
    // The unsigned difference stays right even when the tick counter wraps around to zero.
    for (DWORD start = GetTickCount(); !told && GetTickCount() - start < 10000;) {
        // The filter takes only the watcher's message. One with other parameters is removed but
        // does not end the wait.
        if (PeekMessageA(&msg, window, WM_REGISTRATION_FILE_CHANGED, WM_REGISTRATION_FILE_CHANGED, PM_REMOVE))
            told = msg.wParam == 0 && msg.lParam == 0;
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    EXPECT_TRUE(told);
    watcher.Stop();
    EXPECT_EQ(watcher.IsRunning(), 0);
    // A stopped watcher starts again.
    ASSERT_EQ(watcher.Start(window, WM_REGISTRATION_FILE_CHANGED), 1);
    watcher.Stop();
    // The window goes last, after the watcher has been stopped, so that no notice is aimed at a
    // handle that no longer exists.
    DestroyWindow(window);
}
