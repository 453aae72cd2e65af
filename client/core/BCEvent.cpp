// Event records: construction, their stored forms with the version
// thresholds, kind names and the order of new-event lists.
#include "BCEvent.h"
#include "BCContact.h"
#include "BCExternalApp.h"
#include "BCFileList.h"
#include "TextHelpers.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <cstring>

namespace {

// The whole contacts block as a string record: length, bytes, NUL.
void WriteBlockString(ZCStream& stream, const char* bytes, int length)
{
    if (!bytes) {
        stream.WriteShort(0);
        return;
    }
    // The stored length counts the closing NUL: a 5-byte block is written as 6, its five bytes and
    // a zero. That leaves 0 to mean no block, while an empty block is stored as 1.
    stream.WriteShort(int16_t(length + 1));
    stream.WriteBlock(bytes, length);
    stream.WriteByte(0);
}

// Blocks stored cut at their first zero byte read as what was kept.
char* ReadBlockString(ZCStream& stream, int32_t& length)
{
    length = 0;
    // The unsigned cast keeps a length above 32767 from turning negative.
    int stored = uint16_t(stream.ReadShort());
    if (stored == 0)
        return nullptr;
    // One byte more than was stored, so that a terminator fits even behind a block that was stored
    // without one.
    char* bytes = new char[size_t(stored) + 1];
    try {
        stream.ReadBlock(bytes, stored);
    } catch (...) {
        delete[] bytes;
        throw;
    }
    bytes[stored] = '\0';
    // A final zero is the terminator and is not counted: 6 stored bytes ending in zero give a
    // length of 5, and 6 without it give 6.
    length = bytes[stored - 1] == '\0' ? stored - 1 : stored;
    return bytes;
}

} // namespace

int StreamBytesLeft(ZCStream& stream)
{
    if (auto* memory = dynamic_cast<ZCMemoryStream*>(&stream))
        return memory->GetCapacity() - memory->GetPosition();
    // The largest int leaves the decision to the caller's other limits: ReadParameters divides it
    // by 8 and still gets far more than EXTERNAL_PARAMETER_LIMIT.
    return 0x7FFFFFFF;
}

BCEvent::BCEvent() = default;

// The block length stays 0 here. A contacts block goes in through SetBlock, which sets the bytes
// and their length together.
BCEvent::BCEvent(int16_t kind, uint32_t uin, const char* text) : m_kind(kind), m_uin(uin), m_text(DupString(text)) {}

BCEvent::~BCEvent() { delete[] m_text; }

void BCEvent::SetText(const char* text)
{
    ReplaceString(&m_text, DupString(text));
    // The length describes only bytes given to SetBlock or read as a block, so plain text resets
    // it.
    m_blockLength = 0;
}

void BCEvent::SetBlock(const void* bytes, int length)
{
    // The copy is complete before m_text is replaced, so bytes may point into the block the event
    // holds now. The extra zero ends it as a C string, but only m_blockLength tells its real size.
    char* copy = new char[size_t(length) + 1];
    memcpy(copy, bytes, size_t(length));
    copy[length] = '\0';
    ReplaceString(&m_text, copy);
    m_blockLength = length;
}

// Writing and reading must go through the same fields in the same order, since nothing in the
// record names them. Any mode other than ZC_MODE_WRIT reads. The derived requests call this first
// and put their own fields after the time.
void BCEvent::Serialize(ZCStream& stream, uint32_t mode)
{
    BCSerializable::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT) {
        stream.WriteShort(m_kind);
        stream.WriteInt(int32_t(m_uin));
        // A contacts block has zeros inside, so it is written by its length and not as a C string.
        if (m_kind == EVENT_CONTACTS)
            WriteBlockString(stream, m_text, m_blockLength);
        else
            stream.WriteString(m_text);
        stream.WriteInt(m_outcome);
        stream.WriteInt(m_direction);
    } else {
        m_kind = stream.ReadShort();
        m_uin = uint32_t(stream.ReadInt());
        // The kind has been read by now and decides which of the two text forms follows.
        if (m_kind == EVENT_CONTACTS) {
            ReplaceString(&m_text, ReadBlockString(stream, m_blockLength));
        } else {
            ReplaceString(&m_text, stream.ReadNewString());
            m_blockLength = 0;
        }
        m_outcome = stream.ReadInt();
        // Records up to version 102 hold no direction and count as received; from 103 on it is
        // read from the stream.
        m_direction = m_version > 102 ? stream.ReadInt() : EVENT_RECEIVED;
    }
    m_time.Serialize(stream, mode);
}

