// A scripted SOCKS proxy for the client's tests: it reads each request by
// its length and writes the answer the test chose.
#pragma once
#include "SessionRig.h"
#include <thread>
#include <vector>

// A proxy on a TCP port of 127.0.0.1 that reads each request and writes
// the scripted answer, then closes.
class ScriptedProxy {
public:
    // Requests are read by their lengths; the answers follow them in turn.
    ScriptedProxy(std::vector<int> requestLengths, std::vector<Bytes> answers)
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&local), sizeof local);
        listen(m_listen, 1);
        int length = sizeof local;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
        m_thread = std::thread([this, requestLengths, answers] {
            SOCKET s = accept(m_listen, nullptr, nullptr);
            for (size_t i = 0; i < answers.size() && s != INVALID_SOCKET; ++i) {
                int want = i < requestLengths.size() ? requestLengths[i] : 0;
                Bytes got(size_t(want > 0 ? want : 1));
                int have = 0;
                while (have < want) {
                    int n = recv(s, reinterpret_cast<char*>(got.data()) + have, want - have, 0);
                    if (n <= 0)
                        break;
                    have += n;
                }
                m_requests.push_back(Bytes(got.begin(), got.begin() + have));
                send(s, reinterpret_cast<const char*>(answers[i].data()), int(answers[i].size()), 0);
            }
            Sleep(100);
            closesocket(s);
        });
    }
    ~ScriptedProxy()
    {
        closesocket(m_listen);
        m_thread.join();
    }
    uint16_t Port() const { return m_port; }
    std::vector<Bytes> m_requests;

private:
    SOCKET m_listen;
    uint16_t m_port = 0;
    std::thread m_thread;
};
