// Hubrin's entry: the primary thread becomes the main server thread. The
// server's parts are named here as they are built; a step whose part is
// not there stops the start-up.
#include "BCServerThread.h"
#include "BCWebGateway.h"
#include <windows.h>

int ServerWinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    static BCServerParts parts;
    static BCWebGateway web;
    parts.web = &web;
    auto* thread = new BCServerThread(parts);
    web.SetMainThread(thread);
    if (!thread->Init()) {
        delete thread;
        return 0;
    }
    thread->Start();
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return ServerWinMain(instance, previous, commandLine, show);
}
