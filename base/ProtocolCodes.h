// Command codes and sizes of the client protocol, shared by the server and
// the client: one name for each code.
#pragma once
#include <cstdint>

// Gives names to the numbers that both sides put on the wire, grouped by use and not sorted by
// value. The sizes at the top bound a datagram and its body, and the part sizes further down have
// to fit within them. A code's value is part of the protocol: changing one here breaks
// communication with any peer built with the old number.
constexpr int BC_HEADER_SIZE = 16;
constexpr int BC_MAX_DATAGRAM = 512;
// 512 - 16 = 496 bytes are left for the body once the header is counted.
constexpr int BC_MAX_BODY = BC_MAX_DATAGRAM - BC_HEADER_SIZE;
constexpr uint16_t BC_PROTOCOL_VERSION = 3;

constexpr uint16_t BC_CMD_ACK = 10;
constexpr uint16_t BC_CMD_BUSY = 30;
constexpr uint16_t BC_CMD_FORCED_LOGOFF = 40;
constexpr uint16_t BC_CMD_USER_ONLINE = 110;
constexpr uint16_t BC_CMD_USER_OFFLINE = 120;
constexpr uint16_t BC_CMD_LIST_UPDATE = 130;
constexpr uint16_t BC_CMD_SEARCH_ROW = 140;
constexpr uint16_t BC_CMD_SEARCH_END = 160;
constexpr uint16_t BC_CMD_NOT_LOGGED_IN = 240;
constexpr uint16_t BC_CMD_ALREADY_CONNECTED = 250;
constexpr uint16_t BC_CMD_MESSAGE = 260;
constexpr uint16_t BC_CMD_SEND_MESSAGE = 270;
// The answer has the lower number of this pair, 350 against 360 for the request, so the two are
// easily swapped.
constexpr uint16_t BC_CMD_RELAY_ANSWER = 350;
constexpr uint16_t BC_CMD_RELAY_REQUEST = 360;
constexpr uint16_t BC_CMD_STATUS_CHANGED = 420;
constexpr uint16_t BC_CMD_CONTACT_LIST_DONE = 540;
constexpr uint16_t BC_CMD_MULTIPART = 870;
constexpr uint16_t BC_CMD_REGISTRATION_INFO = 890;
constexpr uint16_t BC_CMD_REGISTRATION_RESULT = 900;
constexpr uint16_t BC_CMD_BROADCAST = 930;
constexpr uint16_t BC_CMD_STORED_MESSAGE = 1110;
constexpr uint16_t BC_CMD_SEARCH = 1480;
constexpr uint16_t BC_CMD_MULTIPART_REQUEST = 1490;
constexpr uint16_t BC_CMD_REGISTRATION = 1510;
constexpr uint16_t BC_CMD_GET_SERVER_MESSAGES = 1540;
constexpr uint16_t BC_CMD_SERVER_MESSAGE = 1550;
constexpr uint16_t BC_CMD_USER_BROADCAST = 1560;

// Part header {index, count} and the inner header behind it in part 0.
constexpr int BC_PART_HEADER_SIZE = 2;
// 2 + 16 = 18 bytes stand before the data of part 0. With a full chunk of 470 bytes that makes
// 488, within the 496 of BC_MAX_BODY; a larger chunk size has to keep this sum within the limit.
constexpr int BC_PART0_PREFIX = BC_PART_HEADER_SIZE + BC_HEADER_SIZE;

// Request parts cut from a long request: at most this much body each.
constexpr int BC_PART_CHUNK = 470;

// Client requests and the session's own packets.
constexpr uint16_t BC_CMD_LOGIN_ANSWER = 90;
// This group mixes low numbers (90, 530) with those from 1000 up, so a range test on the code is
// no substitute for comparing with the names.
constexpr uint16_t BC_CMD_CONTAINER = 530;
constexpr uint16_t BC_CMD_LOGIN = 1000;
constexpr uint16_t BC_CMD_CHECK_PASSWORD = 1010;
constexpr uint16_t BC_CMD_CONTACT_LIST = 1030;
constexpr uint16_t BC_CMD_KEEPALIVE = 1070;
constexpr uint16_t BC_CMD_LOGOFF = 1080;
constexpr uint16_t BC_CMD_PING = 1310;

