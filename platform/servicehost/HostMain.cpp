// HubrinService, the service host. Started by the service manager it runs
// Hubrin.exe as the service "Hubrin"; from a command line it installs,
// starts and stops that service, or waits for it to stop.
#include "BCServiceHost.h"
#include "ServerProgram.h"
#include "ServiceControl.h"
#include "ServiceNames.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Connects the service host to Windows, or carries out one command from the command line. Without
// arguments, main hands HostServiceMain to the dispatcher, which calls it on a service thread;
// that builds the host, registers HandleControl and stays in Run until the service has stopped.
// The status sink, the waiter and the host are globals shared by that thread and the handler. With
// an argument, RunCommand acts on the installed service through the service manager instead.
class BCScmStatusSink : public BCServiceStatusSink {
public:
    void Report(const SERVICE_STATUS& status) override
    {
        // SetServiceStatus takes a pointer to non-const, so it gets a copy.
        SERVICE_STATUS copy = status;
        if (m_handle)
            SetServiceStatus(m_handle, &copy);
    }
    // Null until HostServiceMain has registered the handler; reports made before that are dropped.
    SERVICE_STATUS_HANDLE m_handle = nullptr;
};

// They outlive the service thread: the dispatcher may still call the
// handler while that thread ends.
BCScmStatusSink g_sink;
BCSystemHostWaiter g_waiter;
std::unique_ptr<BCServiceHost> g_host;

DWORD WINAPI HandleControl(DWORD control, DWORD, LPVOID, LPVOID context)
{
    // The context is the pointer given at registration, so the host has to exist before the
    // handler is registered and must stay in place afterwards.
    return static_cast<BCServiceHost*>(context)->Control(control);
}

void WINAPI HostServiceMain(DWORD, LPSTR*)
{
    BCServerProgram program = FindServerProgram(GetHostDirectory());
    BCHostSettings settings;
    settings.program = program.path;
    settings.directory = program.directory;
    g_host = std::make_unique<BCServiceHost>(settings, g_sink, g_waiter);
    g_sink.m_handle = RegisterServiceCtrlHandlerExA(BC_SERVICE_NAME, HandleControl, g_host.get());
    if (!g_sink.m_handle)
        return;
    g_host->Run();
}

int Usage()
{
    fprintf(stderr,
            "HubrinService runs Hubrin.exe (from the folder of its \"App Paths\" entry, else beside this\n"
            "program) as the Windows service \"%s\".\n"
            "  HubrinService install   create the service, or point it at this program\n"
            "  HubrinService start     start (or continue) it and wait until the server runs\n"
            "  HubrinService stop      stop it and wait until the server has ended\n"
            "  HubrinService wait      wait until the service has stopped, and say why\n",
            BC_SERVICE_NAME);
    return 2;
}

int RunCommand(const char* verb)
{
    std::string message;
    int ok;
    if (strcmp(verb, "install") == 0) {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        // A path that does not fit fills the buffer and returns its full size, so n equal to
        // sizeof path is refused rather than installing a cut-off path.
        ok = n > 0 && n < sizeof path && InstallHostService(path, &message);
    } else if (strcmp(verb, "start") == 0) {
        ok = StartHostService(&message);
    } else if (strcmp(verb, "stop") == 0) {
        ok = StopHostService(&message);
    } else if (strcmp(verb, "wait") == 0) {
        ok = AwaitHostServiceEnd(&message);
    } else {
        return Usage();
    }
    fprintf(ok ? stdout : stderr, "%s\n", message.c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return RunCommand(argv[1]);
    SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>(BC_SERVICE_NAME), HostServiceMain}, {nullptr, nullptr}};
    // Returns only after the service has stopped, or at once with
    // ERROR_FAILED_SERVICE_CONTROLLER_CONNECT when the program was started from a console, which
    // leads to the usage text. Exit codes are 0 for success, 1 for failure and 2 for usage.
    if (StartServiceCtrlDispatcherA(table))
        return 0;
    if (GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
        return Usage();
    return 1;
}
