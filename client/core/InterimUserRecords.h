// The least of the contact and owner records that the windows need until
// the full records are here: the UIN, the list of open windows and the
// owner's preferences. The full records replace this file.
#pragma once
#include "BCPreferences.h"
#include "BCWindowList.h"
#include <cstdint>

class BCContact {
public:
    explicit BCContact(uint32_t uin = 0) : m_uin(uin) {}
    // Open windows are told to close.
    virtual ~BCContact() { m_windows.DeleteWindowEntries(); }
    BCContact(const BCContact&) = delete;
    BCContact& operator=(const BCContact&) = delete;

    uint32_t GetUin() const { return m_uin; }

    uint32_t m_uin;
    BCWindowList m_windows;
};

class BCOwner : public BCContact {
public:
    explicit BCOwner(uint32_t uin = 0) : BCContact(uin) {}
    BCPreferences m_preferences;
};
