// Serialised forms of the list item and the group.
#include "ListItems.h"
#include "TextHelpers.h"

// Stores and reloads list items in layers: the base record goes first, then the kind and state,
// then a group's id and name, so reading must take the fields in the order writing put them. A
// mode other than ZC_MODE_WRIT reads. Captions and names are held as the item's own strings, which
// the destructors delete.
void BCListItem::Serialize(ZCStream& stream, uint32_t mode)
{
    BCSerializable::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT) {
        stream.WriteInt(int32_t(m_kind));
        stream.WriteInt(m_state == LIST_STATE_ONLINE ? LIST_STATE_OFFLINE : m_state);
    } else {
        m_kind = uint32_t(stream.ReadInt());
        m_state = stream.ReadInt();
    }
}

BCListButton::BCListButton(const char* caption, const char* shortCaption, Action action, int32_t state)
    : BCListItem(LIST_KIND_BUTTON, state), m_caption(DupString(caption)), m_shortCaption(DupString(shortCaption)),
      m_action(action)
{
}

BCListButton::~BCListButton()
{
    delete[] m_caption;
    delete[] m_shortCaption;
}

BCGroup::BCGroup(int32_t groupId, const char* name)
    : BCListItem(LIST_KIND_GROUP, LIST_STATE_GROUP), m_name(DupString(name)), m_groupId(groupId)
{
}

// The name is duplicated because sharing the pointer would make both destructors delete the same
// string.
BCGroup::BCGroup(const BCGroup& other) : BCListItem(other), m_name(DupString(other.m_name)), m_groupId(other.m_groupId)
{
}

BCGroup::~BCGroup() { delete[] m_name; }

void BCGroup::SetName(const char* name) { ReplaceString(&m_name, DupString(name)); }

void BCGroup::Serialize(ZCStream& stream, uint32_t mode)
{
    BCListItem::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT) {
        stream.WriteInt(m_groupId);
        stream.WriteString(m_name);
    } else {
        m_groupId = stream.ReadInt();
        // The group keeps the string the stream returns.
        ReplaceString(&m_name, stream.ReadNewString());
    }
}
