// The patch download: the command lines, the reply reader and the passive
// reply, the whole dialogue against a scripted FTP server (split, multi-line
// and misaimed replies), the failures that must leave no file behind, and
// the vsftpd of the test run.
#include "BCPatchDownloader.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "CommandLine.h"
#include "CryptoLibrary.h"
#include "Registry.h"
#include "ScriptedLines.h"
#include "TestServers.h"
#include "SocketTestSupport.h"
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};
using Messages = std::vector<Message>;

void PrintTo(const Message& m, std::ostream* os)
{
    *os << "{" << m.message - WM_USER << ", " << m.wParam << ", " << m.lParam << "}";
}

constexpr UINT STATUS = B_MSG_PATCH_STATUS;
constexpr UINT PROGRESS = B_MSG_PATCH_PROGRESS;

// The patch dialog as the downloader sees it.
class PatchDialog : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == STATUS || message == PROGRESS) {
            got.push_back({message, wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    bool Ended() const
    {
        for (const Message& m : got)
            if (m.message == STATUS && m.wParam != BC_PATCH_OK)
                return true;
        return false;
    }
    Messages got;
};

// The downloader, telling the scripted server when it has read.
class Downloader : public BCPatchDownloader {
public:
    Downloader(const BCNetSettings& owner, const char* folder, HANDLE readDone)
        : BCPatchDownloader(owner, folder), m_readDone(readDone)
    {
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = BCPatchDownloader::WindowProc(message, wParam, lParam);
        if (message == BC_MSG_SOCKET_EVENT && WSAGETSELECTEVENT(lParam) == FD_READ)
            SetEvent(m_readDone);
        return result;
    }

private:
    HANDLE m_readDone;
};

std::string Bytes(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char(i % 251);
    return s;
}

std::string Sha256(const std::string& bytes)
{
    InitCryptoLibrary();
    unsigned char sum[32];
    gcry_md_hash_buffer(GCRY_MD_SHA256, sum, bytes.data(), bytes.size());
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : sum) {
        text += hex[c >> 4];
        text += hex[c & 15];
    }
    return text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A passive data port of the scripted server: it sends its bytes to the
// first connection and closes, or holds it open until the client closes.
class DataServer {
public:
    explicit DataServer(std::string bytes, bool hold = false) : m_bytes(std::move(bytes))
    {
        m_thread = std::thread([this, hold] {
            RawSocket s = m_listener.Accept();
            if (s.Handle() == INVALID_SOCKET)
                return;
            s.SendAll(m_bytes);
            if (hold)
                s.ReceiveAll();
        });
    }
    ~DataServer()
    {
        if (m_thread.joinable()) {
            // Nobody came: a connection of our own ends the wait.
            if (!m_done) {
                RawSocket poke;
                poke.Connect(m_listener.Port());
            }
            m_thread.join();
        }
    }
    uint16_t Port() const { return m_listener.Port(); }
    // The passive reply naming this port on the given address.
    std::string Pasv(const char* address = "127,0,0,1") const
    {
        return "227 Entering Passive Mode (" + std::string(address) + "," + std::to_string(Port() / 256) + ","
               + std::to_string(Port() % 256) + ").\r\n";
    }
    void Wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        m_done = true;
    }

private:
    RawListener m_listener;
    std::string m_bytes;
    std::thread m_thread;
    bool m_done = false;
};

const char OWNER_LOGIN[] = "USER ftp\r\nPASS 1001@\r\nTYPE I\r\nPASV\r\n";

class PatchDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(LoadWinsockWithoutEventSelection("wsock32.dll"), 0);
        StartTestWinsock();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "kivpatch";
        CreateDirectoryA(folder.c_str(), nullptr);
        owner.m_uin = 1001;
        owner.m_connectionType = BC_CONN_INCOMING;
        ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), "Patch", 0, 0, 0, 0, 0, nullptr, nullptr));
        downloader = std::make_unique<Downloader>(owner, folder.c_str(), readDone);
        ASSERT_TRUE(downloader->Create(&dialog));
    }
    void TearDown() override
    {
        downloader->DestroyWindow();
        downloader.reset();
        dialog.DestroyWindow();
        CloseHandle(readDone);
    }
    // Runs until the file is whole or the download failed.
    void RunUntilEnd(uint32_t size)
    {
        PumpMessagesUntil([&] {
            if (dialog.Ended())
                return true;
            for (const Message& m : dialog.got)
                if (m.message == PROGRESS && uint32_t(m.lParam) == size)
                    return true;
            return false;
        });
        // Late reports (a failure after the last block) have their chance.
        PumpMessagesUntil([] { return false; }, 200);
    }
    // The reports of one kind: the data and the command connections
    // report independently, so only each kind's own order is fixed.
    Messages Only(UINT kind) const
    {
        Messages p;
        for (const Message& m : dialog.got)
            if (m.message == kind)
                p.push_back(m);
        return p;
    }

    HANDLE readDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    BCNetSettings owner;
    std::string folder;
    PatchDialog dialog;
    std::unique_ptr<Downloader> downloader;
};

} // namespace

