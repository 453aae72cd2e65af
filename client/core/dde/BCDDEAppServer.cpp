// The client's DDE service: its topics and what each accepts.
#include "BCDDEAppServer.h"
#include <cstring>

// Handles what other programs send to the client's service: a command is either the word RUN,
// which is posted to the main window, or a path given to ImportUserFile, and Kiv_Call items may
// carry an argument.
IMPLEMENT_DYNCREATE(BCDDEAddUserTopic, BCDDETopic)
IMPLEMENT_DYNCREATE(BCDDECallTopic, BCDDETopic)
IMPLEMENT_DYNCREATE(BCDDEAppServer, BCDDEServer)

BCDDEAppServer g_appDdeServer;

namespace {
// A command must end within this many bytes.
constexpr DWORD COMMAND_LIMIT = 260;
} // namespace

BOOL BCDDEAddUserTopic::Execute(const void* command, DWORD size)
{
    const char* text = static_cast<const char*>(command);
    DWORD limit = size < COMMAND_LIMIT ? size : COMMAND_LIMIT;
    // The NUL must lie within the bytes received, or strcmp would read past them. "RUN" arrives as
    // 4 bytes with its NUL at index 3.
    if (!text || !memchr(text, 0, limit))
        return FALSE;
    if (!strcmp(text, "RUN")) {
        CWnd* main = AfxGetMainWnd();
        if (main && main->m_hWnd)
            ::PostMessageA(main->m_hWnd, WM_COMMAND, DDE_COMMAND_RUN, 0);
        return TRUE;
    }
    return ImportUserFile(text, 1);
}

BCDDEItem* BCDDECallTopic::Split(const char* item, std::string& argument)
{
    std::string name = item ? item : "";
    size_t comma = name.find(',');
    // Only the first comma splits: "a,5,6" gives the name "a" and the argument "5,6". The argument
    // is copied before name is cut.
    argument = comma == std::string::npos ? std::string() : name.substr(comma + 1);
    if (comma != std::string::npos)
        name.resize(comma);
    return FindItem(name.c_str());
}

BOOL BCDDECallTopic::Request(UINT format, const char* item, void** data, DWORD* size)
{
    std::string argument;
    BCDDEItem* found = Split(item, argument);
    return found ? found->RequestWithArgument(format, argument.c_str(), data, size) : FALSE;
}

BOOL BCDDECallTopic::Poke(UINT format, const char* item, const void* data, DWORD size)
{
    std::string argument;
    BCDDEItem* found = Split(item, argument);
    return found ? found->PokeWithArgument(format, argument.c_str(), data, size) : FALSE;
}

BCDDEAppServer::~BCDDEAppServer()
{
    // The base destructor would come too late, with the topics already gone.
    Shutdown();
    delete m_callTopic;
}

BOOL BCDDEAppServer::OnCreate()
{
    m_addUserTopic.SetName("Kiv_ADDUSER");
    AddTopic(&m_addUserTopic);
    // A second Create after Shutdown keeps the existing topic.
    if (!m_callTopic) {
        m_callTopic = new BCDDECallTopic;
        m_callTopic->SetName("Kiv_Call");
        AddTopic(m_callTopic);
    }
    return TRUE;
}
