// Checking a registration body field by field and appending it with its date.
#include "RegistrationFile.h"
#include "BCDateTime.h"
#include "BCServerPacket.h"
#include "ServerClock.h"
#include "ServerFiles.h"
#include "ServerLog.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include "ZCMemoryStream.h"
#include <windows.h>

using kivbase::BCDateTime;

namespace {

enum Field : uint8_t { U8 = 1, U16 = 2, U32 = 4, TEXT = 0 };

// The request in order: version, nickname ... reason.
constexpr Field kFields[BC_REGISTRATION_FIELDS] = {
    U16,                         // format version
    TEXT, TEXT, TEXT, TEXT,      // nickname, firstname, lastname, email
    U8,                          // authorize
    TEXT, TEXT, TEXT,            // home address, city, state
    U16,                         // home country
    TEXT, TEXT, TEXT,            // home phone, fax, cell
    U32,                         // home zip
    U8,   U16,  U8,   U8,   U16, // gender, age, birth day, month, year
    TEXT,                        // home web
    TEXT, TEXT, TEXT,            // business address, city, state
    U16,                         // business country
    TEXT, TEXT,                  // company, title
    U32,                         // department
    TEXT, TEXT, TEXT,            // business phone, fax, pager
    U32,                         // business zip
    TEXT,                        // business web
    TEXT,                        // the applicant's reason
};

long FileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0; // missing: it is made
    if (data.nFileSizeHigh != 0 || data.nFileSizeLow > 0x7FFFFFFFu)
        return 0x7FFFFFFF;
    return long(data.nFileSizeLow);
}

// The administration program takes the file over by renaming it, which
// holds the file for an instant: an open refused for sharing is tried
// again for about 100 ms before the request is denied.
void OpenForAppend(ZCFileStream& file, const char* path)
{
    for (int attempt = 0;; ++attempt) {
        try {
            file.Open(path, ZC_MODE_APPN);
            return;
        } catch (const ZCException&) {
            if (attempt >= 20 || GetLastError() != ERROR_SHARING_VIOLATION)
                throw;
        }
        Sleep(5);
    }
}

} // namespace

std::vector<uint8_t> JoinChainBodies(const BCServerPacket* first)
{
    std::vector<uint8_t> bytes;
    for (const BCServerPacket* p = first; p; p = p->chain)
        bytes.insert(bytes.end(), p->GetBody(), p->GetBody() + p->GetLength());
    return bytes;
}

int IsRegistrationBody(const uint8_t* bytes, size_t size)
{
    size_t at = 0;
    for (Field f : kFields) {
        if (f != TEXT) {
            if (size - at < f)
                return 0;
            at += f;
            continue;
        }
        if (size - at < 2)
            return 0;
        const size_t n = size_t(bytes[at]) | size_t(bytes[at + 1]) << 8;
        at += 2;
        // Length 0 is no text; otherwise the bytes end with their NUL.
        if (n > size - at || (n > 0 && bytes[at + n - 1] != 0))
            return 0;
        at += n;
    }
    // Anything more would be read as the date of the record.
    return at == size;
}

void GetRegistrationFileName(char* buffer, int size)
{
    char install[260];
    ReadInstallDirectory(install, sizeof install);
    GetServerFileName(install, "RegisterNewFile", "NewRegisterReq.dat", buffer, size);
}

int AppendRegistrationRequest(const std::vector<uint8_t>& body)
{
    char path[260];
    GetRegistrationFileName(path, sizeof path);
    try {
        // One write of the whole record, so a reader never meets half of
        // one that was written whole.
        ZCMemoryStream record;
        record.Open(nullptr, ZC_MODE_WRIT);
        record.WriteBlock(body.data(), int(body.size()));
        BCDateTime received(ServerNow());
        received.Serialize(record, ZC_MODE_WRIT);
        if (FileSize(path) > BC_REGISTRATION_FILE_CAP - record.GetPosition()) {
            WriteLog(BC_LOG_ERROR, BC_LOG_SERVER, "Register File Full", path);
            return 0;
        }
        ZCFileStream file;
        OpenForAppend(file, path);
        file.WriteBlock(record.GetBuffer(), record.GetPosition());
        if (!file.Flush())
            throw ZCException(1);
        file.Close();
    } catch (const ZCException&) {
        WriteLog(BC_LOG_ERROR, BC_LOG_SERVER, "Cant Open Register File", path);
        return 0;
    }
    return 1;
}
