// The contact and owner records: their stored bytes in every version the
// client reads, names, the user-fields head, status and the new-event list.
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "RecordHex.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The detail block of a user with no details and no times.
const char* const kEmptyDetails = "000000000000000000000000000000000000" // nine texts
                                  "00000000"
                                  "000000000000"
                                  "00000000"
                                  "0000"
                                  "00000000"
                                  "00"
                                  "00"
                                  "0000"
                                  "7a0000000000"
                                  "7a0000000000";

// Builds the record as hex text, two digits a byte, numbers low byte first: UIN 1001 is 0x3e9 and
// stands as e9030000. A text is a two-byte length that counts its closing NUL, then the
// characters, so the alias "Al" is 0300416c00 and a null text is 0000. The two flags leave out
// what old versions do not hold: 6b lacks the last four options and the about text, 6c just the
// about text.
std::string ContactBytes(const char* version, bool fourOptions, bool about)
{
    // Digits 0 to 3 hold the version, 4 to 11 the kind and 12 to 19 the list state. Tests below
    // replace and compare by these positions, so a change to this head must be carried over to
    // them. The option values alternate between 1 and 0, so two neighbours stored in the wrong
    // order change the bytes.
    std::string s = std::string(version) + "52455355" + "03000000" // kind 'USER', awaiting authorization
                    + "01000000" + "00000000" + "01000000" + "00000000" + "01000000";
    if (fourOptions)
        s += std::string("01000000") + "00000000" + "01000000" + "00000000";
    // The time zone is one signed byte, so -2 is fe. m_ip 0x0100000a written low byte first gives
    // 0a 00 00 01. After it come gender 2, country 49 (0x31), age 30 (0x1e), the home city "C"
    // and, behind three empty fields, the phone "5".
    s += std::string("0300416c00") // alias "Al"
         + "03006e6b00"            // nick "nk"
         + "0000"                  // first name
         + "02004c00"              // last name "L"
         + "0000"                  // e-mail
         + "e9030000"              // UIN 1001
         + "01" + "fe"             // authorization, time zone -2
         + "0a000001"              // IP 10.0.0.1
         + "02" + "31000000" + "1e000000" + "02004300" + "0000" + "0000" + "0000" + "02003500";
    // The about text stands before the detail block. A reader that expected it in a 6b or 6c
    // record would take its length from the detail bytes and shift what follows.
    if (about)
        s += "0300616200";
    return s + kEmptyDetails;
}

} // namespace

// What the test sets has its value in ContactBytes, and what it leaves alone must come out as the
// zero bytes there. A newly stored field therefore needs a change in ContactBytes too.
TEST(ContactRecord, WritesEveryFieldInStoredOrder)
{
    BCContact contact(LIST_STATE_AWAITING, 1001);
    contact.SetAlias("Al");
    contact.SetNick("nk");
    contact.SetLastName("L");
    contact.m_authorization = AUTH_ALWAYS;
    contact.m_timeZone = -2;
    contact.m_ip = 0x0100000a;
    contact.m_gender = 2;
    contact.m_homeCountry = 49;
    contact.m_age = 30;
    contact.SetHomeCity("C");
    contact.SetHomePhone("5");
    contact.SetAboutText("ab");
    contact.m_options.onlineAlert = 1;
    contact.m_options.autoAcceptChat = 1;
    contact.m_options.autoReceiveFile = 1;
    contact.m_options.fileServerAccess = 1;
    contact.m_options.acceptInAway = 1;
    EXPECT_EQ(Written(contact), ContactBytes("7a00", true, true));
}

