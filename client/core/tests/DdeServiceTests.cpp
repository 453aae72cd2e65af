// The client's DDE service, spoken to as other programs do: a second DDEML
// instance on a thread of its own, and a second process. The user files it
// is handed go to a recording ImportUserFile.
#include "BCDDEAppServer.h"
#include "Framework.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Filled by ImportUserFile and read by the tests. The service answers on the thread that pumps
// messages, which is the test's own, so no lock guards the list.
std::vector<std::string> g_imports;
int g_importAnswer = 1;

// The application object of the test program. The fixture points its m_pMainWnd at a window of its
// own, so that commands meant for the main window arrive where RunBeside looks for them.
class DdeTestApp : public CWinApp {
public:
    DdeTestApp() : CWinApp("DDE Tests") {}
};
DdeTestApp g_app;

// Pumps this thread's messages (the service answers from them) until the
// work, done on another thread, ends; records commands posted to the main
// window.
std::vector<WPARAM> RunBeside(const std::function<void()>& work, HWND mainWindow)
{
    std::vector<WPARAM> commands;
    // Set on the client's thread and read by the loop here, hence atomic.
    std::atomic<bool> done{false};
    std::thread client([&] {
        work();
        done = true;
    });
    DWORD start = GetTickCount();
    // After 30 s the loop gives up pumping, but the join below still waits for the work to return.
    // Taking the difference of the tick counts keeps the limit right when the counter wraps.
    while (!done && GetTickCount() - start < 30000) {
        // The end of the work posts no message, so the 20 ms limit is what lets the loop notice
        // it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A posted command is recorded and still dispatched like any other message.
            if (msg.hwnd == mainWindow && msg.message == WM_COMMAND)
                commands.push_back(msg.wParam);
            DispatchMessageA(&msg);
        }
    }
    client.join();
    // A command posted just before the work ended may still be queued, so the queue is read once
    // more after the join. These last messages are not dispatched.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.hwnd == mainWindow && msg.message == WM_COMMAND)
            commands.push_back(msg.wParam);
    return commands;
}

