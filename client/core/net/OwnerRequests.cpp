// The request builders that read the owner's or a user's record: the
// statistics, the business and home details, a directory search and the
// registration of a new owner.
#include "BCOwner.h"
#include "BCSessionProxy.h"
#include "RecordBase.h"
#include "UserFields.h"

namespace {

// Builds each request as a new packet, writes its body field by field and hands it to Post, or to
// PostBeforeLogin for a registration, whose result goes back to the caller. The body carries no
// field names, so the order of the writes is the format. WriteBusiness and WriteHome are shared by
// the updates and the registration, and a change in either alters both kinds of request. Text
// turns a null string into an empty one, so a missing detail still fills its place.
const char* Text(const char* text) { return text ? text : ""; }

void WriteBusiness(BCProtocolPacket& p, const BCContact& c, bool withPage)
{
    const BCUserDetails& d = c.m_details;
    p.WriteString(Text(d.m_businessStreet));
    p.WriteString(Text(d.m_businessCity));
    p.WriteString(Text(d.m_businessState));
    p.WriteShort(d.m_businessCountry);
    p.WriteString(Text(d.m_company));
    p.WriteString(Text(d.m_jobTitle));
    p.WriteLong(d.m_departmentCode);
    p.WriteString(Text(d.m_businessPhone));
    p.WriteString(Text(d.m_businessFax));
    p.WriteString(Text(d.m_pager));
    p.WriteLong(d.m_businessZip);
    if (withPage)
        p.WriteString(Text(d.m_businessWebPage));
}

// Part of the home data lies in the contact itself and part in its details record, so a new field
// has to be taken from the right one. Only the registration asks for the page, which comes last.
void WriteHome(BCProtocolPacket& p, const BCContact& c, bool withPage)
{
    const BCUserDetails& d = c.m_details;
    p.WriteString(Text(d.m_homeStreet));
    p.WriteString(Text(c.m_homeCity));
    p.WriteString(Text(c.m_homeState));
    p.WriteShort(int16_t(c.m_homeCountry));
    p.WriteString(Text(c.m_homePhone));
    p.WriteString(Text(d.m_homeFax));
    p.WriteString(Text(d.m_cellular));
    p.WriteLong(d.m_homeZip);
    p.WriteByte(c.m_gender);
    p.WriteShort(int16_t(c.m_age));
    p.WriteByte(d.m_birthDay);
    p.WriteByte(d.m_birthMonth);
    p.WriteShort(d.m_birthYear);
    if (withPage)
        p.WriteString(Text(c.m_homePage));
}

} // namespace

uint16_t BCSessionProxy::SendStatistics(const BCOwner& owner)
{
    auto* p = new BCProtocolPacket(1330, 0);
    p->WriteShort(68);
    owner.m_preferences.FormatStatistics(*p);
    return Post(p);
}

uint16_t BCSessionProxy::SendUpdateWorkInfo(const BCContact& details)
{
    auto* p = new BCProtocolPacket(1400, 0);
    WriteBusiness(*p, details, false);
    return Post(p);
}

uint16_t BCSessionProxy::SendUpdateHomeInfo(const BCContact& details)
{
    auto* p = new BCProtocolPacket(1410, 0);
    WriteHome(*p, details, false);
    return Post(p);
}

uint16_t BCSessionProxy::SendSearch(const std::vector<const BCSearchCriterion*>& criteria)
{
    auto* p = new BCProtocolPacket(1480, 0);
    // Criteria are written one after another in the caller's order, with no count before them; an
    // empty list posts an empty body.
    for (const BCSearchCriterion* c : criteria)
        WriteSearchCriterion(*c, *p);
    return Post(p);
}

uint16_t BCSessionProxy::SendRegistration(const BCOwner& owner, const char* reason)
{
    auto* p = new BCProtocolPacket(1510, 0);
    p->WriteShort(int16_t(CLIENT_RECORD_VERSION));
    for (const char* text : {owner.m_nick, owner.m_firstName, owner.m_lastName, owner.m_email})
        p->WriteString(Text(text));
    p->WriteByte(owner.m_authorization);
    // Home goes before business here, each with its page at the end.
    WriteHome(*p, owner, true);
    WriteBusiness(*p, owner, true);
    p->WriteString(Text(reason));
    return PostBeforeLogin(107, p, -1);
}
