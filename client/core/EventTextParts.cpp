// Reading the parts of event texts and blocks, bounded by their lengths.
#include "EventTextParts.h"
#include "BCContact.h"
#include "SafeFileName.h"
#include "TextHelpers.h"
#include <cstring>

namespace {

constexpr size_t kUrlDescriptionLimit = 511;
constexpr size_t kBroadcastFieldLimit = 2001;
constexpr size_t kContactNameLimit = 31;
constexpr size_t kFolderNameLimit = 64;

// The next separated field from text, advancing it past the separator; the
// end of the text ends the last field.
std::string NextField(const char*& text, size_t limit)
{
    // The limit shortens the copy alone: text still moves past the whole field, so the tail of a
    // cut field never turns up in the next one. After the last field text rests on the terminating
    // NUL, and further calls return empty strings.
    const char* end = strchr(text, USER_FIELD_SEPARATOR);
    size_t length = end ? size_t(end - text) : strlen(text);
    std::string field(text, length < limit ? length : limit);
    text = end ? end + 1 : text + length;
    return field;
}

bool HasText(const char* text) { return text && *text; }

} // namespace

bool SplitUrlText(const char* text, std::string& description, std::string& address)
{
    description.clear();
    address.clear();
    if (!text)
        return false;
    const char* separator = strchr(text, USER_FIELD_SEPARATOR);
    size_t length = separator ? size_t(separator - text) : strlen(text);
    description.assign(text, length < kUrlDescriptionLimit ? length : kUrlDescriptionLimit);
    // The description is already filled here, so a caller can still show it when the result is
    // false. A separator at the very end also gives false, through the empty address.
    if (!separator)
        return false;
    address = separator + 1;
    return !address.empty();
}

BCBroadcastParts ParseBroadcastText(const char* text, uint32_t senderUin)
{
    BCBroadcastParts parts;
    if (!text)
        return parts;
    if (senderUin == 1)
        text = SkipUserFields(text);
    // Counted after the server's user fields are skipped, since their separators would raise the
    // count, and before NextField moves text. With two separators, three fields, the third is
    // dropped and url stays empty.
    int separators = 0;
    for (const char* at = text; (at = strchr(at, USER_FIELD_SEPARATOR)) != nullptr; ++at)
        ++separators;
    parts.subject = NextField(text, kBroadcastFieldLimit);
    parts.body = NextField(text, kBroadcastFieldLimit);
    // Without all four fields there is no address and no button.
    if (separators >= 3) {
        parts.url = NextField(text, kBroadcastFieldLimit);
        parts.button = NextField(text, kBroadcastFieldLimit);
    }
    return parts;
}

std::vector<BCContactsEntry> ParseContactsBlock(const void* block, int length)
{
    std::vector<BCContactsEntry> entries;
    auto* bytes = static_cast<const unsigned char*>(block);
    if (!bytes || length < 2)
        return entries;
    // Little-endian, like the numbers below. The count comes from the block, so the length checks
    // in the loop, not the count, decide where reading ends.
    int count = bytes[0] | bytes[1] << 8;
    int at = 2;
    for (int i = 0; i < count; ++i) {
        if (length - at < 6)
            break;
        BCContactsEntry entry;
        entry.uin = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
                    | uint32_t(bytes[at + 3]) << 24;
        int nameLength = bytes[at + 4] | bytes[at + 5] << 8;
        at += 6;
        // Comparing with the bytes left keeps the sum from running past the block. With length 13
        // and one entry, at is 8 here: a name length of 5 fits exactly, 6 ends the loop and drops
        // the entry.
        if (nameLength > length - at)
            break;
        const char* name = reinterpret_cast<const char*>(bytes + at);
        // The name ends at its NUL or at its stated length, whichever comes first. The position
        // below moves by the stated length, so neither a missing NUL nor a name cut to 31
        // characters shifts the next entry.
        size_t used = strnlen(name, size_t(nameLength));
        entry.name.assign(name, used < kContactNameLimit ? used : kContactNameLimit);
        at += nameLength;
        entries.push_back(entry);
    }
    return entries;
}

std::string UserFolderName(const BCContact* sender)
{
    if (!sender)
        return std::string();
    char uinText[16];
    snprintf(uinText, sizeof uinText, "%u", sender->GetUin());
    const char* name = HasText(sender->m_alias) ? sender->m_alias : HasText(sender->m_nick) ? sender->m_nick : uinText;
    std::string cut(name, strnlen(name, kFolderNameLimit));
    char safe[kFolderNameLimit + 1];
    // The UIN text is digits alone, so it can serve as a folder name when the alias or nickname
    // cannot.
    if (MakeSafeFileName(cut.c_str(), safe, sizeof safe))
        return safe;
    return uinText;
}