// The other client requests.
constexpr uint16_t BC_CMD_CONFIRM_STORED = 1090;
constexpr uint16_t BC_CMD_GET_STORED = 1100;
constexpr uint16_t BC_CMD_GET_INFO = 1120;
constexpr uint16_t BC_CMD_CHANGE_PASSWORD = 1180;
constexpr uint16_t BC_CMD_ECHO = 1190; // no statement: comes back as it went
constexpr uint16_t BC_CMD_NEXT_EXTERNAL = 1220;
constexpr uint16_t BC_CMD_TIP = 1230;
constexpr uint16_t BC_CMD_STATUS_CHANGE = 1240;
constexpr uint16_t BC_CMD_CONNECTION_TEST = 1260;
constexpr uint16_t BC_CMD_SYSTEM_MESSAGES = 1270;
constexpr uint16_t BC_CMD_DELETE_USER = 1280;
// The outcomes of this request and of the next are 480 or 490 and 500 or 510, going by their
// names.
constexpr uint16_t BC_CMD_UPDATE_INFO = 1290;
constexpr uint16_t BC_CMD_UPDATE_AUTHORIZE = 1300;
constexpr uint16_t BC_CMD_VISIBILITY = 1320;
constexpr uint16_t BC_CMD_OWNER_OPTIONS = 1330;
constexpr uint16_t BC_CMD_ADD_CONTACT = 1340;
// The update requests and their outcomes run in different orders: 1400 pairs by name with 620,
// 1410 with 640, 1420 with 660, 1430 with 680, but 1470 with 600. Match them by name; no fixed
// offset leads from request to reply.
constexpr uint16_t BC_CMD_UPDATE_BUSINESS = 1400;
constexpr uint16_t BC_CMD_UPDATE_HOME = 1410;
constexpr uint16_t BC_CMD_UPDATE_HOME_WEB = 1420;
constexpr uint16_t BC_CMD_UPDATE_NOTES = 1430;
constexpr uint16_t BC_CMD_GET_NOTES = 1450;
constexpr uint16_t BC_CMD_UPDATE_BUSINESS_WEB = 1470;
constexpr uint16_t BC_CMD_REGISTRATION_QUERY = 1500;
constexpr uint16_t BC_CMD_DEPARTMENT_LIST = 1520;
constexpr uint16_t BC_CMD_GET_FULL_INFO = 1530;
// The invisible list comes before the visible one, 1700 and then 1710; swapping them would reverse
// the meaning of a list.
constexpr uint16_t BC_CMD_INVISIBLE_LIST = 1700;
constexpr uint16_t BC_CMD_VISIBLE_LIST = 1710;
constexpr uint16_t BC_CMD_LIST_ENTRY = 1720;
// The other replies and notices of the server.
constexpr uint16_t BC_CMD_PASSWORD_ACCEPTED = 50; // also the server information with the departments
constexpr uint16_t BC_CMD_PASSWORD_REFUSED = 60;
constexpr uint16_t BC_CMD_WRONG_PASSWORD = 100;
constexpr uint16_t BC_CMD_OFFLINE_MESSAGE = 220;
constexpr uint16_t BC_CMD_OFFLINE_MESSAGES_DONE = 230;
constexpr uint16_t BC_CMD_INFO = 280;
// The failure lies 20 above its success code here (280 and 300), as it does for the password
// change (320 and 340). In the update pairs below the distance is 10, so a failure code cannot be
// computed from the success code.
constexpr uint16_t BC_CMD_INFO_FAILED = 300;
constexpr uint16_t BC_CMD_PASSWORD_CHANGED = 320;
constexpr uint16_t BC_CMD_PASSWORD_CHANGE_FAILED = 340;
// Account deletion: deleted, and nothing deleted.
constexpr uint16_t BC_CMD_USER_DELETED = 460;
constexpr uint16_t BC_CMD_USER_NOT_DELETED = 470;
constexpr uint16_t BC_CMD_INFO_UPDATED = 480;
constexpr uint16_t BC_CMD_INFO_UPDATE_FAILED = 490;
constexpr uint16_t BC_CMD_AUTHORIZE_UPDATED = 500;
constexpr uint16_t BC_CMD_AUTHORIZE_UPDATE_FAILED = 510;
// From here to 690 each success code is followed by its failure code, 10 higher.
constexpr uint16_t BC_CMD_BUSINESS_WEB_UPDATED = 600;
constexpr uint16_t BC_CMD_BUSINESS_WEB_UPDATE_FAILED = 610;
constexpr uint16_t BC_CMD_BUSINESS_UPDATED = 620;
constexpr uint16_t BC_CMD_BUSINESS_UPDATE_FAILED = 630;
constexpr uint16_t BC_CMD_HOME_UPDATED = 640;
constexpr uint16_t BC_CMD_HOME_UPDATE_FAILED = 650;
constexpr uint16_t BC_CMD_HOME_WEB_UPDATED = 660;
constexpr uint16_t BC_CMD_HOME_WEB_UPDATE_FAILED = 670;
constexpr uint16_t BC_CMD_NOTES_UPDATED = 680;
constexpr uint16_t BC_CMD_NOTES_UPDATE_FAILED = 690;
// The full details: chained 740, 800, 820, 760, head 780; a failure of a
// part answers its own code.
constexpr uint16_t BC_CMD_FULL_INFO_MAIN = 740;
constexpr uint16_t BC_CMD_FULL_INFO_MAIN_FAILED = 750;
constexpr uint16_t BC_CMD_FULL_INFO_BUSINESS = 760;
constexpr uint16_t BC_CMD_FULL_INFO_BUSINESS_FAILED = 770;
// The head of the chain, and the one full-details code here with no failure code beside it.
constexpr uint16_t BC_CMD_FULL_INFO_BUSINESS_WEB = 780;
constexpr uint16_t BC_CMD_FULL_INFO_HOME = 800;
constexpr uint16_t BC_CMD_FULL_INFO_HOME_FAILED = 810;
constexpr uint16_t BC_CMD_FULL_INFO_HOME_WEB = 820;
constexpr uint16_t BC_CMD_FULL_INFO_HOME_WEB_FAILED = 830;
constexpr uint16_t BC_CMD_NOTES = 850;
constexpr uint16_t BC_CMD_NOTES_FAILED = 860;
constexpr uint16_t BC_CMD_LOGIN_REFUSED = 880; // with a text
// Distinct from BC_CMD_SERVER_MESSAGE (1550), so a receiver has to handle both codes.
constexpr uint16_t BC_CMD_STORED_SERVER_MESSAGE = 910;
constexpr uint16_t BC_CMD_SERVER_MESSAGES_DONE = 920;

// Sub-codes of the list update (130).
constexpr uint16_t BC_LIST_EXTERNAL = 20;
// Sub-codes are numbered apart from the commands: 40 is also BC_CMD_FORCED_LOGOFF. Compare them
// only with the sub-code of a list update.
constexpr uint16_t BC_LIST_EXTERNAL_REMOVED = 40;
// Likewise 60 is BC_CMD_PASSWORD_REFUSED when it stands as a command.
constexpr uint16_t BC_LIST_DEPARTMENTS = 60;
