// The holder of the web thread: creates it on the main thread, starts it
// listening and stops it again.
#pragma once
#include "BCHttpServerThread.h"

class BCHttpd {
public:
    BCHttpd() = default;
    ~BCHttpd();
    BCHttpd(const BCHttpd&) = delete;
    BCHttpd& operator=(const BCHttpd&) = delete;

    // Makes the web thread object; page requests go to mainThread.
    int Create(BCWorkerThread* mainThread, const BCHttpConfig& config);
    // Listens on the calling thread, then starts the thread (its starter
    // does not wait for it).
    int Start();
    // Stops the thread, waits for it and deletes it.
    void Stop();

    BCHttpServerThread* GetThread() const { return m_thread; }

private:
    BCHttpServerThread* m_thread = nullptr;
    HANDLE m_threadHandle = nullptr;
};