TEST(FtpReplies, AReplyIsWholeAtTheLastLineOfItsCode)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        BCFtpReplyTest result;
        std::string text;
        std::string left;
    };
    const std::vector<Case> cases = {
        {"one line", {"220 ready\r\n"}, BC_FTP_POSITIVE, "ready", ""},
        {"split line", {"22", "0 rea", "dy\r\n"}, BC_FTP_POSITIVE, "ready", ""},
        {"passive reply cut after its fourth byte", {"227 Entering Pass"}, BC_FTP_INCOMPLETE, "", ""},
        {"multi-line",
         {"230-Welcome\r\n230-to Kiv\r\n", "230 Login successful.\r\n"},
         BC_FTP_POSITIVE,
         "Login successful.",
         ""},
        {"another code inside a multi-line reply",
         {"230-a\r\n220 not yet\r\n230 done\r\n"},
         BC_FTP_POSITIVE,
         "done",
         ""},
        {"two replies in one read", {"150 Here\r\n226 Done\r\n"}, BC_FTP_POSITIVE, "Here", "226 Done\r\n"},
        {"refused", {"550 No such file.\r\n"}, BC_FTP_NEGATIVE, "No such file.", ""},
        {"busy", {"421-going\r\n421 down\r\n"}, BC_FTP_NEGATIVE, "down", ""},
        {"no code", {"hello there\r\n"}, BC_FTP_NEGATIVE, "", ""},
        {"endless", {"220-" + std::string(20000, 'x')}, BC_FTP_NEGATIVE, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string held, text;
        BCFtpReplyTest result = BC_FTP_INCOMPLETE;
        for (const std::string& r : k.reads) {
            held += r;
            result = CheckFtpReply(held, &text);
        }
        EXPECT_EQ(result, k.result);
        if (result != BC_FTP_INCOMPLETE || !k.text.empty())
            EXPECT_EQ(text, k.text);
        EXPECT_EQ(held, result == BC_FTP_INCOMPLETE ? k.reads.back() : k.left);
    }
}

