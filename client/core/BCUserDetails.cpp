// Copying and serialising the detail block.
#include "BCUserDetails.h"
#include "TextHelpers.h"

namespace {
// Splits Texts() for Serialize: entries 0 to 8 go before the business zip, 9 to 11 after it.
// Adding or moving a business text means changing this number too.
constexpr size_t BUSINESS_TEXTS = 9;
}

std::array<char**, 12> BCUserDetails::Texts()
{
    // Serialize walks this order, so it is part of the stored layout; reordering the entries would
    // load existing records into the wrong fields.
    return {&m_businessStreet, &m_businessCity, &m_company,         &m_businessFax, &m_pager,    &m_businessPhone,
            &m_businessState,  &m_jobTitle,     &m_businessWebPage, &m_homeStreet,  &m_cellular, &m_homeFax};
}

// Overwrites the text pointers without releasing what they held, so call it only on a new object
// or after FreeStrings, as the copy constructor and operator= do.
void BCUserDetails::CopyFrom(const BCUserDetails& other)
{
    auto mine = Texts();
    // Texts() is not const, hence the cast; the other object is only read through it.
    auto theirs = const_cast<BCUserDetails&>(other).Texts();
    for (size_t i = 0; i < mine.size(); ++i)
        *mine[i] = DupString(*theirs[i]);
    m_departmentCode = other.m_departmentCode;
    m_businessCountry = other.m_businessCountry;
    m_businessZip = other.m_businessZip;
    m_lastLogin.SetTime(other.m_lastLogin.GetTime());
    m_boardUpdated.SetTime(other.m_boardUpdated.GetTime());
    m_homeZip = other.m_homeZip;
    m_birthDay = other.m_birthDay;
    m_birthMonth = other.m_birthMonth;
    m_birthYear = other.m_birthYear;
}

BCUserDetails::BCUserDetails(const BCUserDetails& other) { CopyFrom(other); }

BCUserDetails& BCUserDetails::operator=(const BCUserDetails& other)
{
    // Without this test, assigning an object to itself would release its texts before they could
    // be copied.
    if (this != &other) {
        FreeStrings();
        CopyFrom(other);
    }
    return *this;
}

void BCUserDetails::FreeStrings()
{
    for (char** text : Texts())
        ReplaceString(text, nullptr);
}

void BCUserDetails::Clear()
{
    FreeStrings();
    m_departmentCode = 0;
    m_businessCountry = 0;
    m_businessZip = 0;
    m_lastLogin.SetTime(0);
    m_boardUpdated.SetTime(0);
    m_homeZip = 0;
    m_birthDay = m_birthMonth = 0;
    m_birthYear = 0;
}

void BCUserDetails::Serialize(ZCStream& stream, uint32_t mode, uint16_t)
{
    auto texts = Texts();
    // One field sequence serves both directions, so reading and writing cannot drift apart; a mode
    // other than ZC_MODE_WRIT reads.
    bool writing = mode == ZC_MODE_WRIT;
    auto text = [&](size_t i) {
        if (writing)
            stream.WriteString(*texts[i]);
        else
            ReplaceString(texts[i], stream.ReadNewString());
    };
    auto int32 = [&](int32_t& v) {
        if (writing)
            stream.WriteInt(v);
        else
            v = stream.ReadInt();
    };
    auto int16 = [&](int16_t& v) {
        if (writing)
            stream.WriteShort(v);
        else
            v = stream.ReadShort();
    };
    auto byte = [&](uint8_t& v) {
        if (writing)
            stream.WriteByte(v);
        else
            v = stream.ReadByte();
    };
    for (size_t i = 0; i < BUSINESS_TEXTS; ++i)
        text(i);
    int32(m_businessZip);
    for (size_t i = BUSINESS_TEXTS; i < texts.size(); ++i)
        text(i);
    int32(m_homeZip);
    int16(m_businessCountry);
    int32(m_departmentCode);
    byte(m_birthDay);
    byte(m_birthMonth);
    int16(m_birthYear);
    m_lastLogin.Serialize(stream, mode);
    m_boardUpdated.Serialize(stream, mode);
}

// The packet has its own order, with the state third and the zip before the country, so Serialize
// cannot stand in for it. Fields not read here, such as the home address and birth date, keep
// their values.
void BCUserDetails::ReadFromPacket(ZCStream& stream)
{
    ReplaceString(&m_businessStreet, stream.ReadNewString());
    ReplaceString(&m_businessCity, stream.ReadNewString());
    ReplaceString(&m_businessState, stream.ReadNewString());
    ReplaceString(&m_company, stream.ReadNewString());
    m_businessZip = stream.ReadInt();
    m_businessCountry = stream.ReadShort();
    ReplaceString(&m_businessWebPage, stream.ReadNewString());
}
