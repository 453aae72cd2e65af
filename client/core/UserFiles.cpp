// User files: a "[Kiv User]" card that another program hands over (a
// file of its own choosing, so only a small regular file is read), and the
// owner's own card in the "UIN Dir" folder.
#include "BCContact.h"
#include "BCOwner.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Environment.h"
#include "Openers.h"
#include "SafeFileName.h"
#include "Validation.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes in a user card from a file and writes the owner's card in the same "Name=value" form. An
// import runs from ReadSmallRegularFile through ParseCard to a checked number, and then to an
// existing record or a new unlisted contact. Both directions work on g_owner and do nothing
// without one. ImportUserFile returns 1 when it gets past its checks with a user who is not
// already known, and 0 in the other cases, even where it has opened a notice.
constexpr DWORD USER_FILE_LIMIT = 64 * 1024;
constexpr size_t LINE_LIMIT = 260;

// The file's text; false unless it is a regular file that could be read.
bool ReadSmallRegularFile(const char* path, std::string* text)
{
    // The attributes are looked at before opening, so that a folder, a device or a reparse point
    // is turned down without being touched.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // A name can pass the attribute check and still open something other than a disk file, so the
    // open handle is asked as well.
    bool ok = GetFileType(file) == FILE_TYPE_DISK;
    if (ok) {
        text->resize(USER_FILE_LIMIT);
        DWORD read = 0;
        // One read takes at most 65536 bytes; a longer file is cut there and still accepted. The
        // text then shrinks to the bytes that arrived.
        ok = ReadFile(file, &(*text)[0], USER_FILE_LIMIT, &read, nullptr) != 0;
        text->resize(read);
    }
    CloseHandle(file);
    return ok;
}

std::string Trim(std::string value)
{
    size_t first = value.find_first_not_of(" \t\r\n");
    size_t last = value.find_last_not_of(" \t\r\n");
    // A value of blanks alone has no first character to keep and becomes empty.
    return first == std::string::npos ? "" : value.substr(first, last - first + 1);
}

struct UserCard {
    std::string nick, last, first, email, uin;
};

bool ParseCard(const std::string& text, UserCard* card)
{
    size_t at = text.find("[Kiv User]");
    if (at == std::string::npos)
        return false;
    // From here on, at stands on the line break before the next line to read, so the rest of the
    // tag's own line is skipped.
    at = text.find('\n', at);
    const struct {
        const char* name;
        size_t limit;
        std::string UserCard::*field;
    } fields[] = {{"NickName=", 20, &UserCard::nick},
                  {"LastName=", 20, &UserCard::last},
                  {"FirstName=", 20, &UserCard::first},
                  {"Email=", 60, &UserCard::email},
                  {"UIN=", 10, &UserCard::uin}};
    while (at != std::string::npos && at < text.size()) {
        size_t end = text.find('\n', at + 1);
        std::string line = text.substr(at + 1, (end == std::string::npos ? text.size() : end) - at - 1);
        if (line.size() > LINE_LIMIT)
            line.resize(LINE_LIMIT);
        // Names must stand at the very start of a line and match in case. When a name occurs
        // twice, the later line wins.
        for (const auto& f : fields)
            if (line.compare(0, strlen(f.name), f.name) == 0) {
                std::string value = Trim(line.substr(strlen(f.name)));
                if (value.size() > f.limit)
                    value.resize(f.limit);
                card->*f.field = value;
            }
        // The break that ended this line starts the next one; after the last line it is npos,
        // which ends the loop.
        at = end;
    }
    return true;
}

} // namespace

int ImportUserFile(const char* path, int fromDde)
{
    if (!g_owner || !g_owner->GetUin() || !path)
        return 0;
    std::string text;
    UserCard card;
    if (!ReadSmallRegularFile(path, &text) || !ParseCard(text, &card))
        return 0;
    char* end = nullptr;
    long long uin = strtoll(card.uin.c_str(), &end, 10);
    // An empty text also leaves *end at zero, so it needs its own test. "123x" stops at the x and
    // is refused, and the bounds are those of the "uin" row in the field table.
    if (card.uin.empty() || *end || uin < 1001 || uin > 2147483646)
        return 0;
    if (fromDde)
        CoreLinks().ShowMainOnTop();
    BCContact* known = FindUserOrOwner(uint32_t(uin), -1);
    // Someone already known gets a notice, unless a window of that kind is already open for the
    // record.
    if (known) {
        if (!known->m_windows.ContainsKey(KIND_REASON))
            OpenReasonNotice(known, 12, KIND_REASON, nullptr);
        return 0;
    }
    BCContact* other = FindAnyUserByUin(uint32_t(uin));
    if (!other) {
        // A last name holding the 0xFE separator becomes empty; with a null window the check shows
        // no box.
        const char* last = card.last.size() <= 20 && ValidateTextBuffer(card.last.c_str(), nullptr, 20, 0, nullptr)
                               ? card.last.c_str()
                               : "";
        auto* user = new BCContact(LIST_STATE_NOT_LISTED, uint32_t(uin), card.nick.c_str(), card.first.c_str(), last,
                                   card.email.c_str(), AUTH_AUTHORIZE);
        InsertContact(user, 0, 1);
        other = user;
        // Without a login no message window can follow, so a notice is opened instead. The new
        // contact stays inserted although the result is 0.
        if (!CoreLinks().IsLoggedIn()) {
            OpenReasonNotice(other, 14, KIND_REASON, nullptr);
            return 0;
        }
    }
    if (CoreLinks().IsLoggedIn())
        OpenSendMessageWindow(other, nullptr);
    return 1;
}

void WriteUserCardFile()
{
    if (!g_owner)
        return;
    char folder[260];
    if (!ReadUinDir(folder, sizeof folder) || !folder[0])
        return;
    // The display name becomes a file name: no folder parts, no device.
    char name[200];
    if (!MakeSafeFileName(g_owner->GetDisplayName() ? g_owner->GetDisplayName() : "", name, sizeof name))
        return;
    std::string path = std::string(folder) + "\\" + name + ".uin";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return;
    // Unset texts are null in the owner's record, and "%s" must not be given null.
    auto text = [](const char* t) { return t ? t : ""; };
    fprintf(file, "[Kiv User]\nUIN=%u\nEmail=%s\nNickName=%s\nFirstName=%s\nLastName=%s\n", g_owner->GetUin(),
            text(g_owner->m_email), text(g_owner->m_nick), text(g_owner->m_firstName), text(g_owner->m_lastName));
    fclose(file);
}