TEST(FtpReplies, PassiveRepliesGiveAPortOrFail)
{
    struct Case {
        const char* text;
        bool ok;
        uint16_t port;
    };
    const std::vector<Case> cases = {
        {"Entering Passive Mode (127,0,0,1,156,64).", true, 40000},
        {"=(10,9,9,9,0,21)", true, 21},
        {"Entering Passive Mode 127,0,0,1,156,64", false, 0},
        {"(127,0,0,1,156)", false, 0},
        {"(127,0,0,1,156,64,1)", false, 0},
        {"(127,0,0,1,256,64)", false, 0},
        {"(127,0,0,1,0,0)", false, 0},
        {"(127,0,0,1,,64)", false, 0},
        {"(127,0,0,1,156,64", false, 0},
        {"(127,0,0,1,-1,64)", false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        uint32_t address = 0;
        uint16_t port = 0;
        EXPECT_EQ(ParsePasvReply(k.text, &address, &port), k.ok);
        if (k.ok)
            EXPECT_EQ(port, k.port);
    }
}

// The whole dialogue, byte for byte: a greeting split across reads, a
// multi-line sign-in answer, a passive reply split after its fourth byte
// that names another host (the data still comes from the command
// connection's peer), blocks of 8192, 8192 and 3616 bytes, and the digest.
// The command lines of the FTP and POP3 dialogues: a line break in an
// argument (a file name, an account) would start a command of its own.
TEST(CommandLine, TheArgumentTakesItsPlaceAndALineBreakIsRefused)
{
    const struct {
        const char* format;
        const char* argument;
        bool built;
        const char* line;
    } cases[] = {
        {"PASV", nullptr, true, "PASV\r\n"},     {"RETR %s", "kiv.exe", true, "RETR kiv.exe\r\n"},
        {"USER %s", nullptr, true, "USER \r\n"}, {"RETR %s", "a\r\nDELE b", false, ""},
        {"USER %s", "ann\nQUIT", false, ""},     {"PASS %s", "pw\r", false, ""},
    };
    for (const auto& c : cases) {
        std::string line;
        EXPECT_EQ(BuildCommandLine(c.format, c.argument, &line), c.built) << c.format;
        if (c.built)
            EXPECT_EQ(line, c.line);
    }
}

TEST_F(PatchDownload, FetchesTheFileFromAScriptedServer)
{
    const std::string file = Bytes(20000);
    DataServer data(file);
    const std::string pasv = data.Pasv("10,9,9,9");
    ScriptedLines server({"22", "0-Kiv updates\r\n220 ready\r\n"},
                         {{"USER ftp", {"331 Please specify the password.\r\n"}},
                          {"PASS 1001@", {"230-Welcome.\r\n230-", "Patches in /pub.\r\n230 Login successful.\r\n"}},
                          {"TYPE I", {"200 Switching to Binary mode.\r\n"}},
                          {"PASV", {pasv.substr(0, 17), pasv.substr(17)}},
                          {"RETR pub/patch.exe", {"150 Opening BINARY mode data connection.\r\n"}}},
                         readDone);
    downloader->SetControlPort(server.Port());
    ASSERT_EQ(downloader->StartDownload("127.0.0.1", "pub/patch.exe", "patch.exe", 20000), 1);
    RunUntilEnd(20000);
    data.Wait();
    downloader->Abort();
    EXPECT_EQ(server.Received(), std::string(OWNER_LOGIN) + "RETR pub/patch.exe\r\n");
    EXPECT_EQ(Only(STATUS), (Messages{{STATUS, 114, 2}, {STATUS, 114, 1}, {STATUS, 114, 2}}));
    EXPECT_EQ(Only(PROGRESS), (Messages{{PROGRESS, 114, 8192}, {PROGRESS, 114, 16384}, {PROGRESS, 114, 20000}}));
    EXPECT_EQ(downloader->GetLocalPath(), folder + "\\patch.exe");
    EXPECT_EQ(ReadFile(downloader->GetLocalPath()), file);
    EXPECT_EQ(downloader->GetDigest(), Sha256(file));

    // Only the digest set at installation lets the dialog run the file.
    std::string upper = Sha256(file);
    for (char& c : upper)
        c = char(toupper(c));
    std::string other = Sha256(file);
    other[0] = other[0] == '0' ? '1' : '0';
    const struct {
        const char* what;
        std::string setting;
        bool matches;
    } cases[] = {
        {"the same digest", Sha256(file), true},  {"in capitals", upper, true},
        {"another file's", other, false},         {"cut short", Sha256(file).substr(0, 63), false},
        {"not hex", std::string(64, 'z'), false}, {"not set", "", false},
    };
    const std::string key = std::string(CLIENT_REGISTRY_KEY) + DEFAULT_PREFS;
    auto forget = [&key] {
        HKEY h;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &h) == ERROR_SUCCESS) {
            RegDeleteValueA(h, "Patch Digest");
            RegCloseKey(h);
        }
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.setting.empty())
            forget();
        else
            WriteRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Patch Digest", k.setting.c_str());
        EXPECT_EQ(MatchesPatchDigest(downloader->GetDigest()), k.matches);
    }

    // The run takes the digest of the file as it lies when it is to start:
    // bytes changed since the download, or a file gone, are refused unrun.
    WriteRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Patch Digest", Sha256(file).c_str());
    const std::string path = downloader->GetLocalPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.substr(0, file.size() - 1) << 'x';
    }
    EXPECT_EQ(RunCheckedPatch(nullptr, path, downloader->GetDigest()), BCPatchRun::Refused) << "changed";
    DeleteFileA(path.c_str());
    EXPECT_EQ(RunCheckedPatch(nullptr, path, downloader->GetDigest()), BCPatchRun::Refused) << "gone";
    forget();
}

