// The registration notice's text and the random initial password.
#include "RegistrationNotice.h"
#include "CryptoLibrary.h"

// Composes the notice for a new user and, separately, draws a random initial password; the caller
// passes the password in. Null arguments count as empty text, and both label lines still appear.
std::string BuildRegistrationNotice(const char* noticeBody, const char* uinText, const char* password)
{
    std::string text = noticeBody ? noticeBody : "";
    text += "\r\nYour Kiv Number is:   ";
    text += uinText ? uinText : "";
    text += "\r\nYour Kiv Password is: ";
    text += password ? password : "";
    text += "\r\n";
    return text;
}

std::string MakeInitialPassword()
{
    static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kCount = sizeof kSymbols - 1; // 62
    std::string password;
    // One round of 16 bytes fills all 8 places unless more than 8 of them are rejected below.
    while (password.size() < size_t(BC_INITIAL_PASSWORD_LENGTH)) {
        unsigned char bytes[16];
        // Drops any symbols already gathered, so a caller never gets a shortened password.
        if (!FillRandomBytes(bytes, sizeof bytes))
            return std::string();
        for (unsigned char b : bytes) {
            // 248 = 4 * 62: taking only bytes below it keeps every symbol equally likely.
            if (b < 248 && password.size() < size_t(BC_INITIAL_PASSWORD_LENGTH))
                password += kSymbols[b % kCount];
        }
    }
    return password;
}
