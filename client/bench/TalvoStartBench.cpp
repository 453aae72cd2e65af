// Process start to signed in, run by hand (bench/run-talvo-start.sh): Talvo
// with an owner of 0 and of 1,000 contacts against Hubrin on SQLite, timed
// until the server logs the owner on line (its contact list arrived) and
// until the window shows "Online". The floor, in the same run: starting
// and ending a console program of ours plus a plain client's sign-in.
#include "TalvoTestRig.h"
#include <cstdio>
#include <string>

namespace {

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Polls every 10 ms: the figures are read from outside the program.
template <class Check>
bool Until(HANDLE process, Check check, DWORD limitMs)
{
    for (DWORD waited = 0; waited <= limitMs; waited += 10) {
        if (check())
            return true;
        if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
            return check();
    }
    return false;
}

double Floor(HubrinRun& hubrin)
{
    double start = Now();
    RunWithInput(SetupCommand(), "");
    double process = Now() - start;
    BCTestClient client;
    client.Open();
    client.SetServerPort(hubrin.port);
    // The server is up (the owner was added after it answered once).
    SignInOther(client);
    client.Send(1080, 899, RIG_OTHER, 0, BCTestBody().String("B_USER_DISCONNECTED").Get());
    client.Collect(300);
    start = Now();
    BCTestBody hello;
    hello.U32(4100).String("secret2").U16(122).U16(1).U32(0).U8(4).U32(0).U16(2).U16(0).U32(0).U32(0);
    client.Send(1000, 500, RIG_OTHER, 0, hello.Get());
    BCTestDatagram d;
    while (client.Receive(&d, 5000) && d.command != 90) {
    }
    double signIn = Now() - start;
    client.Send(1080, 900, RIG_OTHER, 0, BCTestBody().String("B_USER_DISCONNECTED").Get());
    std::printf("floor: program start and end %.0f ms, plain sign-in %.0f ms\n", process, signIn);
    return process + signIn;
}

void Measure(long contacts)
{
    ClientRegistry registry;
    HubrinRun hubrin;
    std::string error;
    if (!hubrin.Start(&error)) {
        std::printf("Hubrin did not start: %s\n", error.c_str());
        return;
    }
    RunWithInput(SetupCommand() + " add-owner 2001 127.0.0.1 " + std::to_string(hubrin.port)
                     + " --save-password --contacts " + std::to_string(contacts),
                 "secret1\n");
    double floor = Floor(hubrin);
    TalvoRun talvo;
    double start = Now();
    talvo.Start(" -minimize");
    HANDLE process = talvo.process.hProcess;
    bool online = Until(
        process, [&] { return hubrin.LogHas("User Online 2001"); }, 120000);
    double serverOnline = Now() - start;
    HWND main = nullptr;
    bool shown = Until(
        process, [&] { return (main = FindMainWindow(talvo.process.dwProcessId)) && StatusText(main) == "Online"; },
        120000);
    double windowOnline = Now() - start;
    std::printf("%ld contacts: on line at the server after %.0f ms%s, window \"Online\" after %.0f ms%s; "
                "ratio to the floor %.1f\n",
                contacts, serverOnline, online ? "" : " (not reached)", windowOnline, shown ? "" : " (not reached)",
                serverOnline / floor);
    talvo.Close();
}

} // namespace

int main()
{
    Measure(0);
    Measure(1000);
    return 0;
}
