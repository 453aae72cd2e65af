// The client's record of one user: a contact on the list, a sender met once,
// a search result, an address-book entry or an ignored user, with the lists
// of new and stored events it holds.
#pragma once
#include "BCPtrArray.h"
#include "BCUserDetails.h"
#include "BCWindowList.h"
#include "ListItems.h"
#include <cstdint>

class BCEvent;
class BCNetSettings;

constexpr int32_t LIST_STATE_TEMPORARY = 1;
constexpr int32_t LIST_STATE_AWAITING = 3;
constexpr int32_t LIST_STATE_FUTURE = 4;
constexpr int32_t LIST_STATE_NOT_LISTED = 5;
constexpr int32_t LIST_STATE_OWNER = 6;
constexpr int32_t LIST_STATE_REPLY = 8;
constexpr int32_t LIST_STATE_IGNORED = 10;

constexpr uint32_t STATUS_AWAY = 0x001;
constexpr uint32_t STATUS_DND = 0x010;
constexpr uint32_t STATUS_INVISIBLE = 0x100;

constexpr uint8_t AUTH_AUTHORIZE = 0;
constexpr uint8_t AUTH_ALWAYS = 1;
constexpr uint8_t AUTH_NONE = 2;
constexpr uint8_t AUTH_FIXED = 3; // never overwritten by SetAuthorizationMode

// The contact's "CONFIG" menu toggles, each 1 = on.
struct BCContactOptions {
    int32_t onlineAlert = 0;
    int32_t fileServerAccess = 0;
    int32_t autoAcceptChat = 0;
    int32_t awayToUser = 0;
    int32_t autoAddUrl = 0;
    int32_t autoReceiveFile = 0;
    int32_t messagePopup = 0;
    int32_t acceptInAway = 0;
    int32_t acceptInDnd = 0;
    int32_t lastAlertTime = 0;   // not stored
    int32_t showAwayMessage = 1; // not stored
};

class BCContact : public BCListItem {
public:
    BCContact();
    explicit BCContact(int32_t state);
    BCContact(int32_t state, uint32_t uin);
    BCContact(int32_t state, uint32_t uin, const char* nick, const char* firstName, const char* lastName,
              const char* email, uint8_t authorization);
    BCContact(const BCContact& other);
    BCContact& operator=(const BCContact&) = delete;
    ~BCContact() override;

    void Serialize(ZCStream& stream, uint32_t mode) override;
    // The list entry's name; the owner's entry keeps "System".
    const char* GetName() const override { return m_displayName; }
    virtual const char* GetDisplayName() const { return m_displayName; }
    void SetName(const char* alias) override { SetAlias(alias); }
    void SetAlias(const char* alias);
    int32_t GetId() const override { return int32_t(m_uin); }
    uint32_t GetUin() const { return m_uin; }
    void SetState(int32_t state) override;
    virtual void UpdateDisplayName();
    virtual bool HasStoredEvents();
    // Sent events when sent is true, every other one when false.
    virtual void RemoveStoredEventsByDirection(bool sent);
    virtual void Clear(int closeWindows);

    void SetNick(const char* text);
    void SetFirstName(const char* text);
    void SetLastName(const char* text);
    void SetEmail(const char* text);
    void SetHomeCity(const char* text);
    void SetHomeState(const char* text);
    void SetHomePhone(const char* text);
    void SetHomePage(const char* text);
    void SetBoardText(const char* text);
    void SetAboutText(const char* text);
    void SetAwayText(const char* text);
    void SetUin(uint32_t uin);
    void SetAuthorizationMode(uint8_t mode);

    const char* GetGenderText();
    static const char* GetGenderName(int index);
    const char* GetAuthorizationText();

    // The user-fields head: four texts and the authorization digit, each
    // text followed by 0xFE; cut to the buffer.
    char* FormatUserFields(char* buffer, int size) const;
    void SetFromAuthText(const char* text);

    void SetStatusFlags(uint32_t flags);
    void ClearStatusFlags(uint32_t mask);
    bool ShouldAlertOnline(bool query);

    void AddNewEvent(BCEvent* event);
    BCEvent* TakeNewEvent(bool toHistory, bool markAnswered);
    BCEvent* FirstNewEvent() const;
    bool HasNewEvents() const { return m_newEvents && m_newEvents->GetCount() > 0; }
    bool IsUrgentFirst() const;

    void LoadStoredEvents();
    void FreeStoredEvents();
    void AddStoredEvent(BCEvent* event);
    BCEvent* TakeStoredEvent(int index);
    void DeleteStoredEvents(BCPtrArray& list);
    int CountStoredRecords();
    void SaveStoredEvents();

    void CollectSendLaterEvents(BCPtrArray& list, int32_t direction);
    void AddSendLaterEvent(BCEvent* event);
    int CountPending(int fromList);

    void FillNetAddress(BCNetSettings& settings) const;

    BCContactOptions m_options;
    BCUserDetails m_details;
    int32_t m_unseenHistory = 0;
    int32_t m_headShown = 0;
    uint8_t m_reported = 0;
    char* m_awayText = nullptr;
    int32_t m_extraValue = 0;
    uint32_t m_statusFlags = 0;
    int8_t m_timeZone = -100;
    char* m_nick = nullptr;
    char* m_firstName = nullptr;
    char* m_lastName = nullptr;
    char* m_email = nullptr;
    char* m_uinText = nullptr;
    char* m_alias = nullptr;
    char* m_homePhone = nullptr;
    char* m_aboutText = nullptr;
    char* m_homeCity = nullptr;
    char* m_homeState = nullptr;
    char* m_boardText = nullptr;
    char* m_homePage = nullptr;
    int32_t m_homeCountry = 0;
    int32_t m_age = 0;
    uint8_t m_gender = 0;
    uint8_t m_authorization = AUTH_AUTHORIZE;
    int32_t m_windowMark = 0;
    uint32_t m_uin = 0;
    uint32_t m_port = 0;
    uint32_t m_ip = 0;
    uint32_t m_realIp = 0;
    uint16_t m_protocolVersion = 0;
    uint16_t m_secondVersion = 0;
    int32_t m_connectionType = 0;
    BCWindowList m_windows;
    const char* m_displayName = nullptr; // one of the record's own texts
    BCPtrArray* m_newEvents = nullptr;
    BCPtrArray* m_storedEvents = nullptr;
    int32_t m_firstNewKind = 0;
    int32_t m_previousFirstKind = 0;
    int32_t m_referenceCount = 1;

protected:
    // The display-name choice without the owner's own rule.
    const char* FirstNonEmptyName(bool withAlias) const;
    void FreeEventList(BCPtrArray*& list);
    // The history index no longer points at this record's events.
    void ForgetStoredObjects();
};

// The index of the separator after the authorization digit of a text that
// begins with user fields, or the text's length when it has fewer fields.
int ParseUserFieldsLength(const char* text);
// The message proper after the user fields ("" when there is none).
const char* SkipUserFields(const char* text);
