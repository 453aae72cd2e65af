// The detail block of every user record: business and home details, the
// last sign-in and the board's last update. It has no version of its own:
// it is serialised inside the user record.
#pragma once
#include "DateTime.h"
#include "ZCStream.h"
#include <array>
#include <cstdint>

class BCUserDetails {
public:
    BCUserDetails() = default;
    BCUserDetails(const BCUserDetails& other);
    BCUserDetails& operator=(const BCUserDetails& other);
    ~BCUserDetails() { FreeStrings(); }

    // Frees every text and zeroes every number and both times.
    void Clear();
    // The stored version is the enclosing record's; the block is the same
    // in every version.
    void Serialize(ZCStream& stream, uint32_t mode, uint16_t storedVersion);
    // The organisation's business details from the registration answer.
    void ReadFromPacket(ZCStream& stream);

    // Texts are owned; null means "not set".
    char* m_businessStreet = nullptr;
    char* m_businessCity = nullptr;
    char* m_company = nullptr;
    char* m_businessFax = nullptr;
    int32_t m_departmentCode = 0;
    char* m_pager = nullptr;
    char* m_businessPhone = nullptr;
    char* m_businessState = nullptr;
    int16_t m_businessCountry = 0;
    char* m_jobTitle = nullptr;
    char* m_businessWebPage = nullptr;
    int32_t m_businessZip = 0;
    BCDateTime m_lastLogin{0};
    BCDateTime m_boardUpdated{0};
    char* m_homeStreet = nullptr;
    char* m_cellular = nullptr;
    char* m_homeFax = nullptr;
    int32_t m_homeZip = 0;
    uint8_t m_birthDay = 0;
    uint8_t m_birthMonth = 0;
    int16_t m_birthYear = 0;

private:
    void FreeStrings();
    void CopyFrom(const BCUserDetails& other);
    // The owned texts in stored order: nine business texts, then three home.
    std::array<char**, 12> Texts();
};
