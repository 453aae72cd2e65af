// The user record: construction with the company defaults, the copy that
// keeps or drops the identity, and the registration entry's layout.
#include "BCUserRecord.h"
#include "AdminState.h"
#include "ZCStream.h"
#include <cstdio>
#include <cstring>

// Keeps a user record whose texts are heap strings that the record owns. Each constructor first
// runs ResetWithCompanyDefaults and then sets what differs; SetText replaces a text with a fresh
// copy, and the destructor frees them all. Serialize passes the fields in one fixed order for both
// reading and writing, so a single list defines the entry's layout. The default password is copied
// at construction, so changing this pointer later leaves existing records as they are.
const char* g_defaultInitialPassword = nullptr;

namespace {

// Every text field but uin_text, for the copy and the destructor.
char* BCUserRecord::*const kTexts[] = {
    &BCUserRecord::business_address, &BCUserRecord::business_city,
    &BCUserRecord::business_company, &BCUserRecord::business_fax,
    &BCUserRecord::business_pager,   &BCUserRecord::business_phone,
    &BCUserRecord::business_state,   &BCUserRecord::business_title,
    &BCUserRecord::business_web,     &BCUserRecord::notes,
    &BCUserRecord::home_address,     &BCUserRecord::home_cell,
    &BCUserRecord::home_city,        &BCUserRecord::home_fax,
    &BCUserRecord::home_phone,       &BCUserRecord::home_state,
    &BCUserRecord::home_web,         &BCUserRecord::email,
    &BCUserRecord::firstname,        &BCUserRecord::lastname,
    &BCUserRecord::nickname,         &BCUserRecord::disable_message,
    &BCUserRecord::password,         &BCUserRecord::reason,
};

// Indexed by the gender code, 0 to 2; GenderName checks the range.
const char* const kGenderNames[] = {"Not Specified", "Female", "Male"};

// Reading makes the record the owner of the string the stream allocated and frees the old one;
// writing leaves the field alone.
void SerializeText(ZCStream& stream, bool reading, char*& field)
{
    if (reading) {
        char* text = stream.ReadNewString();
        delete[] field;
        field = text;
    } else {
        stream.WriteString(field);
    }
}

// The field's type decides how many bytes it takes in the entry, so changing a member's type in
// the header also changes the layout.
template <typename T>
void SerializeNumber(ZCStream& stream, bool reading, T& field)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "a stream number");
    if (sizeof(T) == 1) {
        if (reading)
            field = T(stream.ReadByte());
        else
            stream.WriteByte(uint8_t(field));
    } else if (sizeof(T) == 2) {
        // The stream's numbers are signed and the fields unsigned, and the casts keep the bits:
        // 40000 is written as the short -25536 and becomes 40000 again through uint16_t.
        if (reading)
            field = T(uint16_t(stream.ReadShort()));
        else
            stream.WriteShort(int16_t(field));
    } else {
        if (reading)
            field = T(uint32_t(stream.ReadLong()));
        else
            stream.WriteLong(int32_t(field));
    }
}

} // namespace

BCUserRecord::BCUserRecord() { ResetWithCompanyDefaults(true); }

// SetUin has to follow the reset, which sets the UIN to 0.
BCUserRecord::BCUserRecord(uint32_t number)
{
    ResetWithCompanyDefaults(true);
    SetUin(number);
}

// The address, the login time and the other dates are not taken from the source; they keep the
// values of a new record. A field added to the class must be added here or in kTexts to be copied.
BCUserRecord::BCUserRecord(const BCUserRecord& source, bool keepIdentity)
{
    ResetWithCompanyDefaults(false);
    for (char* BCUserRecord::*text : kTexts)
        SetText(&(this->*text), source.*text);
    // The loop has already copied the password, so this line settles it: without the identity it
    // becomes null, not the default initial password.
    SetText(&password, keepIdentity ? source.password : nullptr);
    SetUin(keepIdentity ? source.uin : 0);
    business_department = source.business_department;
    business_country = source.business_country;
    business_zip = source.business_zip;
    home_country = source.home_country;
    home_zip = source.home_zip;
    authorize = source.authorize;
    age = source.age;
    birth_day = source.birth_day;
    birth_month = source.birth_month;
    birth_year = source.birth_year;
    gender = source.gender;
    canbroadcast = source.canbroadcast;
    mustchangepass = source.mustchangepass;
    disabled = source.disabled;
}