// A plain DDEML client, as another program would be.
class RawClient {
public:
    // DDEML ties an instance to the thread that initialized it, so a client must be built, used
    // and destroyed on one thread. The callback gets no pointer to the object and finds it through
    // s_self.
    RawClient()
    {
        DdeInitializeA(&m_instance, &RawClient::Callback, APPCMD_CLIENTONLY, 0);
        s_self = this;
    }
    // The conversation ends first, then the kept string handles are freed, and the instance goes
    // last because both need it.
    ~RawClient()
    {
        if (m_conversation)
            DdeDisconnect(m_conversation);
        for (HSZ h : m_handles)
            DdeFreeStringHandle(m_instance, h);
        DdeUninitialize(m_instance);
    }
    bool Connect(const char* service, const char* topic)
    {
        HSZ s = Handle(service), t = Handle(topic);
        m_conversation = DdeConnect(m_instance, s, t, nullptr);
        Free(s);
        Free(t);
        return m_conversation != nullptr;
    }
    // The answer's bytes, or "<none>".
    std::string Request(const char* item)
    {
        HSZ i = Handle(item);
        // A synchronous transaction waits up to 5 s and runs a message loop meanwhile; the
        // server's thread has to pump during that time or the request times out.
        HDDEDATA data = DdeClientTransaction(nullptr, 0, m_conversation, i, CF_TEXT, XTYP_REQUEST, 5000, nullptr);
        Free(i);
        if (!data)
            return "<none>";
        // The first call, with a null buffer, asks for the size. That size includes the closing
        // NUL the server sent, which is why the tests add '\0' to the expected text.
        DWORD size = DdeGetData(data, nullptr, 0, 0);
        std::string out(size, '\0');
        DdeGetData(data, reinterpret_cast<LPBYTE>(&out[0]), size, 0);
        DdeFreeDataHandle(data);
        return out;
    }
    // The DDE status word of the answer (DDE_FACK, DDE_FNOTPROCESSED).
    DWORD Send(UINT type, const void* bytes, DWORD size, const char* item = nullptr, UINT format = 0)
    {
        // An execute has no item, so the item handle stays null.
        HSZ i = item ? Handle(item) : nullptr;
        DWORD result = 0;
        HDDEDATA answer = DdeClientTransaction(static_cast<LPBYTE>(const_cast<void*>(bytes)), size, m_conversation, i,
                                               format, type, 5000, &result);
        Free(i);
        // DDE_FNOTPROCESSED is 0, so a refusal and a transaction that failed altogether give the
        // caller the same value.
        return answer ? result : 0;
    }
    // Sends one byte more than the text, for the NUL that the service requires.
    DWORD Execute(const std::string& command) { return Send(XTYP_EXECUTE, command.c_str(), DWORD(command.size() + 1)); }
    // Asks for a loop that delivers the data itself; changes then come to Callback as XTYP_ADVDATA
    // while this thread pumps messages.
    bool StartAdvise(const char* item)
    {
        HSZ i = Handle(item);
        HDDEDATA ok = DdeClientTransaction(nullptr, 0, m_conversation, i, CF_TEXT, XTYP_ADVSTART, 5000, nullptr);
        Free(i);
        return ok != nullptr;
    }
    // Pairs of a wild connect: service and topic names.
    std::vector<std::string> WildConnect(const char* service)
    {
        std::vector<std::string> topics;
        HSZ s = service ? Handle(service) : nullptr;
        HCONVLIST list = DdeConnectList(m_instance, s, nullptr, nullptr, nullptr);
        Free(s);
        for (HCONV c = nullptr; list && (c = DdeQueryNextServer(list, c)) != nullptr;) {
            CONVINFO info = {};
            info.cb = sizeof info;
            DdeQueryConvInfo(c, QID_SYNC, &info);
            char name[64] = "";
            DdeQueryStringA(m_instance, info.hszTopic, name, sizeof name, CP_WINANSI);
            topics.push_back(name);
        }
        if (list)
            DdeDisconnectList(list);
        return topics;
    }
    int m_advises = 0;

private:
    // Handles stay until the client ends: Wine forgets a server's copy of
    // an item name that its client freed.
    HSZ Handle(const char* text)
    {
        HSZ h = DdeCreateStringHandleA(m_instance, text, CP_WINANSI);
        m_handles.push_back(h);
        return h;
    }
    // Marks where a handle is done with but releases nothing; the destructor frees the collected
    // handles.
    void Free(HSZ) {}
    std::vector<HSZ> m_handles;
    static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
    {
        if (type == XTYP_ADVDATA) {
            ++s_self->m_advises;
            return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(DDE_FACK));
        }
        return nullptr;
    }
    // One pointer a thread, set by the client constructed last on it. A thread that counts advises
    // must therefore have just one client, as the listener below has.
    static thread_local RawClient* s_self;
    DWORD m_instance = 0;
    HCONV m_conversation = nullptr;
};
thread_local RawClient* RawClient::s_self = nullptr;

// A string item that a test topic offers, for pokes and advises.
class NoteTopic : public BCDDETopic {
public:
    NoteTopic()
    {
        SetName("Notes");
        m_note.SetName("note");
    }
    BCDDEStringItem m_note;
};

// Runs the real service on the test's thread with a hidden window as the main window. The service
// is created after that window is in place and shut down before it goes, so no command can be
// posted to a destroyed window.
class DdeService : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_imports.clear();
        g_importAnswer = 1;
        m_main.CreateEx(0, "STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr);
        g_app.m_pMainWnd = &m_main;
        ASSERT_TRUE(m_server.Create(DDE_SERVICE_NAME));
    }
    void TearDown() override
    {
        m_server.Shutdown();
        g_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
    }
    std::vector<WPARAM> Client(const std::function<void(RawClient&)>& work)
    {
        return RunBeside(
            [&] {
                // Built inside the work so that its DDEML instance belongs to the new thread and
                // ends there too, while RunBeside still pumps for the disconnect.
                RawClient client;
                work(client);
            },
            m_main.m_hWnd);
    }

    CWnd m_main;
    BCDDEAppServer m_server;
};

} // namespace

