// Shared fixtures of the server core tests.
#include "ServerTestSupport.h"
#include "BCRegReader.h"
#include <cstdio>
#include <fstream>
#include <sstream>

TempFolder::TempFolder(const char* tag)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    m_path = std::string(dir) + "kivlog_" + tag + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    for (const std::string& f : Files())
        DeleteFileA((m_path + "\\" + f).c_str());
    RemoveDirectoryA(m_path.c_str());
}

std::vector<std::string> TempFolder::Files() const
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((m_path + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

std::string ReadWhole(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ReadLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::string whole = ReadWhole(file), line;
    for (char c : whole) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void ReloadGlobalSettings() { GetServerSettings().ReadSettings(BuildServiceKeyPath()); }

void CoreRig::SetUp()
{
    ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    m_key.Minimal(m_logs.Path().c_str(), 4000);
    ReloadGlobalSettings();
    OpenLog();
    ASSERT_EQ(m_core.GetUserTable().Init(BC_USER_BUCKETS), 1);
    ASSERT_EQ(m_core.GetUdpPort().OpenUdpPort(nullptr, 0), 1);
    m_core.SetProtocol(&m_protocol);
    m_core.SetServerRunning(1);
    ASSERT_TRUE(m_client.Open());
    m_client.SetServerPort(m_core.GetUdpPort().GetLocalPort());
}

void CoreRig::TearDown()
{
    m_core.DisconnectAllUsers();
    m_core.GetUdpPort().CloseUdpPort();
    UnloadWinsock();
}

bool CoreRig::Pump(DWORD timeoutMs)
{
    if (WaitForSingleObject(m_core.GetUdpPort().GetEvent(), timeoutMs) != WAIT_OBJECT_0)
        return false;
    m_core.OnUdpEvent();
    return true;
}

BCOnlineUser* CoreRig::SignIn(uint32_t uin, BCTestClient& from)
{
    BCOnlineUser* user = m_core.GetUserTable().FindOrCreate(uin);
    BCSession* session = m_core.CreateSession(user);
    session->SetAddress(from.GetAddress());
    m_core.GetKeepAliveList().Append(session);
    user->state = BC_USER_ONLINE;
    m_core.SetOnlineCount(m_core.GetOnlineCount() + 1);
    return user;
}

BCServerPacket* CoreRig::MakePacket(uint16_t command, uint16_t sequence)
{
    BCServerPacket* p = AllocPacket();
    p->SetCommand(command);
    p->SetSequence(sequence);
    return p;
}

std::vector<BCTestDatagram> CoreRig::Received(BCTestClient& at) { return at.Collect(100); }
