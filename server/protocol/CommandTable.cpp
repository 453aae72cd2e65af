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
// Messages: a message for a user off line is acknowledged once it is stored.
constexpr uint32_t MESSAGE = PROLOGUE | BC_INTAKE_LATE_ACK;
constexpr uint32_t MESSAGE_PARTS = PARTS | BC_INTAKE_LATE_ACK;
constexpr uint32_t ADDRESS = BC_INTAKE_ADDRESS | BC_INTAKE_ACK;
// Registration in parts, collected in the address-table entry's session.
constexpr uint32_t ADDRESS_PARTS = ADDRESS | BC_INTAKE_UNIQUE | BC_INTAKE_PARTS;

const D::Command kCommands[] = {
    // code  intake         handler                              UIN 0: intake, handler
    {270, MESSAGE, &D::HandleSendMessage, 0, nullptr},
    {350, PROLOGUE, &D::HandleUserRequest350, 0, nullptr},
    {360, PROLOGUE, &D::HandleUserRequest360, 0, nullptr},
    {1000, ACK, &D::HandleUserHello, 0, nullptr},
    {1010, ACK, &D::HandleCheckPasswordLoggedIn, ADDRESS, &D::HandleCheckPassword},
    {1030, PROLOGUE, &D::HandleContactList, 0, nullptr},
    {1070, PROLOGUE, &D::HandleKeepAlive, 0, nullptr},
    {1080, 0, &D::HandleLogoff, 0, nullptr},
    {1090, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1100, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1110, MESSAGE, &D::HandleSendMessage, 0, nullptr},
    {1120, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1180, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1190, PROLOGUE, &D::ForwardToDatabase, 0, nullptr}, // comes back as it went
    {1220, PROLOGUE, &D::HandleExternalsRequest, 0, nullptr},
    {1230, ACK, nullptr, 0, nullptr}, // tip
    {1240, SIGNED_IN_ACK, &D::HandleStatusChange, 0, nullptr},
    {1260, ACK, nullptr, 0, nullptr}, // connection test
    {1270, ACK, nullptr, 0, nullptr}, // system messages
    {1280, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1290, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1300, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1310, ACK, nullptr, 0, nullptr}, // ping
    {1320, ACK, nullptr, 0, nullptr}, // visibility byte
    {1330, ACK, nullptr, 0, nullptr}, // owner options
    {1340, PROLOGUE, &D::HandleAddContact, 0, nullptr},
    {1400, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1410, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1420, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1430, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1450, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1470, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1480, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1490, MESSAGE_PARTS, &D::HandleMultiPartRequest, ADDRESS_PARTS, &D::HandleRegistration}, // UIN 0: registration
    {1500, ADDRESS, &D::HandleRegistrationInfo, 0, nullptr},
    {1510, ADDRESS, &D::HandleRegistrationSingle, 0, nullptr},
    {1520, PROLOGUE, &D::HandleDepartmentListRequest, 0, nullptr},
    {1530, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1540, PROLOGUE, &D::ForwardToDatabase, 0, nullptr},
    {1550, PROLOGUE, &D::ForwardServerMessage, 0, nullptr},
    {1560, PROLOGUE, &D::HandleUserBroadcast, 0, nullptr},
    {1700, PROLOGUE, &D::HandleUserRequest1700, 0, nullptr},
    {1710, PROLOGUE, &D::HandleUserRequest1710, 0, nullptr},
    {1720, PROLOGUE, &D::HandleUserRequest1720, 0, nullptr},
};

} // namespace

const BCCommandDispatcher::Command* BCCommandDispatcher::FindCommand(uint16_t code)
{
    for (const Command& c : kCommands)
        if (c.code == code)
            return &c;
    return nullptr;
}