// The index is the BCEventKind value, so the empty entries at 0 and 16 to 18 must stay to keep
// Contacts at 19 and Broadcast at 20. A new kind needs its entry here and a higher
// EVENT_KIND_LAST. A number outside the table gives "", never null.
const char* GetEventKindName(int kind)
{
    static const char* const names[] = {"",
                                        "Message",
                                        "Chat Request",
                                        "File Request",
                                        "URL Message",
                                        "\"Future User Has Registered\" Message",
                                        "Request For Authorization",
                                        "\"Authorization\" Request Denied",
                                        "\"Authorization\" Request Accepted",
                                        "System Request",
                                        "Phone/Video/Data Request",
                                        "Autoadd Request",
                                        "\"You Were Added\"",
                                        "Skybell Message",
                                        "Postflare Message",
                                        "Email Message",
                                        "",
                                        "",
                                        "",
                                        "Contacts",
                                        "Broadcast"};
    return kind >= 0 && kind <= EVENT_KIND_LAST ? names[kind] : "";
}

const char* BCEvent::GetKindName() const { return GetEventKindName(m_kind); }

// A temporary contact is filled from the user fields at the head of the text and then picks the
// name by its own display rules.
char* BCEvent::GetSenderName(char* buffer, int size) const
{
    // With no room even for the terminator nothing is written; a negative size would become huge
    // in the size_t cast below.
    if (size <= 0)
        return buffer;
    BCContact sender(0, m_uin);
    // A contacts block does not begin with user fields, so it is not handed over for parsing.
    sender.SetFromAuthText(m_kind == EVENT_CONTACTS ? nullptr : m_text);
    const char* name = sender.GetDisplayName();
    // The name is one of the temporary contact's own texts and goes away with it, so it has to be
    // copied out before returning.
    snprintf(buffer, size_t(size), "%s", name ? name : "");
    return buffer;
}

int CompareEventTimes(const BCEvent* a, const BCEvent* b)
{
    bool urgentA = (a->m_flags & EVENT_FLAG_URGENT) != 0;
    bool urgentB = (b->m_flags & EVENT_FLAG_URGENT) != 0;
    // Times count only between events of equal urgency: an urgent event from noon sorts before an
    // ordinary one from nine in the morning.
    if (urgentA != urgentB)
        return urgentA ? -1 : 1;
    return a->m_time.Compare(b->m_time);
}

// The class must fit the stored kind, because the derived Serialize methods read further fields
// after the common ones. The caller owns the new record.
BCEvent* NewEventOfKind(int kind)
{
    if (kind > EVENT_KIND_LAST)
        return nullptr;
    switch (kind) {
    case EVENT_CHAT:
        return new BCChatRequestEvent;
    case EVENT_FILE:
        return new BCFileRequestEvent;
    case EVENT_EXTERNAL:
        return new BCExternalRequestEvent;
    // This also takes 0, negative numbers and the unused 16 to 18. A plain record's m_kind stays 0
    // until Serialize reads it.
    default:
        return new BCEvent;
    }
}

// --- chat requests

BCChatRequestEvent::BCChatRequestEvent() { m_kind = EVENT_CHAT; }

BCChatRequestEvent::BCChatRequestEvent(uint32_t uin, const char* reason)
{
    // These are members of the base class, so they are set in the body and not in an initializer
    // list.
    m_kind = EVENT_CHAT;
    m_uin = uin;
    m_text = DupString(reason);
}

BCChatRequestEvent::~BCChatRequestEvent() { delete[] m_chatName; }

void BCChatRequestEvent::SetChatName(const char* name) { ReplaceString(&m_chatName, DupString(name)); }

// Of the chat fields only the name is stored; m_chatPort and m_portFlag belong to the live request
// and are not written.
void BCChatRequestEvent::Serialize(ZCStream& stream, uint32_t mode)
{
    BCEvent::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT)
        stream.WriteString(m_chatName);
    else
        ReplaceString(&m_chatName, stream.ReadNewString());
}

// --- file requests

BCFileRequestEvent::BCFileRequestEvent() { m_kind = EVENT_FILE; }

BCFileRequestEvent::BCFileRequestEvent(uint32_t uin, const char* description, const char* fileName,
                                       const BCFileList* files)
{
    m_kind = EVENT_FILE;
    m_uin = uin;
    m_text = DupString(description);
    m_fileName = DupString(fileName);
    if (files) {
        // The event gets its own copy of the list, which its destructor frees; the caller keeps
        // the one passed in. Without a list the total size stays 0.
        m_files = files->Clone();
        m_totalSize = files->m_totalSize;
    }
}

BCFileRequestEvent::~BCFileRequestEvent()
{
    delete[] m_fileName;
    delete[] m_savedPath;
    DeleteFileList(m_files);
}

// Despite its name this sets m_savedPath; m_fileName, the name given with the request, is left
// alone.
void BCFileRequestEvent::SetFileName(const char* savedPath) { ReplaceString(&m_savedPath, DupString(savedPath)); }

