// The rig that runs the real server for Kestrim's tests.
#include "HubrinRig.h"
#include "KivSchemaSetup.h"
#include "PipeClient.h"

// Runs the server as a child process and talks to it through its pipe, its stop event and UDP test
// clients. PrepareDatabase or PrepareKey has to come before Start, since the server reads its port
// and connect string from the key written there. m_process tells whether a server is running:
// Start fills it, and Stop clears it once the process has ended. The free functions below also
// work without a rig, given a port.
std::string WinePath(const char* unixPath)
{
    std::string path = "Z:" + std::string(unixPath);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// The port is picked once here, then written to the key and used by SignIn, so server and clients
// agree on it.
HubrinRig::HubrinRig(TestDbKind kind) : m_db(kind), m_port(FreeUdpPort()) {}

// A successful Stop has cleared m_process, so the handles are not closed twice. A server that does
// not stop is killed and waited for here, before the members with its database, key and log folder
// are destroyed.
HubrinRig::~HubrinRig()
{
    if (Running() && !Stop()) {
        TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, 10000);
    }
    if (m_process.hProcess) {
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
}

bool HubrinRig::PrepareDatabase(std::string* problem)
{
    if (!m_db.Ready()) {
        *problem = m_db.Problem();
        return false;
    }
    OdbcConnection sql;
    if (!sql.Connect(m_db.ConnectString().c_str(), problem))
        return false;
    if (CreateKivSchema(sql, [](const std::string&) {}) != 1) {
        *problem = "tables not made";
        return false;
    }
    for (uint32_t uin : {2001u, 2002u})
        if (AddKivUser(sql, uin, "secret1", problem) != KIV_USER_ADDED)
            return false;
    return PrepareKey(problem);
}

bool HubrinRig::PrepareKey(std::string* problem)
{
    // Tested here as well, because a caller may use PrepareKey without PrepareDatabase.
    if (!m_db.Ready()) {
        *problem = m_db.Problem();
        return false;
    }
    m_key.Minimal(m_logs.Path().c_str(), m_port);
    m_key.String("Connect String", m_db.ConnectString().c_str());
    return true;
}

bool HubrinRig::Start()
{
    // The quotes keep a path with blanks together as one program name.
    std::string command = "\"" + WinePath(HUBRIN_EXE) + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process))
        return false;
    // The pipe is made last in the server's start-up.
    for (int i = 0; i < 300; ++i) {
        if (PipeGetStatus() >= 0)
            return true;
        // A zero time-out only asks whether the process has died, so a failed start-up ends the
        // loop early. On this path and after 300 tries m_process stays filled, which leaves the
        // clean-up to the destructor.
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0)
            return false;
    }
    return false;
}

bool HubrinRig::Stop()
{
    HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, "HubrinStopEvent");
    if (!stop)
        return false;
    SetEvent(stop);
    CloseHandle(stop);
    // After a minute without an end the handles are kept, so Running() stays true and the
    // destructor can still terminate the process.
    bool ended = WaitForSingleObject(m_process.hProcess, 60000) == WAIT_OBJECT_0;
    if (ended) {
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
        m_process = {};
    }
    return ended;
}

std::unique_ptr<BCTestClient> HubrinRig::SignIn(uint32_t uin, const char* password)
{
    // All clients of one rig draw on the same counter, so no two sign-ins reuse a sequence number.
    return SignInTestClient(m_port, uin, &m_sequence, password);
}

std::unique_ptr<BCTestClient> SignInTestClient(uint16_t port, uint32_t uin, uint16_t* sequence, const char* password)
{
    auto client = std::make_unique<BCTestClient>();
    if (!client->Open())
        return nullptr;
    client->SetServerPort(port);
    client->SetAutoAck(true);
    BCTestBody hello;
    // The order and width of these fields are the packet's layout. The 122 goes out twice, here as
    // 16 bits and below in the upper half of the last 32 bits.
    hello.U32(client->GetLocalPort()).String(password).U16(122).U16(1).U32(0).U8(4).U32(0).U16(2).U16(0).U32(0);
    hello.U32(122u << 16);
    client->Send(1000, ++*sequence, uin, 0, hello.Get());
    bool accepted = false;
    // Command 90 is the acceptance. It may arrive among other datagrams, so whole batches are
    // searched, for at most 20 rounds.
    for (int i = 0; i < 20 && !accepted; ++i)
        for (const BCTestDatagram& d : client->Collect(300))
            accepted = accepted || d.command == 90;
    if (!accepted)
        return nullptr;
    client->Send(1030, ++*sequence, uin, 0, BCTestBody().U8(0).Get());
    // Takes the server's first datagrams off the socket, so that the caller's next read does not
    // meet them.
    client->Collect(300);
    return client;
}

BCTestBody RegistrationRequestBody(const std::string& nickname, const std::string& reason)
{
    // The server reads the fields by position, so a field added, dropped or resized here shifts
    // all that follow.
    BCTestBody b;
    b.U16(1).String(nickname).String("Jo").String("Lee").String(nickname + "@kiv.example").U8(1);
    b.String("2 Elm St").String("Shelbyville").String("IN").U16(49).String("555-1").String("555-2").String("555-3");
    b.U32(46176).U8(2).U16(34).U8(5).U8(6).U16(66).String("http://home");
    b.String("1 Main St").String("Springfield").String("IL").U16(1).String("Acme").String("Engineer").U32(12);
    b.String("555-4").String("555-5").String("555-6").U32(62701).String("http://work").String(reason);
    return b;
}

std::string SendRegistration(BCTestClient& client, uint16_t port, uint16_t sequence, const BCTestBody& body)
{
    client.SetServerPort(port);
    client.SetAutoAck(true); // an unanswered 900 would be sent again and again
    if (!client.Send(1510, sequence, 0, 33, body.Get()))
        return "not sent";
    BCTestDatagram d;
    while (client.Receive(&d, 10000)) {
        // Other datagrams and answers to other requests are skipped; each one received starts a
        // new wait.
        if (d.command == 900 && d.sequence == sequence)
            return DatagramBody(d).String();
    }
    return "no answer";
}
