// The client's one table of private window and thread messages. Every
// WM_USER+n the client posts or handles is named here, once, sorted by
// number; add a row here rather than a number anywhere else. Names the
// protocol's documents give (B_MSG_...) keep that form; the others are BC_MSG_.
// Each row: decimal number, who sends it to whom, and wParam / lParam.
#pragma once
#include <windows.h>

// 1025-1027 (socket notice, register, unregister) belong to the event
// sockets the client shares with the server: see BCSocketOwner.h.

// 1028: listener windows (chat, file transfer) -> core's command window;
// wParam 4 registers the listener for the 15-second ticks, 3 unregisters it;
// lParam the packet naming the listener.
constexpr UINT B_MSG_SOCKETS_EVENT = WM_USER + 4;
// 1029: connections of a listener window (peer, transfer, chat) -> that
// window, the socket's notice: wParam 1 created, 2 gone (the window may
// delete it now); lParam the socket.
constexpr UINT B_MSG_CONNECTION_REPORT = WM_USER + 5;
// 1030: a listener's accepted connections and listening socket -> that
// listener window: wParam 14 accepted, 1 an old peer's first packet, 5
// greeted, 2 gone, 6 delete it (posted by the window to itself); lParam the
// connection.
constexpr UINT B_MSG_ACCEPT_REPORT = WM_USER + 6;
// 1031: owner -> a listener window (sockets, transfer, chat), commands:
// wParam 15 configure (sent; lParam a stream {notice 1028, owner window,
// settings}; answers the listening port), 16 quit the thread, 20 tick,
// 7 connect-back record (packet), 12 abort the waiting connection of UIN
// lParam, 21 mark it to expire at the next tick.
constexpr UINT B_MSG_LISTENER_COMMAND = WM_USER + 7;
// 1032: windows showing users outside the list -> command window (sent);
// wParam 17 the owner of UIN lParam (answers the record, pointer-wide, or 0),
// 18 forget the pending requests of window object lParam, 19 release the
// transient user of the UIN that lParam points to.
constexpr UINT BC_MSG_USER_QUERY = WM_USER + 8;
// 1033: windows -> command window (sent); make the transient-user record in
// lParam (UIN first) current, then wParam 1 message, 3 file, 4 URL dialog;
// other codes only set it.
constexpr UINT BC_MSG_USER_SEND = WM_USER + 9;
// 1034: windows -> command window (sent); as 1033, then the per-user menu at
// the screen point wParam points to.
constexpr UINT BC_MSG_USER_MENU = WM_USER + 10;
// 1036: a chat window's user drop target -> command window; wParam the
// chat's port, lParam the dropped UIN.
constexpr UINT BC_MSG_CHAT_INVITE = WM_USER + 12;
// 1037, 1038: accepted and ignored by the command window.
constexpr UINT BC_MSG_COMMAND_QUIET_A = WM_USER + 13;
constexpr UINT BC_MSG_COMMAND_QUIET_B = WM_USER + 14;
// 1055: a file transfer's socket -> its transfer window and dialog (sent);
// a chat's sockets -> the chat window: wParam the event code, lParam its
// value (a number, an entry, a nickname or a question packet); the tray
// icon -> the main window, wParam the icon id, lParam the mouse message.
constexpr UINT B_WM_CHAT_EVENT = WM_USER + 31;
// 1056: transfer dialog -> transfer window, commands (wParam 104 speed,
// 112 skip, 113 answer packet, 117 send packet, 118 directory packet);
// transfer window -> dialog, the rate (wParam ms since start, lParam bytes
// per second); a peer connection -> the Sockets Window, its events; the
// patch download's command socket -> its downloader (sent), the passive
// data port (wParam, host order) and address (lParam, network order), or
// 0, 0 when the command connection was lost.
// Also core -> a window waiting on a send: its result (wParam the code,
// lParam the request sequence); core -> event viewer -> its chat, file or
// external page: the request can no longer be answered (wParam the code).
constexpr UINT B_WM_TRANSFER_COMMAND = WM_USER + 32;
// 1057: container -> its shown page (sent, 0, 0), the page's check: for a
// wizard nonzero enables "Next >"; a wizard page -> its wizard: refresh it.
// Also core -> every file-transfer dialog (posted, 0, 0): close yourself.
// Also the event details -> the history (sent, 0, 0): nonzero when a row
// follows the current one.
constexpr UINT BC_MSG_PAGE_CHECK = WM_USER + 33;
// 1058: as 1057 for "< Back". Also the event details -> the history: nonzero
// when a row precedes the current one.
constexpr UINT BC_MSG_PAGE_CHECK_BACK = WM_USER + 34;
// 1059: a chat's stream socket -> the chat window (posted): a member asks
// for a kick vote; wParam the sender's UIN, lParam the target's. (1057 and
// 1058 carry that member's vote for and against in the same way.)
// Also the event details -> the history (sent, 0, 0): the next row becomes
// current; answers its event, or 0 when none follows.
constexpr UINT B_WM_CHAT_KICK_REQUEST = WM_USER + 35;
// 1060: -> a chat dialog, close yourself (its close request); 0, 0.
// Also the event details -> the history: as 1059 towards the first row.
constexpr UINT BC_MSG_CHAT_CLOSE = WM_USER + 36;
// 1061: core -> address-book window (sent, 0, node): a node was added.
// Also: a search's user found -> the waiting window (lParam the record).
// Also the history -> its event details (posted, 0, 0): a new event came.
// Also a chat's IRC input -> the chat window (posted): the height it asks for.
// Also core -> event viewer: wParam new events arrived for its contact.
constexpr UINT BC_MSG_ADDRESS_NODE_ADDED = WM_USER + 37;
// 1062: core -> a send-files dialog opened without files: ask for them;
// 0, 0. Also a contact list -> the main window (posted): a row was
// selected, wParam the list kind. Also event viewer -> its page (sent):
// show the event in lParam.
constexpr UINT BC_MSG_CHOOSE_FILES = WM_USER + 38;
// 1063: container -> page (sent, 0, 0), forward: a wizard page answers the
// key of the page to show, -1 stay, -2 close; page -> wizard: as "Next >".
// Event viewer -> its page: the user leaves the event.
constexpr UINT BC_MSG_PAGE_FORWARD = WM_USER + 39;
// 1064: container -> page (sent, 0, 0), backward; answers as 1063.
constexpr UINT BC_MSG_PAGE_BACKWARD = WM_USER + 40;
// 1065: core -> a waiting window whose request will not be answered;
// wParam 104 connection dropped, 105 the user's requests cancelled (lParam
// the UIN), 106 expired in the sweep.
constexpr UINT B_MSG_REQUEST_ABORTED = WM_USER + 41;
// 1066: core -> waiting window, a search or list reply (1050, 1060, 1480;
// end of found users with lParam the byte); wParam result code.
// Also an event page -> its viewer (posted, 0, 0): done with the event.
constexpr UINT BC_MSG_SEARCH_REPLY = WM_USER + 42;
// 1067: core -> registration window, registration answered; wParam result
// code, lParam 0 accepted, 1 refused. Also posted by the event viewer and
// the file page to themselves (0, 0): their warning; the find dialog ->
// the history (sent, lParam the BCFindRequest): search, answering the row.
// Also the away-message dialog to itself after its start (posted, 0, 0): its
// warning box.
constexpr UINT BC_MSG_REGISTER_REPLY = WM_USER + 43;
// 1068: core -> waiting window, user details (1120, 1530 and their parts);
// wParam result code, lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_USER_DETAILS_REPLY = WM_USER + 44;
// 1069: core -> waiting window, a user's information (1130); wParam result
// code, lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_USER_INFO_REPLY = WM_USER + 45;
// 1070: core -> the owner's list windows (kinds 4 and 1), a user changed
// list state (wParam the old state, lParam the user); also the reply of
// request 1190 (wParam result code).
constexpr UINT BC_MSG_LIST_STATE_CHANGED = WM_USER + 46;
// 1071: core -> waiting window, the main details were stored (1290);
// wParam result code.
constexpr UINT BC_MSG_MAIN_INFO_REPLY = WM_USER + 47;
// 1072: core -> waiting window, the authorization mode was stored (1300);
// wParam result code.
constexpr UINT BC_MSG_AUTHORIZATION_REPLY = WM_USER + 48;
// 1073: core -> waiting window, the details were stored (1200); wParam
// result code.
constexpr UINT BC_MSG_DETAILS_STORED = WM_USER + 49;
// 1074: core -> the password dialogs, a password change (1180) answered;
// wParam result code.
constexpr UINT BC_MSG_PASSWORD_REPLY = WM_USER + 50;
// 1075: core -> waiting window, a random user found (1390); wParam result
// code, lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_RANDOM_USER_REPLY = WM_USER + 51;
// 1076: core -> the window waiting on a direct request, the peer's answer;
// wParam 0, lParam the answer event (the receiver owns it).
constexpr UINT BC_MSG_PEER_ANSWER = WM_USER + 52;
// 1078: page -> the dialog that holds it (posted, 0, 0): Enter in the page.
// Also the conversation view -> the history (posted, 0, 0): a row was picked.
constexpr UINT BC_MSG_PAGE_ENTER = WM_USER + 54;
// 1079: core -> waiting window, the password check (1010) answered;
// wParam result code, lParam 0 accepted, 1 refused.
constexpr UINT BC_MSG_PASSWORD_CHECK_REPLY = WM_USER + 55;
// 1080: core -> waiting window, the unregistration (1280) answered; wParam
// 114 deleted, 112 refused.
constexpr UINT BC_MSG_DELETE_USER_REPLY = WM_USER + 56;
// 1081: core -> the window waiting on the login and the main window;
// wParam result code, lParam 0 accepted, 1 wrong password, 2 on line from
// another address, or with 113 the refusal text.
constexpr UINT BC_MSG_LOGIN_REPLY = WM_USER + 57;
// 1082, 1083, 1084: wizard page -> wizard, its last button reads "Done",
// "Close" or "Cancel"; 0, 0.
constexpr UINT BC_MSG_WIZARD_DONE = WM_USER + 58;
constexpr UINT BC_MSG_WIZARD_CLOSE = WM_USER + 59;
constexpr UINT BC_MSG_WIZARD_CANCEL = WM_USER + 60;
// 1085: core -> owner preferences window, an external-application
// definition added (wParam 1) or removed (0); lParam the definition.
constexpr UINT BC_MSG_EXTERNALS_CHANGED = WM_USER + 61;
// 1086: core -> owner preferences window, a server added (wParam 1) or
// removed (0); lParam the entry.
constexpr UINT BC_MSG_SERVERS_CHANGED = WM_USER + 62;
// 1087: patch downloader -> patch dialog (posted), a step of the download:
// wParam 114 with lParam 2 connected or retrieval accepted, 1 logged in;
// 112 with 10 refused, 0 failed; another code with 11 no command connection,
// with 0 no data connection.
constexpr UINT B_MSG_PATCH_STATUS = WM_USER + 63;
// 1088: patch downloader -> patch dialog (posted), wParam 114, lParam the
// bytes received so far.
constexpr UINT B_MSG_PATCH_PROGRESS = WM_USER + 64;
// 1090: anyone -> a window, "close yourself"; wParam 0, lParam 0. A dialog
// may refuse the first request.
constexpr UINT B_MSG_CLOSE_WINDOW = WM_USER + 66;
// 1092: sockets library (or a relayed lookup) -> session window (and the
// patch downloader, for the update server), the
// server host's address lookup is done; wParam the lookup handle, lParam
// the error in the high 16 bits.
constexpr UINT B_MSG_SERVER_LOOKUP = WM_USER + 68;
// 1093: the same for the SOCKS proxy's host.
constexpr UINT B_MSG_PROXY_LOOKUP = WM_USER + 69;
// 1094: the same for the own host name.
constexpr UINT B_MSG_OWN_HOST_LOOKUP = WM_USER + 70;
// 1095: core -> address-book window (sent, 0, node): its user was deleted.
// Also a history list -> its dialog (posted, 0, 0): the Delete key.
constexpr UINT BC_MSG_ADDRESS_USER_DELETED = WM_USER + 71;
// 1096: -> address-book window; ignored (0, 0).
constexpr UINT BC_MSG_ADDRESS_IGNORED = WM_USER + 72;
// 1097: address-book tree -> its frame (sent, 0, contact or null): show
// that user's details (null clears them).
constexpr UINT BC_MSG_ADDRESS_SHOW_USER = WM_USER + 73;
// 1098: core -> address-book window (sent, 0, node): its user changed list.
constexpr UINT BC_MSG_ADDRESS_USER_MOVED = WM_USER + 74;
// 1099: drag source -> main window, a contact dragged out of the program;
// wParam the UIN, lParam the screen point (x low, y high 16 bits).
constexpr UINT BC_MSG_OPEN_FLOATING = WM_USER + 75;
// 1100: sockets thread <-> core's command window, orders and results
// (wParam code, lParam packet); to the main window: sign in once connected
// (no payload); to a window waiting on a connection: peer listener ready
// (wParam 114).
constexpr UINT B_MSG_SOCKETS = WM_USER + 76;
// 1101: core -> sockets thread, mail-check orders (wParam 101 start with a
// packet of host, user, password; 104 quit); sockets thread -> command
// window, the check's result (wParam code 101, 102, 112, 144, 147; lParam
// count or packet).
constexpr UINT B_MSG_MAIL = WM_USER + 77;
// 1102: core -> the window waiting on a mail check, and main window's
// handler of it; wParam the result code, lParam the value.
constexpr UINT BC_MSG_MAIL_CHECK_RESULT = WM_USER + 78;
// 1103: session thread <-> core's command window, orders and reports
// (wParam code, lParam packet, handle or number); to a window waiting on a
// connection and the main window: the connection result (wParam code).
constexpr UINT B_MSG_SESSION = WM_USER + 79;
// 1105: search results -> the dialog owning the search (security options),
// add to the ignore list; wParam the user record, lParam the sender's
// sub-dialog slot or null.
constexpr UINT BC_MSG_IGNORE_USER = WM_USER + 81;
// 1106: core -> main window, run the owner sign-in dialog; no payload.
constexpr UINT BC_MSG_CHOOSE_OWNER = WM_USER + 82;
// 1107: core -> every waiting window, the server redirected the client
// during registration; no payload.
constexpr UINT BC_MSG_SERVER_REDIRECT = WM_USER + 83;
// 1108: POP3 socket -> sockets window, the mail socket's reports
// (the socket's notify message; wParam code, lParam the socket's value).
constexpr UINT BC_MSG_POP3_REPORT = WM_USER + 84;
// 1109: core -> main window, enter the automatic sleep; no payload.
constexpr UINT BC_MSG_AUTO_SLEEP = WM_USER + 85;
// 1111: core -> waiting window, the home details of a user-info request;
// wParam result code, lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_HOME_INFO_REPLY = WM_USER + 87;
// 1112: core -> waiting window, the home web page of a user-info request;
// wParam result code, lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_HOME_PAGE_REPLY = WM_USER + 88;
// 1113: core -> waiting window, the business details of a user-info
// request; wParam result code, lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_WORK_INFO_REPLY = WM_USER + 89;
// 1114: core -> waiting window, the business web page of a user-info
// request; wParam result code, lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_WORK_PAGE_REPLY = WM_USER + 90;
// 1115: core -> waiting window, home details stored; wParam result code,
// lParam the request sequence.
constexpr UINT BC_MSG_HOME_INFO_STORED = WM_USER + 91;
// 1116: core -> waiting window, home web page stored; wParam result code,
// lParam the request sequence.
constexpr UINT BC_MSG_HOME_PAGE_STORED = WM_USER + 92;
// 1117: core -> waiting window, business details stored; wParam result
// code, lParam the request sequence.
constexpr UINT BC_MSG_WORK_INFO_STORED = WM_USER + 93;
// 1118: core -> waiting window, business web page stored; wParam result
// code, lParam the request sequence.
constexpr UINT BC_MSG_WORK_PAGE_STORED = WM_USER + 94;
// 1119: core -> waiting window, the registration notes; wParam result code,
// lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_REGISTRATION_NOTES = WM_USER + 95;
// 1120: core -> waiting window, the answer to a registration request;
// wParam result code, lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_REGISTRATION_REPLY = WM_USER + 96;
// 1121: core -> waiting window, the message board was updated; wParam
// result code, lParam the request sequence.
constexpr UINT BC_MSG_NOTES_UPDATED = WM_USER + 97;
// 1122: core -> waiting window, a user's message board; wParam result code,
// lParam a packet copy the receiver deletes.
constexpr UINT BC_MSG_NOTES_REPLY = WM_USER + 98;
// 1123: core -> main window, a new owner's registration completed: run its
// password dialog; no payload.
constexpr UINT BC_MSG_REGISTRATION_COMPLETE = WM_USER + 99;
// 2024: report list -> itself (posted), a column's width changed; wParam the
// header window, lParam the column index.
constexpr UINT BC_MSG_COLUMN_WIDTH_CHANGED = WM_USER + 1000;