// Takes the place of the import in this program: it notes the path, marks a call that came through
// DDE, and returns what the test put into g_importAnswer.
int ImportUserFile(const char* path, int fromDde)
{
    g_imports.push_back(std::string(path) + (fromDde ? " (dde)" : ""));
    return g_importAnswer;
}

TEST_F(DdeService, SystemTopicListsTheThreeTopicsAndItsItems)
{
    std::string topics, sysItems, formats;
    bool lower = false;
    // One request a conversation: Wine's DDEML answers a second request on
    // a conversation with the first one's late reply.
    auto ask = [](const char* item) {
        RawClient c;
        return c.Connect("Kiv", "System") ? c.Request(item) : std::string("<no connection>");
    };
    // The client passed in is left unused; Client is called for its thread and for the pumping
    // here.
    Client([&](RawClient&) {
        topics = ask("Topics");
        sysItems = ask("SysItems");
        formats = ask("Formats");
        RawClient other;
        lower = other.Connect("kiv", "system");
    });
    EXPECT_EQ(topics, std::string("System\tKiv_ADDUSER\tKiv_Call") + '\0');
    EXPECT_EQ(sysItems, std::string("TopicItemList\tFormats\tTopics\tSysItems") + '\0');
    EXPECT_EQ(formats, std::string("TEXT") + '\0');
    EXPECT_TRUE(lower) << "topics match without regard to case";
}

namespace {

// The server's answer to a wild connect, as topic names.
std::vector<std::string> WildConnect(BCDDEServer& server, const char* service, const char* topic)
{
    DWORD instance = server.GetInstance();
    HSZ s = service ? DdeCreateStringHandleA(instance, service, CP_WINANSI) : nullptr;
    HSZ t = topic ? DdeCreateStringHandleA(instance, topic, CP_WINANSI) : nullptr;
    // Calls the server's callback directly, in the order DDEML passes the names: topic first, then
    // service. A null handle stands for any name. No conversation is opened, and the returned data
    // handle is left to this function to free.
    HDDEDATA data = BCDDEServer::Callback(XTYP_WILDCONNECT, 0, nullptr, t, s, nullptr, 0, 0);
    std::vector<std::string> names;
    if (data) {
        std::vector<HSZPAIR> pairs(DdeGetData(data, nullptr, 0, 0) / sizeof(HSZPAIR));
        DdeGetData(data, reinterpret_cast<LPBYTE>(pairs.data()), DWORD(pairs.size() * sizeof(HSZPAIR)), 0);
        DdeFreeDataHandle(data);
        for (const HSZPAIR& pair : pairs) {
            // A pair of null handles closes the list; it is kept as "<end>" so that the tests also
            // check the terminator.
            if (!pair.hszSvc) {
                names.push_back("<end>");
                continue;
            }
            names.push_back(server.GetStringHandleText(pair.hszSvc) + "|" + server.GetStringHandleText(pair.hszTopic));
        }
    }
    for (HSZ h : {s, t})
        if (h)
            DdeFreeStringHandle(instance, h);
    return names;
}

} // namespace

