// A message from the administrator to be stored for one user, as the user
// sheet hands it to the database worker, which deletes it.
#pragma once
#include "BCDateTime.h"
#include <cstdint>
#include <string>

struct BCOfflineMessageRequest {
    BCOfflineMessageRequest(uint32_t receiver, const char* message) : text(message ? message : ""), uin(receiver) {}
    std::string text;
    kivbase::BCDateTime date; // now
    uint32_t uin;
    std::string senderEmail; // "Admin Email" as it was when the request was made
};
