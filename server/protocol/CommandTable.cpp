// The table of client commands, each row one round trip: the intake, the
// handler, the database executor of a request the handler posts, and what
// the main thread does with that executor's reply (none: it goes to the
// user as it is). Rows without a handler are acknowledged (as their intake
// says) and freed. The web pages' requests have rows of their own: their
// replies go to the page writer.
#include "BCCommandDispatcher.h"
#include "DbExecutors.h"

namespace {

using D = BCCommandDispatcher;
namespace DB = BCDbExecutors;
constexpr uint32_t ACK = BC_INTAKE_ACK;
constexpr uint32_t PROLOGUE = BC_INTAKE_PROLOGUE;
// Status changes are handled again when resent.
constexpr uint32_t SIGNED_IN_ACK = BC_INTAKE_SIGNED_IN | BC_INTAKE_ACK;
constexpr uint32_t PARTS = BC_INTAKE_PROLOGUE | BC_INTAKE_PARTS;
// Messages: a message for a user off line is acknowledged once it is stored.
constexpr uint32_t MESSAGE = PROLOGUE | BC_INTAKE_LATE_ACK;
constexpr uint32_t MESSAGE_PARTS = PARTS | BC_INTAKE_LATE_ACK;
constexpr uint32_t ADDRESS = BC_INTAKE_ADDRESS | BC_INTAKE_ACK;
// Registration in parts, collected in the address-table entry's session.
constexpr uint32_t ADDRESS_PARTS = ADDRESS | BC_INTAKE_UNIQUE | BC_INTAKE_PARTS;

// clang-format off
const BCCommandRow kCommands[] = {
    // code                       intake          handler                           executor                    reply                    UIN 0: intake, handler
    {BC_CMD_SEND_MESSAGE,         MESSAGE,        &D::HandleSendMessage,            {&DB::StoreMessage, BC_REQUEST_STORE}},
    {BC_CMD_RELAY_ANSWER,         PROLOGUE,       &D::HandleUserRequest350},
    {BC_CMD_RELAY_REQUEST,        PROLOGUE,       &D::HandleUserRequest360},
    {BC_CMD_LOGIN,                ACK,            &D::HandleUserHello,              {&DB::CheckHello},          &D::ReplyLoginVerdict},
    {BC_CMD_CHECK_PASSWORD,       ACK,            &D::HandleCheckPasswordLoggedIn,  {&DB::CheckPass},           &D::ReplyPasswordCheck,  ADDRESS,        &D::HandleCheckPassword},
    {BC_CMD_CONTACT_LIST,         PROLOGUE,       &D::HandleContactList},
    {BC_CMD_KEEPALIVE,            PROLOGUE,       &D::HandleKeepAlive},
    {BC_CMD_LOGOFF,               0,              &D::HandleLogoff},
    {BC_CMD_CONFIRM_STORED,       PROLOGUE,       &D::ForwardToDatabase,            {&DB::ConfirmStoredMessages}},
    {BC_CMD_GET_STORED,           PROLOGUE,       &D::ForwardToDatabase,            {&DB::GetStoredMessages}},
    {BC_CMD_STORED_MESSAGE,       MESSAGE,        &D::HandleSendMessage,            {&DB::StoreMessage, BC_REQUEST_STORE}},
    {BC_CMD_GET_INFO,             PROLOGUE,       &D::ForwardToDatabase,            {&DB::GetInfo}},
    {BC_CMD_CHANGE_PASSWORD,      PROLOGUE,       &D::ForwardToDatabase,            {&DB::UpdatePassword},      &D::ReplyAccountChange},
    {BC_CMD_ECHO,                 PROLOGUE,       &D::ForwardToDatabase},
    {BC_CMD_NEXT_EXTERNAL,        PROLOGUE,       &D::HandleExternalsRequest},
    {BC_CMD_TIP,                  ACK},
    {BC_CMD_STATUS_CHANGE,        SIGNED_IN_ACK,  &D::HandleStatusChange},
    {BC_CMD_CONNECTION_TEST,      ACK},
    {BC_CMD_SYSTEM_MESSAGES,      ACK},
    {BC_CMD_DELETE_USER,          PROLOGUE,       &D::ForwardToDatabase,            {&DB::DeleteUser}},
    {BC_CMD_UPDATE_INFO,          PROLOGUE,       &D::ForwardToDatabase,            {&DB::UpdateUserInfo}},
    {BC_CMD_UPDATE_AUTHORIZE,     PROLOGUE,       &D::ForwardToDatabase,            {&DB::UpdateAuthorize}},
    {BC_CMD_PING,                 ACK},
    {BC_CMD_VISIBILITY,           ACK},
    {BC_CMD_OWNER_OPTIONS,        ACK},
    {BC_CMD_ADD_CONTACT,          PROLOGUE,       &D::HandleAddContact},
    {BC_CMD_UPDATE_BUSINESS,      PROLOGUE,       &D::ForwardToDatabase,            {&DB::UpdateUserBusiness},  &D::ReplyAccountChange},
    {BC_CMD_UPDATE_HOME,          PROLOGUE,       &D::ForwardToDatabase,            {&DB::UpdateUserHome}},
    {BC_CMD_UPDATE_HOME_WEB,      PROLOGUE,       &D::ForwardToDatabase,            {&DB::UpdateHomeWeb}},
    {BC_CMD_UPDATE_NOTES,         PROLOGUE,       &D::ForwardToDatabase,            {&DB::UpdateUserNotes}},
    {BC_CMD_GET_NOTES,            PROLOGUE,       &D::ForwardToDatabase,            {&DB::GetNotes}},
    {BC_CMD_UPDATE_BUSINESS_WEB,  PROLOGUE,       &D::ForwardToDatabase,            {&DB::UpdateBusinessWeb}},
    {BC_CMD_SEARCH,               PROLOGUE,       &D::ForwardToDatabase,            {&DB::Search}},
    {BC_CMD_MULTIPART_REQUEST,    MESSAGE_PARTS,  &D::HandleMultiPartRequest,       {},                         nullptr,                 ADDRESS_PARTS,  &D::HandleRegistration},
    {BC_CMD_REGISTRATION_QUERY,   ADDRESS,        &D::HandleRegistrationInfo},
    {BC_CMD_REGISTRATION,         ADDRESS,        &D::HandleRegistrationSingle},
    {BC_CMD_DEPARTMENT_LIST,      PROLOGUE,       &D::HandleDepartmentListRequest},
    {BC_CMD_GET_FULL_INFO,        PROLOGUE,       &D::ForwardToDatabase,            {&DB::GetFullInfo}},
    {BC_CMD_GET_SERVER_MESSAGES,  PROLOGUE,       &D::ForwardToDatabase,            {&DB::GetServerMessages}},
    {BC_CMD_SERVER_MESSAGE,       PROLOGUE,       &D::ForwardServerMessage,         {&DB::StoreServerMessage},  &D::ReplyServerMessageStored},
    {BC_CMD_USER_BROADCAST,       PROLOGUE,       &D::HandleUserBroadcast},
    {BC_CMD_INVISIBLE_LIST,       PROLOGUE,       &D::HandleUserRequest1700},
    {BC_CMD_VISIBLE_LIST,         PROLOGUE,       &D::HandleUserRequest1710},
    {BC_CMD_LIST_ENTRY,           PROLOGUE,       &D::HandleUserRequest1720},
    // The web pages' requests: no client sends them.
    {BC_DB_WEB_ROSTER,            ACK,            nullptr,                          {&DB::GetRoster, BC_REQUEST_PAGE}},
    {BC_DB_WEB_INFO,              ACK,            nullptr,                          {&DB::GetInfo, BC_REQUEST_PAGE, BC_CMD_INFO_FAILED}},
    {BC_DB_WEB_FULL_INFO,         ACK,            nullptr,                          {&DB::GetFullInfo, BC_REQUEST_PAGE, BC_CMD_FULL_INFO_MAIN_FAILED}},
};
// clang-format on

} // namespace

const BCCommandRow* BCCommandDispatcher::FindCommand(uint16_t code)
{
    for (const BCCommandRow& c : kCommands)
        if (c.code == code)
            return &c;
    return nullptr;
}

const BCDbExecution* BCCommandDispatcher::FindExecutor(uint16_t code)
{
    const BCCommandRow* row = FindCommand(code);
    return row ? &row->db : nullptr;
}
