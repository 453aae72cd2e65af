// kivdbsetup: prepares a database for the server from a connect string.
// It creates the tables and indexes that are missing and can add one user
// whose password it reads from standard input, so that it shows in no
// process list. It prints each step.
#include "KivSchemaSetup.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Settles the arguments and the password before it connects, so a usage error never reaches the
// database. After that it connects, has the schema created and, if asked, adds the user, stopping
// at the first step that fails. The exit code tells a calling script which kind of end it was,
// with a code of its own for a user who was there before.
enum ExitCode { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_USER_EXISTS = 3 };

// What the client lets a user type.
constexpr size_t kMaxPasswordLength = 8;

int Usage()
{
    fprintf(stderr,
            "usage: kivdbsetup CONNECT-STRING [--add-user UIN]\n"
            "  Creates the missing tables and indexes of the Kiv database.\n"
            "  --add-user UIN  also adds that user; the password (1 to %u characters)\n"
            "                  is the first line of standard input.\n"
            "  Exit status: 0 done, 1 failed, 2 usage, 3 the user exists already.\n",
            unsigned(kMaxPasswordLength));
    return EXIT_USAGE;
}

bool ParseUin(const char* text, long& uin)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    long long value = strtoll(text, &end, 10);
    // "10x1" stops at the x and fails on *end; empty text fails on end == text. The range is
    // checked on the long long, because long has 32 bits on Windows and 99999999999 would be cut
    // before the comparison.
    if (errno || end == text || *end || value < KIV_MIN_UIN || value > KIV_MAX_UIN)
        return false;
    uin = long(value);
    return true;
}

bool ReadPassword(std::string& password)
{
    char line[256];
    if (!fgets(line, sizeof line, stdin))
        return false;
    password = line;
    // fgets keeps the line end, and input from a Windows pipe may end in "\r\n", so both
    // characters are stripped before the length is checked.
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
        password.pop_back();
    SecureZeroMemory(line, sizeof line);
    return !password.empty() && password.size() <= kMaxPasswordLength;
}

std::string DatabaseName(const OdbcConnection& connection)
{
    char name[128] = "", version[128] = "";
    SQLSMALLINT length = 0;
    SQLGetInfo(connection.Dbc(), SQL_DBMS_NAME, name, sizeof name, &length);
    SQLGetInfo(connection.Dbc(), SQL_DBMS_VER, version, sizeof version, &length);
    return std::string(name) + " " + version;
}

} // namespace

int main(int argc, char** argv)
{
    long uin = 0;
    bool addUser = false;
    // Four arguments with some other option in the middle fall through to the second test, where
    // argc is not 2, and get the usage text.
    if (argc == 4 && strcmp(argv[2], "--add-user") == 0) {
        if (!ParseUin(argv[3], uin)) {
            fprintf(stderr, "kivdbsetup: a UIN is a number from %ld to %ld\n", KIV_MIN_UIN, KIV_MAX_UIN);
            return EXIT_USAGE;
        }
        addUser = true;
    } else if (argc != 2) {
        return Usage();
    }
    std::string password;
    if (addUser && !ReadPassword(password)) {
        fprintf(stderr, "kivdbsetup: standard input must start with a password of 1 to %u characters\n",
                unsigned(kMaxPasswordLength));
        return EXIT_USAGE;
    }

    OdbcConnection connection;
    std::string error;
    if (!connection.Connect(argv[1], &error)) {
        fprintf(stderr, "kivdbsetup: %s\n", error.c_str());
        return EXIT_FAILED;
    }
    printf("Connected to %s\n", DatabaseName(connection).c_str());
    if (!CreateKivSchema(connection, [](const std::string& line) { printf("%s\n", line.c_str()); })) {
        fprintf(stderr, "kivdbsetup: the database is not ready\n");
        return EXIT_FAILED;
    }
    printf("Tables and indexes are ready\n");
    if (!addUser)
        return EXIT_DONE;

    KivAddUserResult added = AddKivUser(connection, uin, password.c_str(), &error);
    // Wiped before the result is looked at, so that all three ways out below are covered.
    // ReadPassword accepted at least one character, so password[0] exists.
    SecureZeroMemory(&password[0], password.size());
    if (added == KIV_USER_EXISTS) {
        printf("User %ld already exists, left unchanged\n", uin);
        return EXIT_USER_EXISTS;
    }
    if (added != KIV_USER_ADDED) {
        fprintf(stderr, "kivdbsetup: user %ld: %s\n", uin, error.c_str());
        return EXIT_FAILED;
    }
    printf("Added user %ld\n", uin);
    return EXIT_DONE;
}
