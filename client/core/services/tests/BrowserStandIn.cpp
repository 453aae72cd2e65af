// A stand-in for the user's web browser in the browser-link tests: it
// offers the DDE service "iExplore" with the topics "WWW_OpenURL" and
// "WWW_GetWindowInfo", appends every request as "topic|item" to the log
// named on its command line, and answers as a browser would. It sets the
// event named second when it is ready and ends when the third is set.
#include <windows.h>
#include <ddeml.h>
#include <cstdio>
#include <string>

namespace {

DWORD g_instance = 0;
std::string g_log;

std::string Text(HSZ handle)
{
    char text[1024] = "";
    DdeQueryStringA(g_instance, handle, text, sizeof text, CP_WINANSI);
    return text;
}

void Log(const std::string& line)
{
    HANDLE file = CreateFileA(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string record = line + "\n";
    DWORD written = 0;
    WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
    CloseHandle(file);
}

bool IsOurTopic(const std::string& topic) { return topic == "WWW_OpenURL" || topic == "WWW_GetWindowInfo"; }

HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(IsOurTopic(Text(topic))));
    case XTYP_REQUEST: {
        const std::string t = Text(topic), i = Text(item);
        Log(t + "|" + i);
        if (t == "WWW_OpenURL") {
            const DWORD window = 1; // the window that shows the page
            return DdeCreateDataHandle(g_instance, (LPBYTE)&window, sizeof window, 0, item, format, 0);
        }
        static const char info[] = "\"http://shown.example/page\",\"Shown page\"";
        return DdeCreateDataHandle(g_instance, (LPBYTE)info, sizeof info, 0, item, format, 0);
    }
    default:
        return nullptr;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    g_log = argv[1];
    if (DdeInitializeA(&g_instance, Callback, APPCLASS_STANDARD | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS, 0)
        != DMLERR_NO_ERROR)
        return 1;
    HSZ service = DdeCreateStringHandleA(g_instance, "iExplore", CP_WINANSI);
    DdeNameService(g_instance, service, nullptr, DNS_REGISTER);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !quit)
        return 1;
    SetEvent(ready);
    // Serves conversations until told to end; a test that died leaves it a
    // minute at most.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
        if (MsgWaitForMultipleObjects(1, &quit, FALSE, 1000, QS_ALLINPUT) == WAIT_OBJECT_0)
            break;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    DdeNameService(g_instance, service, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(g_instance, service);
    DdeUninitialize(g_instance);
    return 0;
}
