// The table of client commands. Rows without a handler are acknowledged
// (as their intake says) and freed until the registration handlers are
// built into them.
#include "BCCommandDispatcher.h"

namespace {

using D = BCCommandDispatcher;
constexpr uint32_t ACK = BC_INTAKE_ACK;
constexpr uint32_t PROLOGUE = BC_INTAKE_PROLOGUE;
// Status changes are handled again when resent.
constexpr uint32_t SIGNED_IN_ACK = BC_INTAKE_SIGNED_IN | BC_INTAKE_ACK;
constexpr uint32_t PARTS = BC_INTAKE_PROLOGUE | BC_INTAKE_PARTS;
constexpr uint32_t ADDRESS = BC_INTAKE_ADDRESS | BC_INTAKE_ACK;
// Registration in parts, collected in the address-table entry's session.
constexpr uint32_t ADDRESS_PARTS = ADDRESS | BC_INTAKE_UNIQUE | BC_INTAKE_PARTS;

const BCCommandRow kCommands[] = {
    // code  intake         handler                              UIN 0: intake, handler
    {BC_CMD_SEND_MESSAGE, PROLOGUE, &D::HandleSendMessage, 0, nullptr},
    {BC_CMD_RELAY_ANSWER, PROLOGUE, &D::HandleUserRequest350, 0, nullptr},
    {BC_CMD_RELAY_REQUEST, PROLOGUE, &D::HandleUserRequest360, 0, nullptr},
    {BC_CMD_LOGIN, ACK, &D::HandleUserHello, 0, nullptr},
    {BC_CMD_CHECK_PASSWORD, ACK, &D::HandleCheckPasswordLoggedIn, ADDRESS, &D::HandleCheckPassword},
    {BC_CMD_CONTACT_LIST, PROLOGUE, &D::HandleContactList, 0, nullptr},
    {BC_CMD_KEEPALIVE, PROLOGUE, &D::HandleKeepAlive, 0, nullptr},
    {BC_CMD_LOGOFF, 0, &D::HandleLogoff, 0, nullptr},
    {BC_CMD_CONFIRM_STORED, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_GET_STORED, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_STORED_MESSAGE, PROLOGUE, &D::HandleSendMessage, 0, nullptr},
    {BC_CMD_GET_INFO, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_CHANGE_PASSWORD, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_ECHO, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_NEXT_EXTERNAL, PROLOGUE, &D::HandleExternalsRequest, 0, nullptr},
    {BC_CMD_TIP, ACK, nullptr, 0, nullptr},
    {BC_CMD_STATUS_CHANGE, SIGNED_IN_ACK, &D::HandleStatusChange, 0, nullptr},
    {BC_CMD_CONNECTION_TEST, ACK, nullptr, 0, nullptr},
    {BC_CMD_SYSTEM_MESSAGES, ACK, nullptr, 0, nullptr},
    {BC_CMD_DELETE_USER, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_UPDATE_INFO, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_UPDATE_AUTHORIZE, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_PING, ACK, nullptr, 0, nullptr},
    {BC_CMD_VISIBILITY, ACK, nullptr, 0, nullptr},
    {BC_CMD_OWNER_OPTIONS, ACK, nullptr, 0, nullptr},
    {BC_CMD_ADD_CONTACT, PROLOGUE, &D::HandleAddContact, 0, nullptr},
    {BC_CMD_UPDATE_BUSINESS, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_UPDATE_HOME, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_UPDATE_HOME_WEB, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_UPDATE_NOTES, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_GET_NOTES, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_UPDATE_BUSINESS_WEB, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_SEARCH, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_MULTIPART_REQUEST, PARTS, &D::HandleMultiPartRequest, ADDRESS_PARTS,
     &D::HandleRegistration}, // UIN 0: registration
    {BC_CMD_REGISTRATION_QUERY, ADDRESS, &D::HandleRegistrationInfo, 0, nullptr},
    {BC_CMD_REGISTRATION, ADDRESS, &D::HandleRegistrationSingle, 0, nullptr},
    {BC_CMD_DEPARTMENT_LIST, PROLOGUE, &D::HandleDepartmentListRequest, 0, nullptr},
    {BC_CMD_GET_FULL_INFO, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_GET_SERVER_MESSAGES, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {BC_CMD_SERVER_MESSAGE, PROLOGUE, &D::ForwardServerMessage, 0, nullptr},
    {BC_CMD_USER_BROADCAST, PROLOGUE, &D::HandleUserBroadcast, 0, nullptr},
    {BC_CMD_INVISIBLE_LIST, PROLOGUE, &D::HandleUserRequest1700, 0, nullptr},
    {BC_CMD_VISIBLE_LIST, PROLOGUE, &D::HandleUserRequest1710, 0, nullptr},
    {BC_CMD_LIST_ENTRY, PROLOGUE, &D::HandleUserRequest1720, 0, nullptr},
};

} // namespace

const BCCommandRow* BCCommandDispatcher::FindCommand(uint16_t code)
{
    for (const BCCommandRow& c : kCommands)
        if (c.code == code)
            return &c;
    return nullptr;
}
