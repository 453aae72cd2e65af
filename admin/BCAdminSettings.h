// The mail and administrator values of the service's "Parameters" key.
// "Password" holds a salted digest (pbkdf2-sha256$...), never the password.
#pragma once
#include "BCSerializable.h"

using kivbase::BCSerializable;

class BCAdminSettings : public BCSerializable {
public:
    BCAdminSettings() = default;
    ~BCAdminSettings() override;
    BCAdminSettings(const BCAdminSettings&) = delete;
    BCAdminSettings& operator=(const BCAdminSettings&) = delete;

    void ReadFromRegistry();
    // Every value that is set, except "Disable Msg", which goes to the
    // database instead.
    void WriteToRegistry() const;
    // A password is set when "Password" is present and not empty.
    bool HasPassword() const { return password && password[0]; }
    // Stores the digest of a new password; an empty one clears it. 0 when
    // no digest could be made (the old value stays).
    int SetPassword(const char* plain);

    char* smtpServer = nullptr;
    char* adminEmail = nullptr;
    char* password = nullptr; // the stored digest text
    char* passwordHint = nullptr;
    char* emailNotice = nullptr;
    char* emailNoticeSubject = nullptr;
    char* disableMessage = nullptr;
};

// Writes the administrator record; always reports success.
int SaveAdminSettings(const BCAdminSettings& settings);
