// Reading and writing the administrator's values.
#include "BCAdminSettings.h"
#include "AdminPaths.h"
#include "BCRegReader.h"
#include "BCServerSettings.h"
#include "PasswordDigest.h"
#include "RegistryValues.h"
#include <cstdio>

namespace {

// The key as the administrator's values name it: the same Parameters key.
const char* AdminKeyPath()
{
    static char path[300];
    // Built on the first call; the static buffer starts zeroed, so a first character marks it as
    // done.
    if (!path[0])
        snprintf(path, sizeof path, "SYSTEM\\CurrentControlSet\\Services\\%s\\Parameters", BC_ADMIN_SERVICE_NAME);
    return path;
}

struct Value {
    const char* name;
    char* BCAdminSettings::*field;
};

// One table drives reading, writing and clearing, so a new text value needs just a field and a row
// here.
constexpr Value kValues[] = {
    {"Outgoing SMTP", &BCAdminSettings::smtpServer},   {"Admin Email", &BCAdminSettings::adminEmail},
    {"Password", &BCAdminSettings::password},          {"Password Hint", &BCAdminSettings::passwordHint},
    {"Email Notice", &BCAdminSettings::emailNotice},   {"Email Notice Subject", &BCAdminSettings::emailNoticeSubject},
    {"Disable Msg", &BCAdminSettings::disableMessage},
};

} // namespace

BCAdminSettings::~BCAdminSettings()
{
    for (const Value& v : kValues)
        SetSettingText(&(this->*v.field), nullptr);
}

void BCAdminSettings::ReadFromRegistry()
{
    BCRegReader key;
    if (key.Open(HKEY_LOCAL_MACHINE, AdminKeyPath()))
        for (const Value& v : kValues) {
            char buffer[260];
            // A value that cannot be read leaves its field as it was.
            if (key.QueryString(v.name, buffer, sizeof buffer))
                SetSettingText(&(this->*v.field), buffer);
        }
    // Tested after the loop, so the default applies only if no subject has been set.
    if (!emailNoticeSubject)
        SetSettingText(&emailNoticeSubject, "Kiv Registration");
}

void BCAdminSettings::WriteToRegistry() const
{
    HKEY key = CreateWriteKey(AdminKeyPath());
    if (!key)
        return;
    // A null field is skipped, which leaves any value already in the registry as it stands.
    for (const Value& v : kValues)
        if (v.field != &BCAdminSettings::disableMessage && this->*v.field)
            WriteRegText(key, v.name, this->*v.field);
    RegCloseKey(key);
}

int BCAdminSettings::SetPassword(const char* plain)
{
    if (!plain || !plain[0]) {
        SetSettingText(&password, "");
        return 1;
    }
    char digest[PASSWORD_DIGEST_SIZE];
    // The digest is made in a local buffer and stored only on success, so a failure keeps the old
    // password valid.
    if (!MakePasswordDigest(plain, digest, sizeof digest))
        return 0;
    SetSettingText(&password, digest);
    return 1;
}

int SaveAdminSettings(const BCAdminSettings& settings)
{
    settings.WriteToRegistry();
    return 1;
}
