// The pipe tests' fixture and stand-ins.
#include "PipeTestRig.h"
#include "ServerLog.h"

FrozenMilliseconds g_pipeTicks;

namespace {

// A count of zero reads nothing; a failed read gives an empty text, while the caller still records
// the announced length.
std::vector<uint8_t> Rest(BCServerPacketBuffer& source, uint32_t count)
{
    std::vector<uint8_t> text(count);
    if (count && !source.GetBytes(text.data(), count))
        text.clear();
    return text;
}

} // namespace

// Each field is read in its own statement because the reads must follow the order of the body: a
// 32-bit number, a 16-bit one, the length, then the text.
int RecordingMessaging::DeliverMessage(BCServerPacketBuffer& source, uint32_t from)
{
    Call c{"deliver", from, {}, {}};
    c.numbers.push_back(source.GetU32());
    c.numbers.push_back(source.GetU16());
    const uint16_t n = source.GetU16();
    c.numbers.push_back(n);
    c.text = Rest(source, n);
    calls.push_back(c);
    return deliverResult;
}

int RecordingMessaging::BroadcastPipeMessage(BCServerPacketBuffer& source, uint32_t from)
{
    // Here the 16-bit field comes before the 32-bit one, the reverse of a delivered message.
    Call c{"broadcast", from, {}, {}};
    c.numbers.push_back(source.GetU16());
    c.numbers.push_back(source.GetU32());
    const uint16_t n = source.GetU16();
    c.numbers.push_back(n);
    c.text = Rest(source, n);
    calls.push_back(c);
    return broadcastResult;
}

void RecordingMessaging::AnnounceServerMessage(uint32_t date, uint16_t type, uint32_t category)
{
    calls.push_back(Call{"announce", 0, {date, type, category}, {}});
}

int RecordingGateway::ApplyHttpdSetting()
{
    // Notes the setting as it stands during the call, so a test can tell whether it was reloaded
    // beforehand.
    applied.push_back(GetServerSettings().enableHttpd);
    return 1;
}

void PipeRig::SetUp()
{
    // The settings are written and reloaded before the log is opened and the thread made.
    m_key.Minimal(m_logs.Path().c_str(), 4000);
    ReloadGlobalSettings();
    OpenLog();
    g_pipeTicks = 1000000;
    BCServerParts parts;
    parts.pipe = &m_pipe;
    parts.web = &m_gateway;
    parts.messaging = WithMessaging() ? &m_messaging : nullptr;
    m_thread = std::make_unique<BCServerThread>(parts);
    ASSERT_EQ(m_thread->Init(), 1);
    // InitServer is not called in this fixture, so the user table is set up by hand before AddUser
    // needs it.
    ASSERT_EQ(m_thread->GetCore().GetUserTable().Init(BC_USER_BUCKETS), 1);
    ASSERT_EQ(m_pipe.Create(*m_thread), 1);
    ASSERT_EQ(m_pipe.Connect(), 1);
}

void PipeRig::TearDown()
{
    BCClock::Release();
    m_pipe.Close();
    // Each session is unlinked from the head until the list is empty, and only then is the user
    // table freed.
    BCServerCore& core = m_thread->GetCore();
    while (BCSession* s = core.GetKeepAliveList().GetHead())
        core.GetKeepAliveList().Unlink(s);
    core.GetUserTable().Free();
}

PipeReply PipeRig::Call(const std::vector<uint8_t>& request, DWORD replyRoom)
{
    PipeCaller caller(BC_PIPE_NAME);
    caller.Start(request, replyRoom);
    Serve(caller);
    return caller.Take();
}

void PipeRig::Serve(PipeCaller& caller)
{
    EXPECT_TRUE(ServeUntil([&] { return caller.Done(); })) << "the call never ended";
}

// Builds the user without any sign-in. Only the state BC_USER_ONLINE raises the on-line count; in
// another state the user is in the table but not counted.
BCOnlineUser* PipeRig::AddUser(uint32_t uin, uint32_t state)
{
    BCServerCore& core = m_thread->GetCore();
    BCOnlineUser* user = core.GetUserTable().FindOrCreate(uin);
    BCSession* session = core.CreateSession(user);
    core.GetKeepAliveList().Append(session);
    user->state = state;
    if (state == BC_USER_ONLINE)
        core.SetOnlineCount(core.GetOnlineCount() + 1);
    return user;
}

std::vector<uint8_t> ReplyBody(const PipeReply& reply)
{
    // Without a whole head there is no body, and begin() + 4 would pass the end.
    if (reply.bytes.size() < 4)
        return {};
    return std::vector<uint8_t>(reply.bytes.begin() + 4, reply.bytes.end());
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