TEST(ContactRecord, ReadsEveryStoredVersion)
{
    // The flags say which parts the bytes of a version hold; a part that is absent must read as 0
    // or null. For 6b that makes fileServerAccess 0, while 6c, 6d and 7a give 1.
    struct Case {
        const char* version;
        bool fourOptions, about;
    } cases[] = {{"6b00", false, false}, {"6c00", true, false}, {"6d00", true, true}, {"7a00", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        BCContact contact;
        ReadHex(contact, ContactBytes(c.version, c.fourOptions, c.about));
        EXPECT_EQ(contact.GetKind(), LIST_KIND_USER);
        EXPECT_EQ(contact.GetUin(), 1001u);
        // The record stores the UIN as a number alone, so reading has to build this text from it.
        EXPECT_STREQ(contact.m_uinText, "1001");
        EXPECT_STREQ(contact.GetDisplayName(), "Al");
        EXPECT_STREQ(contact.m_nick, "nk");
        EXPECT_EQ(contact.m_firstName, nullptr);
        EXPECT_EQ(contact.m_timeZone, -2);
        EXPECT_EQ(contact.m_options.onlineAlert, 1);
        EXPECT_EQ(contact.m_options.autoReceiveFile, 1);
        EXPECT_EQ(contact.m_options.fileServerAccess, c.fourOptions ? 1 : 0);
        EXPECT_EQ(contact.m_options.acceptInAway, c.fourOptions ? 1 : 0);
        if (c.about)
            EXPECT_STREQ(contact.m_aboutText, "ab");
        else
            EXPECT_EQ(contact.m_aboutText, nullptr);
        // The phone lies behind the four later options, so it reads right just when their presence
        // was judged correctly from the version.
        EXPECT_STREQ(contact.m_homePhone, "5");
        // Written again, every old record takes the current form.
        if (c.fourOptions && c.about) {
            // Of the four forms, 6d and 7a hold everything, and both must be written back under
            // version 7a. A record read from 6b or 6c has zeros or a null about text there, which
            // these expected bytes do not describe.
            EXPECT_EQ(Written(contact), ContactBytes("7a00", true, true));
        }
    }
}

TEST(ContactRecord, AStoredKindOtherThanUserIsReadAsUser)
{
    std::string bytes = ContactBytes("7a00", true, true);
    // Position 4 is just behind the version, and eight digits cover the four bytes of the kind.
    // The length stays the same, so the rest of the record still lines up.
    bytes.replace(4, 8, "52504553");
    BCContact contact;
    ReadHex(contact, bytes);
    EXPECT_EQ(contact.GetKind(), LIST_KIND_USER);
}

TEST(ContactRecord, ACutRecordThrowsAndLeavesNoLeak)
{
    std::string bytes = ContactBytes("7a00", true, true);
    BCContact contact;
    // Twenty digits are ten bytes. The record ends in two blocks of six bytes, so the cut leaves
    // two bytes of the first one and falls behind the names and numbers. The contact may already
    // hold texts when the read throws, and its destructor still runs at the end of the test.
    EXPECT_THROW(ReadHex(contact, bytes.substr(0, bytes.size() - 20)), ZCException);
}

// The steps show the order: the alias goes before the last name, the last name before the e-mail,
// and the UIN's digits serve when no name is set. UIN 0 counts as none, so a caller must be ready
// for a null name.
TEST(ContactRecord, DisplayNameFollowsTheFirstNonEmptyName)
{
    BCContact contact(2, 0);
    EXPECT_EQ(contact.GetDisplayName(), nullptr) << "no UIN, no names";
    contact.SetEmail("e@x");
    EXPECT_STREQ(contact.GetDisplayName(), "e@x");
    contact.SetLastName("Last");
    EXPECT_STREQ(contact.GetDisplayName(), "Last");
    contact.SetNick("");
    EXPECT_EQ(contact.m_nick, nullptr) << "an empty text stores null";
    contact.SetAlias("Alias");
    EXPECT_STREQ(contact.GetDisplayName(), "Alias");
    contact.SetAlias(nullptr);
    contact.SetLastName(nullptr);
    contact.SetEmail(nullptr);
    contact.SetUin(77);
    EXPECT_STREQ(contact.GetDisplayName(), "77");
}

TEST(ContactRecord, CopiesAreDeepAndStartTheirRunTimeStateAsNew)
{
    BCContact contact(2, 42, "nick", "first", nullptr, nullptr, 1);
    // The run-time values are set to something other than what a new contact has, so a plain
    // member copy would show. The address 5 and the online alert option are carried over; the
    // mark, the reported flag and the last alert time return to 0, and showAwayMessage returns to
    // 1.
    contact.m_windowMark = 9;
    contact.m_options.onlineAlert = 1;
    contact.m_options.lastAlertTime = 1234;
    contact.m_options.showAwayMessage = 0;
    contact.m_reported = 1;
    contact.m_ip = 5;
    BCContact copy(contact);
    // Compares the pointers, not the texts: the copy must have its own allocation, or changing one
    // contact's nick would reach into the other.
    EXPECT_NE(copy.m_nick, contact.m_nick);
    EXPECT_STREQ(copy.GetDisplayName(), "nick");
    EXPECT_EQ(copy.m_windowMark, 0);
    EXPECT_EQ(copy.m_reported, 0);
    EXPECT_EQ(copy.m_ip, 5u);
    EXPECT_EQ(copy.m_options.onlineAlert, 1);
    EXPECT_EQ(copy.m_options.lastAlertTime, 0);
    EXPECT_EQ(copy.m_options.showAwayMessage, 1);
}

TEST(ContactRecord, GenderAndAuthorizationTexts)
{
    BCContact contact;
    const char* const auth[] = {"Authorize", "Always", "N\\A", "Always", "Authorize"};
    // The last pass stores 9, outside the modes 0 to 3. The getter answers with the text of mode 0
    // and also writes 0 into the field, so asking for the text can change the record. The gender
    // getter treats 7 in the same way.
    for (int mode = 0; mode <= 4; ++mode) {
        contact.m_authorization = uint8_t(mode == 4 ? 9 : mode);
        EXPECT_STREQ(contact.GetAuthorizationText(), auth[mode]);
    }
    EXPECT_EQ(contact.m_authorization, 0) << "out of range is reset";
    contact.m_gender = 7;
    EXPECT_STREQ(contact.GetGenderText(), "Not Specified");
    EXPECT_EQ(contact.m_gender, 0);
    EXPECT_STREQ(BCContact::GetGenderName(1), "Female");
    EXPECT_STREQ(BCContact::GetGenderName(2), "Male");
    EXPECT_STREQ(BCContact::GetGenderName(-1), "Not Specified");
    contact.m_authorization = AUTH_FIXED;
    // AUTH_FIXED holds against the setter. It is entered here by assigning the field directly, and
    // SetAuthorizationMode then leaves it as it is.
    contact.SetAuthorizationMode(AUTH_ALWAYS);
    EXPECT_EQ(contact.m_authorization, AUTH_FIXED);
}

TEST(UserFields, FormatAndParseTheHead)
{
    BCContact contact(2, 5, "nick", nullptr, "last", "a@b", 1);
    char buffer[64];
    contact.FormatUserFields(buffer, sizeof buffer);
    // The literal is broken behind a separator where the next character is a hex digit, such as
    // the a of "a@b" or the 1. A hex escape takes in all hex digits that follow it, so joined they
    // would form another character.
    EXPECT_EQ(std::string(buffer), "nick\xfe\xfelast\xfe"
                                   "a@b\xfe"
                                   "1");
    char small[8];
    // Eight bytes hold seven characters and the NUL: four of the nick, two separators around the
    // null first name, and the first letter of the last name.
    contact.FormatUserFields(small, sizeof small);
    EXPECT_STREQ(small, "nick\xfe\xfel");
    std::string text = std::string(buffer) + "\xfemessage";
    // The head is 4 for the nick, 2 separators, 4 for the last name, 1 separator, 3 for the
    // e-mail, 1 separator and the mode digit: 16. The separator before the message is not counted,
    // but SkipUserFields steps over it.
    EXPECT_EQ(ParseUserFieldsLength(text.c_str()), int(strlen(buffer)));
    EXPECT_STREQ(SkipUserFields(text.c_str()), "message");
    // With two fields there is no message: the result is an empty string, not null, and the length
    // below covers the whole text, 3.
    EXPECT_STREQ(SkipUserFields("a\xfe"
                                "b"),
                 "");
    EXPECT_EQ(ParseUserFieldsLength("a\xfe"
                                    "b"),
              3);
}

TEST(UserFields, SetFromAuthText)
{
    // The fields are nick, first name, last name, e-mail and mode. Text that ends early leaves the
    // rest null and the mode at 2, and the digit 7 also gives 2. In the last row the nick, first
    // name and e-mail exceed what is kept and are cut one by one, so the short last name between
    // them still lands in its place.
    struct Case {
        std::string text;
        const char *nick, *first, *last, *email;
        int mode;
    } cases[] = {
        {"n\xfe"
         "f\xfel\xfe"
         "e\xfe"
         "1\xfemsg",
         "n", "f", "l", "e", 1},
        {"n\xfe"
         "f",
         "n", "f", nullptr, nullptr, 2},
        {"", nullptr, nullptr, nullptr, nullptr, 2},
        {"\xfe\xfe\xfe\xfe"
         "7",
         nullptr, nullptr, nullptr, nullptr, 2},
        {std::string(30, 'N') + "\xfe" + std::string(70, 'E') + "\xfel\xfe" + std::string(70, 'M') + "\xfe" + "3",
         "NNNNNNNNNNNNNNNNNNN", "EEEEEEEEEEEEEEEEEEE", "l",
         "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BCContact contact(2, 9);
        // The old nick shows that an empty or absent field clears what was there instead of
        // leaving it.
        contact.SetNick("old");
        contact.SetFromAuthText(c.text.c_str());
        auto same = [](const char* got, const char* want) {
            if (want)
                EXPECT_STREQ(got, want);
            else
                EXPECT_EQ(got, nullptr);
        };
        same(contact.m_nick, c.nick);
        same(contact.m_firstName, c.first);
        same(contact.m_lastName, c.last);
        same(contact.m_email, c.email);
        EXPECT_EQ(contact.m_authorization, c.mode);
    }
}

TEST(ContactStatus, StateAndStatusFlagsClearWhatTheyMust)
{
    BCContact contact(0, 3);
    contact.m_unseenHistory = contact.m_headShown = 1;
    contact.m_reported = 1;
    contact.SetStatusFlags(STATUS_DND | STATUS_AWAY);
    contact.SetAwayText("busy");
    // Set to 0 so that the return to 1 shows when a flag is cleared. The away text has a rule of
    // its own: it survives the loss of away while do-not-disturb remains, and goes when that is
    // cleared too.
    contact.m_options.showAwayMessage = 0;
    contact.ClearStatusFlags(STATUS_AWAY);
    EXPECT_EQ(contact.m_statusFlags, STATUS_DND);
    EXPECT_EQ(contact.m_options.showAwayMessage, 1);
    EXPECT_STREQ(contact.m_awayText, "busy") << "kept while do-not-disturb stays";
    contact.ClearStatusFlags(STATUS_DND);
    EXPECT_EQ(contact.m_awayText, nullptr);
    contact.SetStatusFlags(STATUS_AWAY);
    // The away flag was set again just before, so the zero below comes from the state change
    // itself and not from the earlier clears.
    contact.SetState(LIST_STATE_NOT_LISTED);
    EXPECT_EQ(contact.m_statusFlags, 0u);
    EXPECT_EQ(contact.m_unseenHistory, 0);
    EXPECT_EQ(contact.m_headShown, 0);
    EXPECT_EQ(contact.m_reported, 0);
}

TEST(ContactStatus, OnlineAlertWaitsFortySecondsBetweenAlerts)
{
    // Frozen time makes the pauses exact. The clock is shared by the process, so it must be
    // released at the end; the checks here are EXPECT ones, which go on after a failure, so
    // Release is still reached.
    BCClock::Freeze(1000000, 5000);
    BCContact contact(0, 3);
    EXPECT_FALSE(contact.ShouldAlertOnline(false)) << "option off";
    contact.m_options.onlineAlert = 1;
    // The call with true alerts without starting the pause, since the call with false at the same
    // instant alerts too. That second call starts it, and exactly 40000 ms later the answer is
    // still no.
    EXPECT_TRUE(contact.ShouldAlertOnline(true));
    EXPECT_TRUE(contact.ShouldAlertOnline(false));
    BCClock::Advance(40000);
    EXPECT_FALSE(contact.ShouldAlertOnline(false));
    // Every call restarts the pause, also one that did not alert.
    BCClock::Advance(1000);
    EXPECT_FALSE(contact.ShouldAlertOnline(false));
    // Counted from the alert at 0 s, the call at 41 s would have passed, but the refused one at 40
    // s had restarted the pause. From 41 s to 82 s is 41 s, so this one alerts.
    BCClock::Advance(41000);
    EXPECT_TRUE(contact.ShouldAlertOnline(false));
    BCClock::Release();
}

TEST(NewEvents, UrgentFirstThenByTimeAndTheShownHeadStays)
{
    BCContact contact(0, 3);
    auto make = [](int16_t kind, int32_t time, bool urgent) {
        auto* e = new BCEvent(kind, 3, "x");
        e->m_time.SetTime(time);
        e->m_flags = urgent ? EVENT_FLAG_URGENT : EVENT_FLAG_ORDINARY;
        return e;
    };
    contact.AddNewEvent(make(EVENT_MESSAGE, 20, false));
    contact.AddNewEvent(make(EVENT_URL, 10, false));
    EXPECT_EQ(contact.FirstNewEvent()->m_kind, EVENT_URL);
    // Time 30 is later than both others, yet this event goes first: urgency is compared before
    // time.
    contact.AddNewEvent(make(EVENT_SYSTEM, 30, true));
    EXPECT_EQ(contact.m_firstNewKind, EVENT_SYSTEM);
    EXPECT_TRUE(contact.IsUrgentFirst());
    contact.m_headShown = 1;
    // Time 40 places this one behind the urgent event of 30 and ahead of the ordinary ones of 10
    // and 20, at index 1. With m_headShown set, the first event has to keep its place.
    contact.AddNewEvent(make(EVENT_AUTOADD, 40, true));
    ASSERT_EQ(contact.m_newEvents->GetCount(), 4);
    EXPECT_EQ(contact.FirstNewEvent()->m_kind, EVENT_SYSTEM);
    EXPECT_EQ(static_cast<BCEvent*>(contact.m_newEvents->GetAt(1))->m_kind, EVENT_AUTOADD);
    int16_t order[] = {EVENT_SYSTEM, EVENT_AUTOADD, EVENT_URL, EVENT_MESSAGE};
    for (int16_t kind : order) {
        BCEvent* e = contact.TakeNewEvent(false, false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_kind, kind);
        EXPECT_EQ(contact.m_previousFirstKind, kind);
        // TakeNewEvent takes the event off the list and hands it over, so the caller deletes it.
        delete e;
    }
    EXPECT_EQ(contact.m_firstNewKind, 0);
    EXPECT_EQ(contact.TakeNewEvent(false, false), nullptr);
}

TEST(NewEvents, TakenToHistoryAnUnansweredRequestIsMarkedAndKept)
{
    BCContact contact(LIST_STATE_TEMPORARY, 3);
    contact.AddNewEvent(new BCEvent(EVENT_AUTH_REQUEST, 3, "r"));
    contact.AddNewEvent(new BCEvent(EVENT_MESSAGE, 3, "m"));
    BCEvent* first = contact.TakeNewEvent(true, true);
    BCEvent* second = contact.TakeNewEvent(true, true);
    EXPECT_EQ(first->m_outcome, 1);
    ASSERT_NE(contact.m_storedEvents, nullptr);
    EXPECT_EQ(contact.m_storedEvents->GetCount(), 1) << "messages are not added";
    EXPECT_EQ(contact.m_storedEvents->GetAt(0), first);
    // Only the second event is deleted here, because the first is still held by m_storedEvents.
    delete second;
}

TEST(OwnerRecord, StoresPasswordFlagsAndPreferencesAndIsNamedSystem)
{
    BCOwner owner(1001);
    EXPECT_STREQ(owner.GetName(), "System");
    EXPECT_STREQ(owner.GetDisplayName(), "1001");
    owner.SetNick("Me");
    EXPECT_STREQ(owner.GetName(), "System");
    EXPECT_STREQ(owner.GetDisplayName(), "Me");
    owner.SetPassword("pw");
    owner.m_savePassword = 1;
    owner.m_registrationState = 3;
    ZCMemoryStream s;
    owner.Serialize(s, ZC_MODE_WRIT);
    std::string hex = Hex(s);
    // The contact part, then the password, the flag and the state.
    ZCMemoryStream contactOnly;
    // The qualified call writes just the contact part, which gives the expected beginning of the
    // owner's record without spelling it out again.
    owner.BCContact::Serialize(contactOnly, ZC_MODE_WRIT);
    // "pw" has length 3 with its NUL; the flag and the state are four-byte numbers. The comparison
    // stops there because the preferences follow.
    std::string head = Hex(contactOnly) + "0300707700" + "01000000" + "03000000";
    EXPECT_EQ(hex.substr(0, head.size()), head);
    EXPECT_EQ(hex.substr(12, 8), "06000000") << "list state 6";

    BCOwner read;
    ReadHex(read, hex);
    EXPECT_STREQ(read.m_password, "pw");
    // Reading also fills the current password from the stored one and leaves the prompt flag at 1.
    // Neither may disturb the bytes: the record written again below must equal the one read.
    EXPECT_STREQ(read.m_currentPassword, "pw");
    EXPECT_EQ(read.m_savePassword, 1);
    EXPECT_EQ(read.m_savePasswordPrompt, 1);
    EXPECT_EQ(read.m_registrationState, 3);
    EXPECT_EQ(read.GetUin(), 1001u);
    EXPECT_EQ(Written(read), hex);
}
