// The pipe calls. Only a pipe that does not exist means "no server"; any
// other failure is reported as one, so that Apply never claims a reload
// that did not happen.
#include "PipeClient.h"
#include "AdminPaths.h"
#include "BCServerSettings.h"
#include <windows.h>
#include <cstring>

namespace {

constexpr uint8_t kSeparator = 0xFE;
constexpr const char* kAdminName = "Kiv Admin";

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void PutHead(uint8_t* p, uint16_t command)
{
    PutU16(p, B_PIPE_HEADER_VERSION);
    PutU16(p + 2, command);
}

// A request of the head alone with a reply of at least 5 bytes whose
// fifth byte says yes or no: 1 yes, 0 no, -1 the call failed, -2 no server.
int AskYesNo(const uint8_t* request, size_t length)
{
    uint8_t reply[6] = {};
    size_t got = 0;
    BCPipeOutcome outcome = CallAdminPipe(request, length, reply, sizeof reply, &got, BC_PIPE_BUSY_WAIT_MS);
    if (outcome == BC_PIPE_NO_SERVER)
        return -2;
    if (outcome != BC_PIPE_ANSWERED || got < 5)
        return -1;
    return reply[4] ? 1 : 0;
}

} // namespace

BCPipeOutcome CallAdminPipe(const void* request, size_t length, void* reply, size_t replySize, size_t* replyLength,
                            uint32_t waitMs)
{
    DWORD read = 0;
    *replyLength = 0;
    if (CallNamedPipeA(BC_ADMIN_PIPE_NAME, const_cast<void*>(request), DWORD(length), reply, DWORD(replySize), &read,
                       waitMs ? waitMs : 1)) {
        *replyLength = read;
        return BC_PIPE_ANSWERED;
    }
    return GetLastError() == ERROR_FILE_NOT_FOUND ? BC_PIPE_NO_SERVER : BC_PIPE_FAILED;
}

int PipeReloadSettings(BCServerSettings& settings)
{
    settings.WriteToRegistry();
    uint8_t request[4];
    PutHead(request, B_PIPE_RELOAD_SETTINGS);
    int answer = AskYesNo(request, sizeof request);
    return answer == 1 || answer == -2 ? 0 : -1;
}

size_t BuildAdminMessage(uint32_t uin, const char* text, const char* email, uint8_t* out, size_t size)
{
    text = text ? text : "";
    email = email ? email : "";
    if (strchr(text, char(kSeparator)) || strchr(email, char(kSeparator)))
        return 0;
    const size_t nameLength = strlen(kAdminName), emailLength = strlen(email), textLength = strlen(text);
    const size_t n = nameLength + emailLength + textLength + 7;
    if (n > 0xFFFF || 8 + n > size)
        return 0;
    PutU32(out, uin);
    PutU16(out + 4, 9);
    PutU16(out + 6, uint16_t(n));
    uint8_t* p = out + 8;
    memcpy(p, kAdminName, nameLength);
    p += nameLength;
    *p++ = kSeparator;
    *p++ = kSeparator;
    *p++ = kSeparator;
    memcpy(p, email, emailLength);
    p += emailLength;
    *p++ = kSeparator;
    *p++ = '3'; // the authorization digit of the stored texts
    *p++ = kSeparator;
    memcpy(p, text, textLength);
    p += textLength;
    *p++ = 0;
    return size_t(p - out);
}

int PipeSendAdminMessage(uint32_t uin, const char* text, const char* email)
{
    uint8_t request[4 + 8 + 0x10000];
    PutHead(request, B_PIPE_SEND_MESSAGE);
    size_t body = BuildAdminMessage(uin, text, email, request + 4, sizeof request - 4);
    if (body == 0)
        return 0;
    return AskYesNo(request, 4 + body) == 1 ? 1 : 0;
}

int PipeGetOnlineList(void* buffer, size_t size)
{
    uint8_t request[4];
    PutHead(request, B_PIPE_ONLINE_LIST);
    size_t got = 0;
    if (CallAdminPipe(request, sizeof request, buffer, size, &got, 1) != BC_PIPE_ANSWERED || got < 8)
        return 0;
    // A count that claims more UINs than came is cut to what came.
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    uint32_t count = uint32_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24);
    if (count > (got - 8) / 4)
        PutU32(bytes + 4, uint32_t((got - 8) / 4));
    return 1;
}

int PipeGetStatus()
{
    uint8_t request[4];
    PutHead(request, B_PIPE_STATUS);
    for (uint32_t i = 0; i < BC_PIPE_STATUS_TRIES; ++i) {
        uint8_t reply[8] = {};
        size_t got = 0;
        if (CallAdminPipe(request, sizeof request, reply, sizeof reply, &got, 1) == BC_PIPE_ANSWERED && got >= 8)
            return int(reply[4] | reply[5] << 8 | reply[6] << 16 | uint32_t(reply[7]) << 24);
        Sleep(BC_PIPE_STATUS_PAUSE_MS);
    }
    return -1;
}
