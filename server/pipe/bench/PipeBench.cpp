// Timing of the administration pipe, run by hand (not while Hubrin or the
// tests hold the pipe's name): a main server thread serves the pipe on a
// thread of its own while this thread calls it, as the administration
// program does, for the status and for an on-line list of 798 users.
#include "BCPipeServer.h"
#include "BCServerThread.h"
#include <cstdio>
#include <cstdlib>

namespace {

DWORD WINAPI Serve(LPVOID thread)
{
    static_cast<BCServerThread*>(thread)->Run();
    return 0;
}

double TimeCalls(uint16_t command, int calls)
{
    uint8_t request[4] = {1, 0, uint8_t(command), uint8_t(command >> 8)};
    static uint8_t reply[BC_PIPE_BUFFER_SIZE];
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < calls; ++i) {
        DWORD read = 0;
        if (!CallNamedPipeA(BC_PIPE_NAME, request, sizeof request, reply, sizeof reply, &read, 10000)) {
            printf("call %d of command %u failed: %lu\n", i, command, GetLastError());
            exit(1);
        }
    }
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart) / calls;
}

} // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? atoi(argv[1]) : 500;
    BCPipeServer pipe;
    BCServerParts parts;
    parts.pipe = &pipe;
    BCServerThread thread(parts);
    BCServerCore& core = thread.GetCore();
    if (!thread.Init() || !core.GetUserTable().Init(BC_USER_BUCKETS) || !pipe.Create(thread) || !pipe.Connect()) {
        printf("the pipe cannot be made (is Hubrin running?)\n");
        return 1;
    }
    for (uint32_t uin = 1000; uin < 1798; ++uin) {
        BCOnlineUser* user = core.GetUserTable().FindOrCreate(uin);
        core.GetKeepAliveList().Append(core.CreateSession(user));
        user->state = BC_USER_ONLINE;
    }
    core.SetOnlineCount(798);
    HANDLE server = CreateThread(nullptr, 0, Serve, &thread, 0, nullptr);
    printf("%d calls each\n", calls);
    printf("status (100):             %.3f ms a call\n", TimeCalls(BC_PIPE_STATUS, calls));
    printf("on-line list of 798 (30): %.3f ms a call\n", TimeCalls(BC_PIPE_ONLINE_LIST, calls));
    // A bench ends its server thread the short way.
    TerminateThread(server, 0);
    WaitForSingleObject(server, INFINITE);
    CloseHandle(server);
    pipe.Close();
    while (BCSession* s = core.GetKeepAliveList().GetHead())
        core.GetKeepAliveList().Unlink(s);
    return 0;
}