void BCFileRequestEvent::Serialize(ZCStream& stream, uint32_t mode)
{
    BCEvent::Serialize(stream, mode);
    // This has to come after the base call, which fills in m_direction when reading.
    bool withList = m_direction == EVENT_TO_SEND || m_direction == EVENT_TO_SEND_WITH_FILES;
    if (mode == ZC_MODE_WRIT) {
        stream.WriteString(m_fileName);
        stream.WriteInt(int32_t(m_totalSize));
        stream.WriteString(m_savedPath);
        if (withList) {
            // The reader expects a list whenever the direction says so, so a queued request
            // without files still writes an empty one.
            BCFileList empty;
            (m_files ? m_files : &empty)->Serialize(stream, mode);
        }
        return;
    }
    ReplaceString(&m_fileName, stream.ReadNewString());
    m_totalSize = uint32_t(stream.ReadInt());
    // The saved path exists in records from version 106 on; older ones leave it null.
    ReplaceString(&m_savedPath, m_version >= 106 ? stream.ReadNewString() : nullptr);
    DeleteFileList(m_files);
    // Cleared before the allocation below, so that a failure there does not leave the destructor a
    // freed list.
    m_files = nullptr;
    if (withList) {
        // The member takes the list before it is read, so the destructor frees it if reading
        // throws.
        m_files = new BCFileList;
        m_files->Serialize(stream, mode);
    }
}

// --- external-application requests

BCExternalRequestEvent::BCExternalRequestEvent() { m_kind = EVENT_EXTERNAL; }

BCExternalRequestEvent::BCExternalRequestEvent(int16_t kind, uint32_t uin, const char* reason,
                                               const BCExternalApp& application, const BCPtrArray* parameters,
                                               const char* serverText, int32_t flag)
{
    m_kind = kind;
    m_uin = uin;
    m_text = DupString(reason);
    m_applicationType = application.m_type;
    m_commandLine = DupString(application.m_commandLine);
    m_serverCommandLine = DupString(application.m_serverCommandLine);
    m_applicationName = DupString(application.m_name);
    m_extension = DupString(application.m_extension);
    m_path = DupString(application.m_path);
    m_serverPath = DupString(application.m_serverPath);
    m_url = DupString(application.m_url);
    m_serverText = DupString(serverText);
    m_flag = flag;
    // Each parameter is copied, so the event's list is independent of the caller's. A null list
    // stays null.
    if (parameters) {
        m_parameters = new BCPtrArray;
        for (int i = 0; i < parameters->GetCount(); ++i)
            m_parameters->Add(new BCExternalParam(*static_cast<BCExternalParam*>(parameters->GetAt(i))));
    }
}

BCExternalRequestEvent::~BCExternalRequestEvent()
{
    for (char* text : {m_commandLine, m_serverCommandLine, m_applicationName, m_extension, m_path, m_serverPath, m_url,
                       m_description, m_serverText})
        delete[] text;
    if (m_parameters) {
        m_parameters->DeleteAllObjects<BCExternalParam>();
        delete m_parameters;
    }
}

BCExternalParam* BCExternalRequestEvent::GetParameter(int index) const
{
    return m_parameters ? static_cast<BCExternalParam*>(m_parameters->GetAt(index)) : nullptr;
}

// Each parameter takes at least two empty strings and its flag.
void BCExternalRequestEvent::ReadParameters(ZCStream& stream, int32_t count)
{
    // The old list goes first and the pointer is cleared, so a count of 0 or a refused count
    // leaves the event without parameters.
    if (m_parameters) {
        m_parameters->DeleteAllObjects<BCExternalParam>();
        delete m_parameters;
        m_parameters = nullptr;
    }
    // Two empty strings of 2 bytes and a 4-byte flag make 8, so 40 bytes left allow at most 5
    // parameters. The count is checked before anything is allocated for it.
    if (count < 0 || count > EXTERNAL_PARAMETER_LIMIT || count > StreamBytesLeft(stream) / 8)
        throw ZCException(1);
    if (count == 0)
        return;
    m_parameters = new BCPtrArray;
    for (int32_t i = 0; i < count; ++i) {
        auto* parameter = new BCExternalParam(nullptr, 0, nullptr);
        // The list does not own the parameter until it has been read whole, so it is deleted here
        // on failure. Those already added are freed with the event.
        try {
            parameter->Serialize(stream, ZC_MODE_READ);
        } catch (...) {
            delete parameter;
            throw;
        }
        m_parameters->Add(parameter);
    }
}

void BCExternalRequestEvent::Serialize(ZCStream& stream, uint32_t mode)
{
    BCEvent::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT) {
        // Only the name, the server text, the flag and the parameters are stored; command lines,
        // paths and the address are not.
        stream.WriteString(m_applicationName);
        stream.WriteString(m_serverText);
        stream.WriteInt(m_flag);
        int count = m_parameters ? m_parameters->GetCount() : 0;
        stream.WriteInt(count);
        for (int i = 0; i < count; ++i)
            GetParameter(i)->Serialize(stream, mode);
        return;
    }
    ReplaceString(&m_applicationName, stream.ReadNewString());
    // Records up to version 110 end after the name, and the remaining fields keep what they held:
    // in a new event no server text, flag 1 and no parameters.
    if (m_version <= 110)
        return;
    ReplaceString(&m_serverText, stream.ReadNewString());
    m_flag = stream.ReadInt();
    ReadParameters(stream, stream.ReadInt());
}
