// One user of the network as Kestrim holds it: a row of the users table
// (with the user's disable text), and in its serialised form an entry of
// the server's registration-request file.
#pragma once
#include "BCDateTime.h"
#include "BCSerializable.h"
#include <cstdint>

using kivbase::BCDateTime;
using kivbase::BCSerializable;

class BCUserRecord : public BCSerializable {
public:
    // An empty record, with the company details when "CopyDetails" is on.
    BCUserRecord();
    // An empty record of that UIN.
    explicit BCUserRecord(uint32_t number);
    // A deep copy; keepIdentity keeps the UIN and the password.
    BCUserRecord(const BCUserRecord& source, bool keepIdentity);
    ~BCUserRecord() override;
    BCUserRecord(const BCUserRecord&) = delete;
    BCUserRecord& operator=(const BCUserRecord&) = delete;

    void Serialize(ZCStream& stream, uint32_t mode) override;

    void SetUin(uint32_t number);
    // Frees the old value and stores a copy (null for null).
    static void SetText(char** field, const char* text);
    // The first name field that is set and not empty, else the UIN text.
    const char* DisplayName() const;
    static const char* GenderName(uint8_t code);

    uint32_t uin = 0;
    char* uin_text = nullptr;
    char* business_address = nullptr;
    char* business_city = nullptr;
    char* business_company = nullptr;
    char* business_fax = nullptr;
    uint32_t business_department = 0;
    char* business_pager = nullptr;
    char* business_phone = nullptr;
    char* business_state = nullptr;
    uint16_t business_country = 0;
    char* business_title = nullptr;
    char* business_web = nullptr;
    uint32_t business_zip = 0;
    char* notes = nullptr;
    uint32_t ip = 0;
    BCDateTime lastlogin;
    BCDateTime notes_update{lastlogin.GetTime()}; // the one reading of the clock
    char* home_address = nullptr;
    char* home_cell = nullptr;
    char* home_city = nullptr;
    char* home_fax = nullptr;
    char* home_phone = nullptr;
    char* home_state = nullptr;
    uint16_t home_country = 0;
    char* home_web = nullptr;
    uint32_t home_zip = 0;
    char* email = nullptr;
    char* firstname = nullptr;
    char* lastname = nullptr;
    char* nickname = nullptr;
    char* disable_message = nullptr;
    uint8_t authorize = 1;
    uint16_t age = 0;
    uint8_t birth_day = 0;
    uint8_t birth_month = 0;
    uint16_t birth_year = 0;
    uint8_t gender = 0;
    // Plain text only while the administrator types it; the database keeps a
    // digest, and records read from it carry none.
    char* password = nullptr;
    uint32_t canbroadcast = 0;
    uint32_t mustchangepass = 1;
    uint32_t disabled = 0;
    char* reason = nullptr;
    BCDateTime request_date{lastlogin.GetTime()};

private:
    void ResetWithCompanyDefaults(bool useCompanyDefaults);
};

// The password a new account gets when the administrator types none; a
// setting of the program, null when none is set.
extern const char* g_defaultInitialPassword;