BCUserRecord::~BCUserRecord()
{
    for (char* BCUserRecord::*text : kTexts)
        delete[](this->*text);
    // uin_text is not in kTexts because SetUin derives it from the number, so it is freed
    // separately.
    delete[] uin_text;
}

// Relies on the member initialisers having set the texts to null, since SetText deletes the old
// value. Company details go in only when both the argument and the copyDetails setting allow it.
void BCUserRecord::ResetWithCompanyDefaults(bool useCompanyDefaults)
{
    SetUin(0);
    SetText(&password, g_defaultInitialPassword);
    authorize = 1;
    mustchangepass = 1;
    const BCServerSettings& s = Admin().serverSettings;
    if (useCompanyDefaults && s.copyDetails) {
        SetText(&business_address, s.address);
        SetText(&business_city, s.city);
        SetText(&business_state, s.state);
        SetText(&business_company, s.company);
        SetText(&business_web, s.web);
        business_zip = uint32_t(s.zip);
        business_country = uint16_t(s.country);
    }
}

// Keeps uin and uin_text in step; assigning uin directly would leave the old text. The 16 bytes
// hold any int, at most 11 characters and the NUL.
void BCUserRecord::SetUin(uint32_t number)
{
    uin = number;
    char text[16];
    snprintf(text, sizeof text, "%d", int(number));
    SetText(&uin_text, text);
}

void BCUserRecord::SetText(char** field, const char* text)
{
    char* copy = nullptr;
    if (text) {
        const size_t n = strlen(text) + 1;
        copy = new char[n];
        memcpy(copy, text, n);
    }
    // Freed only after the copy exists, so text may point into the field's old value.
    delete[] * field;
    *field = copy;
}

// The pointer belongs to the record and lasts until that field is replaced. An empty nickname with
// the first name "Ann" gives "Ann".
const char* BCUserRecord::DisplayName() const
{
    for (const char* name : {nickname, firstname, lastname, email})
        if (name && name[0])
            return name;
    return uin_text;
}

const char* BCUserRecord::GenderName(uint8_t code) { return code < 3 ? kGenderNames[code] : ""; }

// The order of these calls is the file layout, so moving, adding or dropping one makes existing
// entries unreadable. The UIN, password, notes and account flags are not part of the entry;
// reading leaves them unchanged.
void BCUserRecord::Serialize(ZCStream& stream, uint32_t mode)
{
    const bool r = mode == ZC_MODE_READ;
    BCSerializable::Serialize(stream, mode);
    SerializeText(stream, r, nickname);
    SerializeText(stream, r, firstname);
    SerializeText(stream, r, lastname);
    SerializeText(stream, r, email);
    SerializeNumber(stream, r, authorize);
    SerializeText(stream, r, home_address);
    SerializeText(stream, r, home_city);
    SerializeText(stream, r, home_state);
    SerializeNumber(stream, r, home_country);
    SerializeText(stream, r, home_phone);
    SerializeText(stream, r, home_fax);
    SerializeText(stream, r, home_cell);
    SerializeNumber(stream, r, home_zip);
    SerializeNumber(stream, r, gender);
    SerializeNumber(stream, r, age);
    SerializeNumber(stream, r, birth_day);
    SerializeNumber(stream, r, birth_month);
    SerializeNumber(stream, r, birth_year);
    SerializeText(stream, r, home_web);
    SerializeText(stream, r, business_address);
    SerializeText(stream, r, business_city);
    SerializeText(stream, r, business_state);
    SerializeNumber(stream, r, business_country);
    SerializeText(stream, r, business_company);
    SerializeText(stream, r, business_title);
    SerializeNumber(stream, r, business_department);
    SerializeText(stream, r, business_phone);
    SerializeText(stream, r, business_fax);
    SerializeText(stream, r, business_pager);
    SerializeNumber(stream, r, business_zip);
    SerializeText(stream, r, business_web);
    SerializeText(stream, r, reason);
    request_date.Serialize(stream, mode);
    // These two times are not in the entry and are set to 0 in either mode, writing included.
    lastlogin.SetTime(0);
    notes_update.SetTime(0);
}
