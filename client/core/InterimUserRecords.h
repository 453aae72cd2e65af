// The least of the contact and owner records that the windows need until
// the full records are here: the UIN, the list of open windows and the
// owner's preferences, with the same names and constructors. The full
// records replace this file: its three includers take "BCOwner.h" instead.
#pragma once
#include "BCPreferences.h"
#include "BCWindowList.h"
#include <cstdint>

class BCContact {
public:
    BCContact() = default;
    BCContact(int32_t state, uint32_t uin) : m_state(state), m_uin(uin) {}
    // Open windows are told to close.
    virtual ~BCContact() { m_windows.DeleteWindowEntries(); }
    BCContact(const BCContact&) = delete;
    BCContact& operator=(const BCContact&) = delete;

    uint32_t GetUin() const { return m_uin; }
    int32_t GetState() const { return m_state; }

    int32_t m_state = 0;
    uint32_t m_uin = 0;
    BCWindowList m_windows;
};

class BCOwner : public BCContact {
public:
    BCOwner() = default;
    explicit BCOwner(uint32_t uin) : BCContact(6, uin) {} // 6: the owner's own list state
    BCPreferences m_preferences;
};
