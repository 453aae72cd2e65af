// The local account of one sign-in: a user record with the password, the
// registration state and the preferences, and the owner's event files.
#pragma once
#include "BCContact.h"
#include "BCPreferences.h"

class BCOwner : public BCContact {
public:
    BCOwner();
    explicit BCOwner(uint32_t uin);
    BCOwner(const BCOwner&) = delete;
    BCOwner& operator=(const BCOwner&) = delete;
    ~BCOwner() override;

    // Reading opens none of the owner's event files and leaves the shared
    // SOCKS texts of the current owner alone: both happen only when the
    // owner becomes current (OpenDatabases).
    void Serialize(ZCStream& stream, uint32_t mode) override;
    // The list entry is "System"; the owner's own name comes from here.
    const char* GetDisplayName() const override;
    void UpdateDisplayName() override;
    bool HasStoredEvents() override;
    // Kind 0 removes every kind but 13 and 14.
    void RemoveStoredEventsOfKind(int kind);
    void Reset(int full);

    void SetPassword(const char* text);
    void SetCurrentPassword(const char* text);
    int OpenDatabases();
    void RemoveIncoming(uint32_t uin);
    bool IsIgnored(uint32_t uin);
    void SaveStateFlags() const;
    void LoadStateFlags();
    void FillNetSettings(BCNetSettings& settings) const;

    static int LiveOwners();

    BCPreferences m_preferences;
    int32_t m_savePassword = 0;
    int32_t m_savePasswordPrompt = 0;
    char* m_password = nullptr;
    char* m_currentPassword = nullptr;
    int32_t m_registrationState = 0;

private:
    char* m_systemName = nullptr;
    // The SOCKS user name and password of the record as read.
    char* m_readSocksUserName = nullptr;
    char* m_readSocksPassword = nullptr;
    bool m_socksRead = false;
};
