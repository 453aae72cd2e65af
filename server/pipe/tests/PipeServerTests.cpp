// The pipe itself: who may open it, one instance under its one name, one
// request and one reply per connection, and requests that are refused
// without a reply while the pipe goes on serving.
#include "PipeTestRig.h"
#include <aclapi.h>
#include <sddl.h>

namespace {

// Whether the token may read and write an object with this descriptor.
bool Admits(HANDLE token, PSECURITY_DESCRIPTOR descriptor)
{
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD wanted = GENERIC_READ | GENERIC_WRITE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges;
    DWORD privilegesLength = sizeof privileges, granted = 0;
    BOOL status = FALSE;
    return AccessCheck(descriptor, token, wanted, &mapping, &privileges, &privilegesLength, &granted, &status)
           && status;
}

// This process's token as an impersonation token; with the Administrators
// group made deny-only when asked.
HANDLE CallerToken(bool withoutAdministrators)
{
    HANDLE process = nullptr, restricted = nullptr, impersonation = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &process);
    HANDLE base = process;
    PSID administrators = nullptr;
    if (withoutAdministrators) {
        ConvertStringSidToSidA("S-1-5-32-544", &administrators);
        SID_AND_ATTRIBUTES deny = {administrators, 0};
        CreateRestrictedToken(process, 0, 1, &deny, 0, nullptr, 0, nullptr, &restricted);
        base = restricted;
    }
    DuplicateToken(base, SecurityImpersonation, &impersonation);
    if (restricted)
        CloseHandle(restricted);
    if (administrators)
        LocalFree(administrators);
    CloseHandle(process);
    return impersonation;
}

} // namespace

TEST_F(PipeRig, AdmitsOnlyTheLocalAdministratorsAndTheSystemAccount)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(GetSecurityInfo(m_pipe.GetPipeHandle(), SE_KERNEL_OBJECT,
                              OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing is inherited";
    ASSERT_EQ(dacl->AceCount, 2);
    const WELL_KNOWN_SID_TYPE expected[] = {WinBuiltinAdministratorsSid, WinLocalSystemSid};
    for (DWORD i = 0; i < 2; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_TRUE(IsWellKnownSid(&ace->SidStart, expected[i])) << i;
    }

    // The prefix's user is an administrator here; without that group the
    // same user is refused.
    HANDLE administrator = CallerToken(false);
    HANDLE ordinary = CallerToken(true);
    EXPECT_TRUE(Admits(administrator, descriptor));
    EXPECT_FALSE(Admits(ordinary, descriptor));
    CloseHandle(administrator);
    CloseHandle(ordinary);
    LocalFree(descriptor);
}

TEST_F(PipeRig, HasOneInstanceUnderItsName)
{
    BCServerThread other(BCServerParts{});
    ASSERT_EQ(other.Init(), 1);
    BCPipeServer second;
    EXPECT_EQ(second.Create(other), 0);
    HANDLE squatter = CreateNamedPipeA(BC_PIPE_NAME, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, PIPE_UNLIMITED_INSTANCES,
                                       64, 64, 0, nullptr);
    EXPECT_EQ(squatter, INVALID_HANDLE_VALUE);
    if (squatter != INVALID_HANDLE_VALUE)
        CloseHandle(squatter);

    // While one client holds the pipe, another finds it busy.
    HANDLE first = CreateFileA(BC_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE busy = CreateFileA(BC_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(busy, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PIPE_BUSY));
    CloseHandle(first);
    // The first client went without a request: the pipe waits for the next.
    EXPECT_EQ(ReplyBody(Call(PipeRequest(BC_PIPE_PING))), std::vector<uint8_t>{1});
}

TEST_F(PipeRig, TwoCallsInARowEachGetTheirOwnConnectionAndReply)
{
    AddUser(1001, BC_USER_ONLINE);
    PipeCaller status(BC_PIPE_NAME), ping(BC_PIPE_NAME);
    status.Start(PipeRequest(BC_PIPE_STATUS));
    ping.Start(PipeRequest(BC_PIPE_PING));
    Serve(status);
    Serve(ping);
    PipeReply a = status.Take(), b = ping.Take();
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(ReplyBody(a), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(ReplyBody(b), std::vector<uint8_t>{1});
    // Both let go: the pipe waits for the next client.
    EXPECT_TRUE(ServeUntil([&] { return m_pipe.GetState() == BC_PIPE_CONNECTING && m_pipe.IsPending(); }));
}

TEST_F(PipeRig, RefusesRequestsItCannotReadWholeAndServesTheNext)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> request;
    } cases[] = {
        {"shorter than its head", {1, 0}},
        {"longer than the buffer", PipeRequest(BC_PIPE_PING, std::vector<uint8_t>(BC_PIPE_BUFFER_SIZE - 3, 7))},
    };
    for (const Case& c : cases) {
        PipeReply refused = Call(c.request);
        EXPECT_FALSE(refused.ok) << c.what;
        EXPECT_TRUE(refused.bytes.empty()) << c.what;
        PipeReply next = Call(PipeRequest(BC_PIPE_PING));
        ASSERT_TRUE(next.ok) << c.what << ": " << next.error;
        EXPECT_EQ(ReplyBody(next), std::vector<uint8_t>{1}) << c.what;
    }
    // Exactly the buffer is still one request.
    std::vector<uint8_t> full = PipeRequest(50, std::vector<uint8_t>(BC_PIPE_BUFFER_SIZE - 4, 9));
    EXPECT_EQ(Call(full).bytes, full);
}

TEST_F(PipeRig, AClientThatLeavesBeforeItsReplyDoesNotStopThePipe)
{
    HANDLE client = CreateFileA(BC_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    DWORD mode = PIPE_READMODE_MESSAGE, written = 0;
    SetNamedPipeHandleState(client, &mode, nullptr, nullptr);
    std::vector<uint8_t> request = PipeRequest(BC_PIPE_STATUS);
    ASSERT_TRUE(WriteFile(client, request.data(), DWORD(request.size()), &written, nullptr));
    CloseHandle(client);
    EXPECT_EQ(ReplyBody(Call(PipeRequest(BC_PIPE_PING))), std::vector<uint8_t>{1});
}

TEST_F(PipeRig, TheReplyWaitsForAClientThatReadsIt)
{
    HANDLE client = CreateFileA(BC_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    DWORD mode = PIPE_READMODE_MESSAGE, written = 0, read = 0;
    SetNamedPipeHandleState(client, &mode, nullptr, nullptr);
    std::vector<uint8_t> request = PipeRequest(BC_PIPE_PING);
    ASSERT_TRUE(WriteFile(client, request.data(), DWORD(request.size()), &written, nullptr));
    // The reply is written before the client reads: the connection stays
    // until the client has let go of it.
    ASSERT_TRUE(ServeUntil([&] { return m_pipe.GetState() == BC_PIPE_CLOSING; }));
    uint8_t reply[16] = {};
    ASSERT_TRUE(ReadFile(client, reply, sizeof reply, &read, nullptr)) << GetLastError();
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + read), (std::vector<uint8_t>{1, 0, 120, 0, 1}));
    CloseHandle(client);
    EXPECT_TRUE(ServeUntil([&] { return m_pipe.GetState() == BC_PIPE_CONNECTING; }));
}