TEST_F(DdeService, UnknownTopicsAreRefusedAndAWildConnectNamesEveryTopic)
{
    bool unknown = true;
    Client([&](RawClient&) {
        RawClient probe;
        unknown = probe.Connect("Kiv", "Nothing");
    });
    EXPECT_FALSE(unknown);
    std::vector<std::string> all = {"Kiv|System", "Kiv|Kiv_ADDUSER", "Kiv|Kiv_Call", "<end>"};
    EXPECT_EQ(WildConnect(m_server, nullptr, nullptr), all);
    EXPECT_EQ(WildConnect(m_server, "Kiv", nullptr), all);
    // The topic is matched without regard to case, but the answer carries the spelling under which
    // the topic was added.
    EXPECT_EQ(WildConnect(m_server, nullptr, "kiv_call"), (std::vector<std::string>{"Kiv|Kiv_Call", "<end>"}));
    // A service or topic that is unknown gives no data at all, not a list holding just the
    // terminator.
    EXPECT_TRUE(WildConnect(m_server, "Other", nullptr).empty());
    EXPECT_TRUE(WildConnect(m_server, nullptr, "Nothing").empty());
}

TEST_F(DdeService, AddUserExecutes)
{
    // "RUN" in capitals posts the command and imports nothing, while "run" is taken for a path. An
    // import that answers 0 turns the status into a refusal. The length limit is 259 characters
    // without the NUL: 259 are imported, and 260 are refused before the import is called.
    struct Case {
        std::string command;
        int importAnswer;
        DWORD status;
        std::vector<std::string> imports;
        std::vector<WPARAM> commands;
    } cases[] = {
        {"RUN", 1, DDE_FACK, {}, {DDE_COMMAND_RUN}},
        {"run", 1, DDE_FACK, {"run (dde)"}, {}},
        {"C:\\users\\k.kiv", 1, DDE_FACK, {"C:\\users\\k.kiv (dde)"}, {}},
        {"C:\\bad.kiv", 0, DDE_FNOTPROCESSED, {"C:\\bad.kiv (dde)"}, {}},
        {std::string(259, 'p'), 1, DDE_FACK, {std::string(259, 'p') + " (dde)"}, {}},
        {std::string(260, 'p'), 1, DDE_FNOTPROCESSED, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 20) + " " + std::to_string(c.command.size()));
        g_imports.clear();
        g_importAnswer = c.importAnswer;
        DWORD status = 0;
        std::vector<WPARAM> commands = Client([&](RawClient& client) {
            ASSERT_TRUE(client.Connect("Kiv", "Kiv_ADDUSER"));
            status = client.Execute(c.command);
        });
        // The status word can carry other bits, so just the two compared ones are kept.
        EXPECT_EQ(status & (DDE_FACK | DDE_FNOTPROCESSED), c.status);
        EXPECT_EQ(g_imports, c.imports);
        EXPECT_EQ(commands, c.commands);
    }
}

TEST_F(DdeService, ExecuteDataWithoutItsNulIsRefusedUnread)
{
    // Starts as acknowledged, so that the test fails if the transaction is not reached.
    DWORD status = DDE_FACK;
    Client([&](RawClient& c) {
        ASSERT_TRUE(c.Connect("Kiv", "Kiv_ADDUSER"));
        // Three bytes are the letters alone. With the NUL this is the command that the test above
        // sees accepted.
        status = c.Send(XTYP_EXECUTE, "RUN", 3);
    });
    EXPECT_FALSE(status & DDE_FACK);
    EXPECT_TRUE(g_imports.empty());
}

TEST_F(DdeService, CallTopicAnswersNothing)
{
    std::string answer;
    DWORD poke = DDE_FACK;
    Client([&](RawClient& c) {
        ASSERT_TRUE(c.Connect("Kiv", "Kiv_Call"));
        answer = c.Request("TopicItemList,x");
        poke = c.Send(XTYP_POKE, "v", 2, "Formats,y", CF_TEXT);
    });
    EXPECT_EQ(answer, "<none>");
    EXPECT_FALSE(poke & DDE_FACK);
}

