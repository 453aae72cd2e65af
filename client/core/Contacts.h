// The people the owner deals with: the contact list and each user's list
// state, users met outside the list, the unread incoming events and the
// direct sends waiting for the peer's acknowledgement, and the operations
// that move users between those places and file events into history.
#pragma once
#include <cstdint>

class BCContact;
class BCEvent;
class BCOwner;
class BCPeerAddress;
class BCProtocolPacket;
class CWnd;

// Event states (the outcome field) the core sets.
constexpr int32_t EVENT_STATE_ACCEPTED = 0;
constexpr int32_t EVENT_STATE_DECLINED = 1;
constexpr int32_t EVENT_STATE_AUTO_DECLINED = 4;
constexpr int32_t EVENT_STATE_CANCELLED = 5;
constexpr int32_t EVENT_STATE_FAILED = 6;
constexpr int32_t EVENT_STATE_WITHDRAWN = 7;
constexpr int32_t EVENT_STATE_ACKNOWLEDGED = 8;
constexpr int32_t EVENT_STATE_AUTO_ANSWERED = 11;

// Window kinds of the user windows the core opens.
constexpr int32_t WINDOW_KIND_HISTORY = 2000;
constexpr int32_t WINDOW_KIND_EVENT_VIEWER = 2001;
constexpr int32_t WINDOW_KIND_NOTICE = 2008;
constexpr int32_t WINDOW_KIND_FETCH = 2009;
constexpr int32_t WINDOW_KIND_ONLINE_ALERT = 2010;
constexpr int32_t WINDOW_KIND_IGNORE_NOTICE = 2028;

// Lookup.
BCContact* FindContactByUin(uint32_t uin);
// The contact, else a known not-listed user, else the owner for its UIN.
BCContact* FindAnyUserByUin(uint32_t uin);
// The owner for its UIN, else the contact unless it has the excluded state.
BCContact* FindUserOrOwner(uint32_t uin, int32_t excludedState);
int CompareContactUin(const BCContact* a, const BCContact* b);
bool IsSameNetwork(const BCContact* user);
// Mode 4 lets states 0, 1 and 2 pass; any other mode only state 0.
bool MatchesListFilter(int32_t state, int mode);

// List changes.
void InsertContact(BCContact* user, int saveMode, int save);
void SetContactStatus(BCContact* user, int32_t state);
void DeleteContact(BCContact* user, int removeEvents, int keepOther);
void ShowContactOnList(BCContact* user);
void AddUserToContacts(BCContact* user, int32_t state, int* changed);
void RemoveFromContactList(BCContact* user);
void RemoveFromContactListIfShown(BCContact* user);
void MergeUserRecords(BCContact* from, BCContact* to);
void MoveUserWindows(BCContact* from, BCContact* to);
void SaveUserRecord(BCContact* user, int saveMode);
void CloseUserWindowsAndSave(BCContact* user, int keepAuthorized);
void ReleaseUserAfterDialog(BCContact* user, int deleteUser, CWnd* window);

// Users met outside the list, reference counted.
BCContact* AcquireTransientUser(const BCPeerAddress* record);
// True when the record was released.
bool ReleaseTransientUser(uint32_t uin);
BCContact* FindTransientUser(uint32_t uin);

// Events.
void AddPendingEvent(BCContact* user, BCEvent* event);
void AddEventToHistory(BCContact* user, BCEvent* event);
void QueueSystemNotice(uint32_t uin, int type, BCProtocolPacket& packet);
void StoreOutgoingEvent(BCEvent* event, BCContact* user, int32_t state);
void PurgeUserEvents(BCContact* user);
// The index in the queued direct sends, or -1.
int FindQueuedEvent(uint32_t uin, int32_t sequence, int type);
// Takes the event out of the queued direct sends; null when none matches.
BCEvent* TakeQueuedEvent(uint32_t uin, int32_t sequence, int type);
void FailQueuedEventsForUser(BCContact* user);
void CancelQueuedEventsForUser(BCContact* user);
void CancelUserSends(BCContact* user, int quiet);
void CancelUserRequests(uint32_t uin);
void CancelUserTransfers(BCContact* user);
void DeclinePendingRequests(BCContact* user);
void DeclineRequest(BCContact* user, BCEvent* event);
bool HasSeveralEvents(BCContact* user);
bool TakeNextUserEvent(BCContact* user, CWnd* viewer, int keep);
void OpenFirstPendingEvent();
bool HasUnseenEvents();

// User files.
// Nonzero when the file was accepted (the DDE topic answers with it).
int ImportUserFile(const char* path, int fromDde);
void WriteUserCardFile();

// Interactive flows; each shows a reason dialog of the kind its result asks.
void AddUserToListInteractive(BCContact* user, CWnd* parent, CWnd** dialog, int forceRequest);
void AuthorizeUserFromDialog(BCContact* user, int answer, const char* text);
void AuthorizeWaitingUser(BCContact* user, CWnd* parent, CWnd** dialog);
void AddUserToIgnoreList(BCContact* user);
void StartAddUserFlow(BCContact* user, CWnd* dialog);
void AddUserToAddressBook(BCContact* user, CWnd* parent, CWnd** dialog);
// The add flow for a user shown elsewhere. A record made for one reply
// belongs to its window: the core gets a copy, which it keeps, merges into
// the record it already has, or leaves with the window its flow opened
// (the authorization notice, the details fetch) until that window is gone.
// fetchFirst: a user without names has his details fetched first.
void AddShownUserToList(BCContact* user, CWnd* parent, int forceRequest, bool fetchFirst);
// A record for a window opened on such a user: the core's own by the UIN,
// else a copy held the same way.
BCContact* RecordToOpenFor(BCContact* user);
// Frees the handed copies that neither the core nor a window holds now.
void ReleaseHandedRecords();

// The caption and text format of a reason-dialog kind; false for a kind
// without texts.
bool GetReasonKindTexts(int kind, const char** caption, const char** text);
