// File entries: status, path pieces and their serialised form.
#include "BCFileEntry.h"
#include "ZCException.h"
#include <cstdio>
#include <cstring>

// Holds the status and the split path of one transfer item and moves it to and from a stream. A
// path or a directory search result fills the fields; the path builders join the pieces again. The
// texts are owned new[] arrays or null, and the setters replace them through this helper, which
// copies before it deletes, so a field may be set from its own text. FILETIME values become 32-bit
// seconds on the way in. A record that is read replaces the old texts only after its last field
// has arrived.
static void Replace(char*& field, const char* text)
{
    char* copy = nullptr;
    if (text) {
        size_t n = strlen(text) + 1;
        copy = new char[n];
        memcpy(copy, text, n);
    }
    delete[] field;
    field = copy;
}

BCFileEntry::~BCFileEntry()
{
    delete[] m_name;
    delete[] m_baseDirectory;
    delete[] m_subDirectory;
}

int32_t FileTimeToTimeT(const FILETIME& time)
{
    uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const uint64_t epoch = 116444736000000000ULL; // 1970-01-01 in FILETIME ticks
    if (ticks <= epoch)
        return 0;
    // Ten million ticks of 100 ns make a second and the division drops the rest: 25,000,000 ticks
    // past the epoch give 2. The test above keeps the unsigned subtraction from wrapping.
    uint64_t seconds = (ticks - epoch) / 10000000ULL;
    return seconds > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(seconds);
}

// With keep set the disk is not asked, and size, flag and time stay as they are. "C:\in\a.txt"
// splits into the base "C:\in\", the name "a.txt" and an empty sub-directory.
int BCFileEntry::ReadStatus(const char* path, int keep)
{
    if (!path || !*path)
        return 0;
    if (!keep) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
            return 0;
        bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Sizes travel as 32 bits: a file that does not fit is refused.
        if (!directory && (data.nFileSizeHigh != 0 || data.nFileSizeLow == 0xFFFFFFFF))
            return 0;
        m_directoryFlag = directory ? 1 : 0;
        m_size = directory ? 0 : data.nFileSizeLow;
        m_modified = FileTimeToTimeT(data.ftLastWriteTime);
    }
    char copy[MAX_PATH * 2];
    if (strlen(path) >= sizeof(copy))
        return 0;
    strcpy(copy, path);
    size_t length = strlen(copy);
    // Without this, "C:\in\" would be cut after its last separator and give an empty name instead
    // of "in".
    while (length > 1 && (copy[length - 1] == '\\' || copy[length - 1] == '/'))
        copy[--length] = '\0';
    char* cut = copy + length;
    while (cut > copy && cut[-1] != '\\' && cut[-1] != '/' && cut[-1] != ':')
        --cut;
    SetName(cut);
    // The name is already copied, so the buffer can end here and hold just the directory with its
    // separator.
    char saved = *cut;
    *cut = '\0';
    SetDirectory(copy);
    *cut = saved;
    SetSubDirectory("");
    return 1;
}

void BCFileEntry::InitFromFindData(const char* baseDirectory, const char* subDirectory, const WIN32_FIND_DATAA& found)
{
    SetName(found.cFileName);
    SetDirectory(baseDirectory);
    SetSubDirectory(subDirectory);
    m_directoryFlag = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    // This takes just the low half of the size; AddFoundEntry refuses files with a high half
    // before it calls here.
    m_size = m_directoryFlag ? 0 : found.nFileSizeLow;
    m_modified = FileTimeToTimeT(found.ftLastWriteTime);
}

void BCFileEntry::SetName(const char* text) { Replace(m_name, text); }
void BCFileEntry::SetDirectory(const char* text) { Replace(m_baseDirectory, text); }
void BCFileEntry::SetSubDirectory(const char* text) { Replace(m_subDirectory, text); }

char* BCFileEntry::GetTargetDirectory(char* buffer, int size) const
{
    // The 4 covers the separator and the terminator with some to spare: base "C:\in\" and
    // sub-directory "a" need 6 + 1 + 4 = 11, so the buffer must have at least 12 bytes.
    size_t need = strlen(GetDirectory()) + strlen(GetSubDirectory()) + 4;
    if (!buffer || size <= 0 || need >= size_t(size))
        return nullptr;
    if (*GetSubDirectory())
        snprintf(buffer, size_t(size), "%s%s\\", GetDirectory(), GetSubDirectory());
    else
        snprintf(buffer, size_t(size), "%s", GetDirectory());
    return buffer;
}

char* BCFileEntry::GetFullPath(char* buffer, int size) const
{
    size_t need = strlen(GetName()) + strlen(GetDirectory()) + strlen(GetSubDirectory()) + 4;
    if (!buffer || size <= 0 || need >= size_t(size))
        return nullptr;
    if (*GetSubDirectory())
        snprintf(buffer, size_t(size), "%s%s\\%s", GetDirectory(), GetSubDirectory(), GetName());
    else
        snprintf(buffer, size_t(size), "%s%s", GetDirectory(), GetName());
    return buffer;
}

BCFileEntry* BCFileEntry::Clone() const
{
    BCFileEntry* copy = new BCFileEntry();
    copy->m_modified = m_modified;
    copy->m_directoryFlag = m_directoryFlag;
    copy->m_size = m_size;
    // The setters duplicate the texts and keep null as null, so either entry can be deleted first.
    copy->SetName(m_name);
    copy->SetDirectory(m_baseDirectory);
    copy->SetSubDirectory(m_subDirectory);
    return copy;
}

void BCFileEntry::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode == ZC_MODE_WRIT) {
        stream.WriteLong(m_modified);
        stream.WriteString(m_name);
        stream.WriteString(m_baseDirectory);
        stream.WriteString(m_subDirectory);
        stream.WriteLong(m_directoryFlag);
        stream.WriteLong(int32_t(m_size));
        return;
    }
    // Read into locals first: a short record leaves the entry as it was.
    int32_t time = stream.ReadLong();
    // A throw up to here has nothing to free; once name is owned, the later reads need the try
    // block.
    char* name = stream.ReadNewString();
    char* directory = nullptr;
    char* sub = nullptr;
    try {
        directory = stream.ReadNewString();
        sub = stream.ReadNewString();
        int32_t isDirectory = stream.ReadLong();
        uint32_t size = uint32_t(stream.ReadLong());
        m_modified = time;
        m_directoryFlag = isDirectory;
        m_size = size;
    } catch (...) {
        delete[] name;
        delete[] directory;
        delete[] sub;
        throw;
    }
    // Nothing from here on can throw, so the entry never mixes old and new fields.
    delete[] m_name;
    delete[] m_baseDirectory;
    delete[] m_subDirectory;
    m_name = name;
    m_baseDirectory = directory;
    m_subDirectory = sub;
}
