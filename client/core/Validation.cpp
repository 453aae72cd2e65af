// Input validation with the client's refusal texts.
#include "Validation.h"
#include "MessageBoxes.h"
#include "TextHelpers.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Checks typed input and answers 1 for acceptable or 0 for refused. Each refusal that has a text
// passes through here: the box appears only with a window, so a null window turns the same check
// into a silent one. Format builds the texts that name a field, and ValidateTextField only looks
// up the name before handing over to ValidateTextBuffer.
int Refuse(CWnd* window, const std::string& text, const char* caption = nullptr)
{
    if (window)
        ShowMessageText(text.c_str(), caption, MB_OK | MB_ICONHAND, window);
    return 0;
}

std::string Format(const char* format, const char* name)
{
    char text[512];
    snprintf(text, sizeof text, format, name ? name : "");
    return text;
}

} // namespace

int ValidateTextBuffer(const char* text, const char* fieldName, int, int refuseQuote, CWnd* window)
{
    // A missing text counts as acceptable here, while the number, file name and email checks
    // refuse it.
    if (!text)
        return 1;
    if (strchr(text, USER_FIELD_SEPARATOR))
        return Refuse(window, Format("The field '%s' can't contain escape chars", fieldName));
    if (refuseQuote && strchr(text, '\''))
        return Refuse(window, Format("The field '%s' can't contain the char \"'\" ", fieldName));
    return 1;
}

int ValidateTextField(const char* text, UINT fieldNameId, int length, int refuseQuote, CWnd* window)
{
    std::string name = fieldNameId ? LoadResourceText(fieldNameId) : std::string();
    return ValidateTextBuffer(text, name.c_str(), length, refuseQuote, window);
}

int ValidateIntegerField(const char* text, const char* fieldName, long long minimum, long long maximum, CWnd* window)
{
    // The digits must reach the end of the text, so "-5", " 5" and "5a" are all refused.
    if (!text || !*text || strspn(text, "0123456789") != strlen(text))
        return Refuse(window, Format("The field %s is not a valid integer number", fieldName));
    // Wide enough that no run of digits wraps before the range check.
    unsigned long long value = 0;
    // Past 10^17 the value stops growing, so it never exceeds 10^18 + 9 and the signed casts below
    // stay exact. Excess digits are ignored by then, which works for maximums up to 10^17.
    for (const char* p = text; *p; ++p)
        value = value > 100000000000000000ULL ? value : value * 10 + unsigned(*p - '0');
    if ((long long)value < minimum || (long long)value > maximum) {
        char message[512];
        snprintf(message, sizeof message, "The field %s is out of range (%lld-%lld)", fieldName ? fieldName : "",
                 minimum, maximum);
        return Refuse(window, message);
    }
    return 1;
}

int ValidateFileName(const char* name, CWnd* window)
{
    if (!name || !*name || *name == ' ')
        return Refuse(window, "You must type a filename");
    if (strpbrk(name, "\r\n\t\\/:*?\"<>|"))
        return Refuse(window, "A filename cannot contain any of the following characters: \\/:*?\"<>|", "Error");
    return 1;
}

int IsValidEmail(const char* text)
{
    if (!text || strchr(text, ' '))
        return 0;
    const char* at = strchr(text, '@');
    // There must be something on both sides of the first @: "a@b" passes, "@b" and "a@" do not.
    return at && at != text && at[1] ? 1 : 0;
}
