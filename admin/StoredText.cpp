// Building and cutting the stored texts.
#include "StoredText.h"

namespace {

// A null text adds nothing, but the callers still write the separators around it, so the later
// fields keep their positions.
void AppendField(std::string& out, const char* text)
{
    if (text)
        out += text;
}

} // namespace

std::string AdminSenderFields(const char* email, char kind)
{
    std::string out = "Kiv Admin";
    out.append(3, BC_FIELD_SEPARATOR);
    AppendField(out, email);
    out += BC_FIELD_SEPARATOR;
    out += kind;
    out += BC_FIELD_SEPARATOR;
    return out;
}

std::string BuildOfflineStoredText(const char* email, const char* text)
{
    std::string out = AdminSenderFields(email, '3');
    AppendField(out, text);
    return out;
}

std::string BuildServerStoredText(const char* email, char kind, const char* subject, const char* body, const char* link,
                                  const char* buttonText)
{
    std::string out = AdminSenderFields(email, kind);
    const char* fields[] = {subject, body, link, buttonText};
    // Separators go between the four fields and not after the last, so null link and button texts
    // leave the text ending in two separators.
    for (int i = 0; i < 4; ++i) {
        if (i)
            out += BC_FIELD_SEPARATOR;
        AppendField(out, fields[i]);
    }
    return out;
}

// Rounds length + 1 up to whole parts: 449 bytes give 1 part, 450 give 2, and an empty text gives
// 1.
int CountTextParts(size_t length) { return int((length + 1 + BC_TEXT_PART_BYTES - 1) / BC_TEXT_PART_BYTES); }

std::string TextPart(const std::string& text, int index)
{
    const size_t start = size_t(index) * BC_TEXT_PART_BYTES;
    // The check covers the empty last part, such as index 1 of a 450-byte text, and keeps substr
    // from throwing on a start beyond the end.
    return start < text.size() ? text.substr(start, BC_TEXT_PART_BYTES) : std::string();
}
