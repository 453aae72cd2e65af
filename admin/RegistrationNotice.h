// What a new user is mailed: the administrator's notice text followed by
// the user's Kiv number and initial password, and that initial password.
#pragma once
#include <string>

// The notice body, then the number and password lines.
std::string BuildRegistrationNotice(const char* noticeBody, const char* uinText, const char* password);

constexpr int BC_INITIAL_PASSWORD_LENGTH = 8; // the most the server takes
// A fresh random password of letters and digits from the crypto library;
// empty when the library cannot give random bytes.
std::string MakeInitialPassword();
