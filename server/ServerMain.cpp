// Hubrin's entry: the primary thread becomes the main server thread, with the
// command dispatcher, the database pool, the web gateway and the
// administration pipe plugged in. A stop asked for through the named stop
// event runs the orderly stop; the running event tells whatever started the
// server that its start-up has finished.
#include "BCCommandDispatcher.h"
#include "BCDatabasePool.h"
#include "BCPipeServer.h"
#include "BCServerThread.h"
#include "BCWebPageWriter.h"
#include "ServerStopEvent.h"
#include <windows.h>
#include <new>

namespace {

BCCommandDispatcher g_dispatcher;

BCDatabasePoolPart* MakeDatabasePool(BCServerThread& thread)
{
    auto* pool = new (std::nothrow) BCDatabasePool(&thread, &g_dispatcher, BCCommandDispatcher::FindExecutor);
    g_dispatcher.Attach(&thread.GetCore(), pool);
    return pool;
}

DWORD WINAPI WatchStopRequest(LPVOID object)
{
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, BC_SERVER_STOP_EVENT);
    if (!stop)
        return 0;
    WaitForSingleObject(stop, INFINITE);
    static_cast<BCServerThread*>(object)->RequestStop();
    CloseHandle(stop);
    return 0;
}

// Only a starter that waits for it has made the event.
void AnnounceRunning()
{
    HANDLE running = OpenEventA(EVENT_MODIFY_STATE, FALSE, BC_SERVER_RUNNING_EVENT);
    if (!running)
        return;
    SetEvent(running);
    CloseHandle(running);
}

} // namespace

int ServerWinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    static BCServerParts parts;
    static BCWebGateway web;
    static BCPipeServer pipe;
    parts.web = &web;
    parts.pipe = &pipe;
    parts.protocol = &g_dispatcher;
    parts.messaging = &g_dispatcher;
    parts.makeDatabasePool = MakeDatabasePool;
    parts.onRunning = AnnounceRunning;
    parts.loadExternals = [](const char* file) { return g_dispatcher.LoadExternals(file); };
    auto* thread = new BCServerThread(parts);
    web.SetMainThread(thread);
    static BCWebPageWriter pages(web, *thread);
    web.SetPageWriter(&pages);
    if (!thread->Init()) {
        delete thread;
        return 0;
    }
    HANDLE watcher = CreateThread(nullptr, 0, WatchStopRequest, thread, 0, nullptr);
    if (watcher)
        CloseHandle(watcher);
    thread->Start();
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return ServerWinMain(instance, previous, commandLine, show);
}
