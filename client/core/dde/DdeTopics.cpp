// Topics and items of the DDE server, the text item and the answers of the
// standard "System" items.
#include "BCDDE.h"
#include "TextHelpers.h"
#include <vector>

// Answers DDE calls by name: a topic finds the item and passes the call on, and the item supplies
// or takes the data. Text items keep their own string, while the system items build a
// tab-separated list at the time of the request. An item reaches its topic, and through it the
// server, by the pointer that AddItem sets; changes go back along that path to PostAdvise. Data
// handed out is a pointer into a stored string, not a copy for the caller.
IMPLEMENT_DYNCREATE(BCDDEItem, CObject)
IMPLEMENT_DYNCREATE(BCDDEStringItem, BCDDEItem)
IMPLEMENT_DYNCREATE(BCDDETopic, CObject)
IMPLEMENT_DYNCREATE(BCDDEServerSystemTopic, BCDDETopic)
IMPLEMENT_DYNCREATE(BCDDESystemItem, BCDDEItem)
IMPLEMENT_DYNCREATE(BCDDESystemItem_TopicList, BCDDESystemItem)
IMPLEMENT_DYNCREATE(BCDDESystemItem_ItemList, BCDDESystemItem)
IMPLEMENT_DYNCREATE(BCDDESystemItem_FormatList, BCDDESystemItem)

namespace {

// The 0 ends the list; IsSupportedFormat walks until it meets it.
const UINT kTextFormats[] = {CF_TEXT, 0};

// The last answer stays until the next request.
std::string g_systemAnswer;

std::string JoinWithTabs(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i ? "\t" : "") + names[i];
    return out;
}

} // namespace

// --- items

BOOL BCDDEItem::RequestWithArgument(UINT, const char*, void**, DWORD*) { return FALSE; }
// The base item refuses these calls and offers no formats, so a subclass overrides just what it
// supports.
BOOL BCDDEItem::Request(UINT, void**, DWORD*) { return FALSE; }
BOOL BCDDEItem::PokeWithArgument(UINT, const char*, const void*, DWORD) { return FALSE; }
BOOL BCDDEItem::Poke(UINT, const void*, DWORD) { return FALSE; }
const UINT* BCDDEItem::GetFormatList() { return nullptr; }

BOOL BCDDEItem::IsSupportedFormat(UINT format)
{
    // A null list and an empty one both mean that no format is supported.
    for (const UINT* f = GetFormatList(); f && *f; ++f)
        if (*f == format)
            return TRUE;
    return FALSE;
}

const UINT* BCDDEStringItem::GetFormatList() { return kTextFormats; }

// Hands out the item's own buffer. The pointer holds until m_text next changes, and the size
// counts the closing zero: a text of 3 characters gives 4.
BOOL BCDDEStringItem::Request(UINT format, void** data, DWORD* size)
{
    if (!IsSupportedFormat(format))
        return FALSE;
    *data = const_cast<char*>(m_text.c_str());
    *size = DWORD(m_text.size() + 1);
    return TRUE;
}

BOOL BCDDEStringItem::Poke(UINT format, const void* data, DWORD size)
{
    if (!IsSupportedFormat(format))
        return FALSE;
    const char* bytes = static_cast<const char*>(data);
    // The text ends at the first zero or at size, whichever comes first, so data without a closing
    // zero is not read past its end.
    DWORD length = 0;
    while (length < size && bytes[length])
        ++length;
    m_text.assign(bytes, length);
    OnPoke();
    return TRUE;
}

void BCDDEStringItem::SetText(const char* text)
{
    m_text = text ? text : "";
    // An item that is in no topic just keeps the text.
    if (m_topic)
        m_topic->PostAdvise(this);
}

const UINT* BCDDESystemItem::GetFormatList() { return kTextFormats; }

BOOL BCDDESystemItem::Request(UINT format, void** data, DWORD* size)
{
    if (!IsSupportedFormat(format))
        return FALSE;
    // The system items share this one string, so a request to another of them also ends the life
    // of the earlier pointer.
    g_systemAnswer = Answer();
    *data = const_cast<char*>(g_systemAnswer.c_str());
    *size = DWORD(g_systemAnswer.size() + 1);
    return TRUE;
}

std::string BCDDESystemItem_TopicList::Answer()
{
    std::vector<std::string> names;
    // Without a topic or server the list is empty, and the answer is an empty string of size 1.
    BCDDEServer* server = m_topic ? m_topic->m_server : nullptr;
    for (POSITION pos = server ? server->m_topics.GetHeadPosition() : nullptr; pos;)
        names.push_back(static_cast<BCDDETopic*>(server->m_topics.GetNext(pos))->GetName());
    return JoinWithTabs(names);
}

std::string BCDDESystemItem_ItemList::Answer()
{
    std::vector<std::string> names;
    for (POSITION pos = m_topic ? m_topic->m_items.GetHeadPosition() : nullptr; pos;)
        names.push_back(static_cast<BCDDEItem*>(m_topic->m_items.GetNext(pos))->GetName());
    return JoinWithTabs(names);
}

std::string BCDDESystemItem_FormatList::Answer()
{
    std::vector<UINT> formats;
    for (POSITION pos = m_topic ? m_topic->m_items.GetHeadPosition() : nullptr; pos;) {
        auto* item = static_cast<BCDDEItem*>(m_topic->m_items.GetNext(pos));
        for (const UINT* f = item->GetFormatList(); f && *f; ++f) {
            // Several items may offer the same format; it is named once, in the order first met.
            bool seen = false;
            for (UINT known : formats)
                seen = seen || known == *f;
            if (!seen)
                formats.push_back(*f);
        }
    }
    std::vector<std::string> names;
    for (UINT format : formats)
        names.push_back(GetClipboardFormatName(format));
    return JoinWithTabs(names);
}

// --- topics

void BCDDETopic::AddItem(BCDDEItem* item)
{
    // Adding an item twice leaves one entry; the topic pointer is set either way.
    if (!m_items.Find(item))
        m_items.AddTail(item);
    item->m_topic = this;
}

BCDDEItem* BCDDETopic::FindItem(const char* name)
{
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        auto* item = static_cast<BCDDEItem*>(m_items.GetNext(pos));
        if (SameDdeName(item->GetName(), name))
            return item;
    }
    return nullptr;
}

BOOL BCDDETopic::Request(UINT format, const char* item, void** data, DWORD* size)
{
    BCDDEItem* found = FindItem(item);
    return found ? found->Request(format, data, size) : FALSE;
}

BOOL BCDDETopic::Poke(UINT format, const char* item, const void* data, DWORD size)
{
    BCDDEItem* found = FindItem(item);
    return found ? found->Poke(format, data, size) : FALSE;
}

BOOL BCDDETopic::Execute(const void*, DWORD) { return FALSE; }

BOOL BCDDETopic::CanAdvise(UINT format, const char* item)
{
    BCDDEItem* found = FindItem(item);
    return found ? found->CanAdvise(format) : FALSE;
}

BOOL BCDDETopic::PostAdvise(BCDDEItem* item) { return m_server ? m_server->PostAdvise(this, item) : FALSE; }
