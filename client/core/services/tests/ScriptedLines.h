// A line server on a thread of the test (POP3, FTP commands): it greets,
// answers each command line the script expects in order, and keeps every
// byte the client sent. A reply in several pieces goes out one piece per
// read of the client.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <string>
#include <thread>
#include <vector>

struct LineStep {
    std::string expect;              // the command line, without CR LF
    std::vector<std::string> pieces; // the reply, in the pieces it is sent in
    bool hangUp = false;             // close the connection after the reply
};

class ScriptedLines {
public:
    // readDone is set by the test's window after each read notice it handled.
    ScriptedLines(std::vector<std::string> greeting, std::vector<LineStep> steps, HANDLE readDone);
    ~ScriptedLines();
    uint16_t Port() const { return m_port; }
    // Waits for the client to close the connection; all bytes it sent.
    std::string Received();

private:
    void Run();
    void SendPieces(SOCKET s, const std::vector<std::string>& pieces);

    std::vector<std::string> m_greeting;
    std::vector<LineStep> m_steps;
    HANDLE m_readDone;
    SOCKET m_listen = INVALID_SOCKET;
    uint16_t m_port = 0;
    std::string m_received;
    std::thread m_thread;
};

// A port of 127.0.0.1 where nothing listens.
uint16_t ClosedPort();
