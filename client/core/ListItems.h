// Entries of the contact list and of the address book: the list item base
// with its kind tag and state, the list button and the group (an
// address-book folder).
#pragma once
#include "RecordBase.h"
#include <cstdint>

// Four characters, the first in the most significant byte.
constexpr uint32_t LIST_KIND_USER = 0x55534552;      // 'USER'
constexpr uint32_t LIST_KIND_SEPARATOR = 0x53455052; // 'SEPR'
constexpr uint32_t LIST_KIND_BUTTON = 0x42555454;    // 'BUTT'
constexpr uint32_t LIST_KIND_GROUP = 0x47524752;     // 'GRGR'

constexpr int32_t LIST_STATE_ONLINE = 0;
constexpr int32_t LIST_STATE_OFFLINE = 2;
constexpr int32_t LIST_STATE_GROUP = 9;
constexpr int32_t LIST_STATE_BUTTON = 100;

class BCListItem : public BCSerializable {
public:
    BCListItem(uint32_t kind, int32_t state) : m_kind(kind), m_state(state) {}
    // Before a read, which fills kind and state.
    BCListItem() = default;
    BCListItem(const BCListItem& other) : BCSerializable(other), m_kind(other.m_kind), m_state(other.m_state) {}

    // An item that is on line is stored as off line.
    void Serialize(ZCStream& stream, uint32_t mode) override;
    virtual const char* GetName() const = 0;
    virtual void SetName(const char*) {}
    // A group's id, a user record's UIN.
    virtual int32_t GetId() const { return 0; }
    virtual void SetState(int32_t state) { m_state = state; }

    uint32_t GetKind() const { return m_kind; }
    int32_t GetState() const { return m_state; }

protected:
    uint32_t m_kind = 0;
    int32_t m_state = 0;
};

// A row of the contact list that acts as a push button; never stored.
class BCListButton : public BCListItem {
public:
    typedef void (*Action)();
    BCListButton(const char* caption, const char* shortCaption, Action action, int32_t state);
    ~BCListButton() override;
    BCListButton(const BCListButton&) = delete;
    BCListButton& operator=(const BCListButton&) = delete;

    const char* GetName() const override { return m_caption; }
    const char* GetShortCaption() const { return m_shortCaption; }
    void Press() const
    {
        if (m_action)
            m_action();
    }

private:
    char* m_caption;
    char* m_shortCaption;
    Action m_action;
};

// A folder of the address book.
class BCGroup : public BCListItem {
public:
    BCGroup() : BCListItem(LIST_KIND_GROUP, LIST_STATE_GROUP) {}
    BCGroup(int32_t groupId, const char* name);
    BCGroup(const BCGroup& other);
    BCGroup& operator=(const BCGroup&) = delete;
    ~BCGroup() override;

    void Serialize(ZCStream& stream, uint32_t mode) override;
    const char* GetName() const override { return m_name; }
    void SetName(const char* name) override;
    int32_t GetId() const override { return m_groupId; }

private:
    char* m_name = nullptr;
    int32_t m_groupId = 0;
};