// Whatever fails, the dialog hears it once and no file is left behind.
TEST_F(PatchDownload, FailuresReportAndLeaveNoFile)
{
    struct Case {
        const char* what;
        std::string data;           // what the data port sends
        std::string pasv;           // empty: the data port's own reply
        std::vector<LineStep> tail; // after PASV
        Message last;
    };
    const std::vector<Case> cases = {
        {"file not there", "", "", {{"RETR patch.exe", {"550 Failed to open file.\r\n"}}}, {STATUS, 112, 10}},
        {"bytes beyond the size", Bytes(20001), "", {{"RETR patch.exe", {"150 Here.\r\n"}}}, {STATUS, 112, 0}},
        {"connection closed early", Bytes(19999), "", {{"RETR patch.exe", {"150 Here.\r\n"}}}, {STATUS, 112, 0}},
        {"command connection lost", Bytes(100), "", {{"RETR patch.exe", {"150 Here.\r\n"}, true}}, {STATUS, 112, 0}},
        {"passive reply without brackets", "", "227 Entering Passive Mode 127,0,0,1,1,1\r\n", {}, {STATUS, 112, 10}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dialog.got.clear();
        DataServer data(k.data, k.data.empty());
        std::vector<LineStep> steps = {{"USER ftp", {"331 Password.\r\n"}},
                                       {"PASS 1001@", {"230 Login successful.\r\n"}},
                                       {"TYPE I", {"200 Binary.\r\n"}},
                                       {"PASV", {k.pasv.empty() ? data.Pasv() : k.pasv}}};
        steps.insert(steps.end(), k.tail.begin(), k.tail.end());
        ScriptedLines server({"220 ready\r\n"}, steps, readDone);
        downloader->SetControlPort(server.Port());
        ASSERT_EQ(downloader->StartDownload("127.0.0.1", "patch.exe", "patch.exe", 20000), 1);
        PumpMessagesUntil([&] { return dialog.Ended(); });
        PumpMessagesUntil([] { return false; }, 200);
        downloader->Abort();
        ASSERT_FALSE(dialog.got.empty());
        EXPECT_EQ(dialog.got.back(), k.last);
        int failures = 0;
        for (const Message& m : dialog.got)
            failures += m.message == STATUS && m.wParam != BC_PATCH_OK;
        EXPECT_EQ(failures, 1) << ::testing::PrintToString(dialog.got);
        EXPECT_FALSE(Exists(downloader->GetLocalPath()));
        EXPECT_EQ(downloader->GetDigest(), "");
        server.Received();
    }
}

// Requests refused before anything is sent, a local name kept in the
// download folder, and a server nobody answers at.
TEST_F(PatchDownload, RefusesUnsafeRequestsAndReportsAnUnreachableServer)
{
    EXPECT_EQ(downloader->StartDownload("127.0.0.1", "patch.exe\r\nDELE x", "patch.exe", 100), 0);
    EXPECT_EQ(downloader->StartDownload("127.0.0.1", "patch.exe", "patch.exe", 0), 0);
    EXPECT_EQ(downloader->StartDownload("127.0.0.1", "patch.exe", "..\\..", 100), 0);
    EXPECT_EQ(downloader->StartDownload("", "patch.exe", "patch.exe", 100), 0);

    downloader->SetControlPort(ClosedPort());
    ASSERT_EQ(downloader->StartDownload("127.0.0.1", "patch.exe", "C:\\windows\\..\\system32\\kiv<patch>.exe", 100), 1);
    EXPECT_EQ(downloader->GetLocalPath(), folder + "\\kiv_patch_.exe");
    PumpMessagesUntil([&] { return dialog.Ended(); });
    ASSERT_EQ(dialog.got.size(), 1u);
    EXPECT_EQ(dialog.got[0].message, STATUS);
    EXPECT_NE(dialog.got[0].wParam, BC_PATCH_OK);
    EXPECT_EQ(dialog.got[0].lParam, BC_PATCH_NO_CONTROL);
}

// The vsftpd of the test run: the 20000-byte file in its blocks, one
// smaller than a block, and a file that is not there.
TEST_F(PatchDownload, FetchesFromVsftpd)
{
    const TestServer ftp = FindTestServer("KIV_TEST_FTP");
    KIV_NEED_TEST_SERVER(ftp, "FTP");
    downloader->SetControlPort(ftp.port);
    struct Case {
        const char* remote;
        uint32_t size;
        Messages progress;
        Messages failure;
    };
    const std::vector<Case> cases = {
        {"pub/patch20000.bin", 20000, {{PROGRESS, 114, 8192}, {PROGRESS, 114, 16384}, {PROGRESS, 114, 20000}}, {}},
        {"pub/small.bin", 100, {{PROGRESS, 114, 100}}, {}},
        {"pub/missing.bin", 100, {}, {{STATUS, 112, 10}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.remote);
        dialog.got.clear();
        ASSERT_EQ(downloader->StartDownload(ftp.host.c_str(), k.remote, "fetched.bin", k.size), 1);
        RunUntilEnd(k.size);
        downloader->Abort();
        EXPECT_EQ(Only(PROGRESS), k.progress);
        Messages failures;
        for (const Message& m : Only(STATUS))
            if (m.wParam != BC_PATCH_OK)
                failures.push_back(m);
        EXPECT_EQ(failures, k.failure);
        if (k.progress.empty()) {
            EXPECT_FALSE(Exists(downloader->GetLocalPath()));
            continue;
        }
        EXPECT_EQ(ReadFile(downloader->GetLocalPath()), Bytes(k.size));
        EXPECT_EQ(downloader->GetDigest(), Sha256(Bytes(k.size)));
        DeleteFileA(downloader->GetLocalPath().c_str());
    }
}