TEST_F(DdeService, APokeFromAnotherInstanceIsAdvisedAndAnOwnPokeIsNot)
{
    NoteTopic notes;
    m_server.AddTopic(&notes);
    notes.AddItem(&notes.m_note);
    // A listener with an advise loop on the note, on a thread of its own.
    std::atomic<bool> ready{false}, stop{false};
    // The client's own counter is a plain int of the listener's thread; its value is copied here
    // for the test's thread to read.
    std::atomic<int> advises{0};
    std::thread listener([&] {
        RawClient c;
        bool ok = c.Connect("Kiv", "Notes") && c.StartAdvise("note");
        // Set also when the connect failed, or the wait below would not end.
        ready = true;
        while (ok && !stop) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            advises = c.m_advises;
        }
    });
    auto pumpFor = [](DWORD ms) {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
    };
    // The listener's connect and advise request are answered from this thread, so it has to pump
    // while it waits.
    while (!ready)
        pumpFor(10);
    DWORD status = 0;
    Client([&](RawClient& c) {
        ASSERT_TRUE(c.Connect("Kiv", "Notes"));
        // Ten bytes: five letters, a NUL and "junk". The item takes the text up to the first NUL.
        status = c.Send(XTYP_POKE, "hello\0junk", 10, "note", CF_TEXT);
    });
    // Waits up to about 1 s, since the advise may arrive after the poke has been answered.
    for (int i = 0; i < 100 && advises == 0; ++i)
        pumpFor(10);
    EXPECT_TRUE(status & DDE_FACK);
    EXPECT_STREQ(notes.m_note.GetText(), "hello");
    EXPECT_EQ(advises, 1);

    // The server pokes its own topic through its own instance: no advise.
    BCDDEConv own(&m_server);
    own.AddRef();
    ASSERT_TRUE(own.Connect("Kiv", "Notes"));
    EXPECT_TRUE(own.Poke(CF_TEXT, "note", "mine", 5));
    EXPECT_STREQ(notes.m_note.GetText(), "mine");
    EXPECT_TRUE(own.Disconnect());
    // Pumps for 300 ms to give an unwanted advise time to arrive before the count is checked
    // again.
    pumpFor(300);
    EXPECT_EQ(advises, 1);
    stop = true;
    // While the listener ends its conversation this thread has to go on answering, so it joins
    // from a helper thread and pumps instead of blocking. TearDown shuts the server down a second
    // time after the call below, so Shutdown must bear being repeated.
    RunBeside([&] { listener.join(); }, nullptr);
    // The topic goes before the server does.
    m_server.Shutdown();
}

// The DISABLED_ prefix keeps this out of an ordinary run, where no service would be there to
// answer it. The test below starts this program again with the switches that run just this one.
TEST(DdeSecondProcess, DISABLED_ChildSendsRun)
{
    RawClient client;
    ASSERT_TRUE(client.Connect("Kiv", "Kiv_ADDUSER"));
    EXPECT_TRUE(client.Execute("RUN") & DDE_FACK);
    EXPECT_TRUE(client.Execute("C:\\from\\child.kiv") & DDE_FACK);
}

TEST_F(DdeService, ASecondProcessHandsOverItsWork)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    // The quotes keep a path with spaces in one piece.
    std::string command =
        std::string("\"") + self + "\" --gtest_also_run_disabled_tests --gtest_filter=DdeSecondProcess.*";
    // Starts at 1 so that a child that could not be started counts as a failure. If the wait runs
    // out, GetExitCodeProcess gives STILL_ACTIVE, which is not 0 either.
    DWORD code = 1;
    std::vector<WPARAM> commands = RunBeside(
        [&] {
            STARTUPINFOA si = {};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi = {};
            // CreateProcessA takes the command line as a writable buffer, hence the address of the
            // string's first character.
            if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
                return;
            WaitForSingleObject(pi.hProcess, 60000);
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        },
        m_main.m_hWnd);
    // Code 0 means that the child's own checks passed; the two lines below check what reached this
    // process.
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(commands, std::vector<WPARAM>{DDE_COMMAND_RUN});
    EXPECT_EQ(g_imports, std::vector<std::string>{"C:\\from\\child.kiv (dde)"});
}
