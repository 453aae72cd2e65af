// Counting the field separators of a message text.
#include "MessageFields.h"

size_t CountFieldSeparators(const void* text, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(text);
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
        count += bytes[i] == BC_FIELD_SEPARATOR;
    return count;
}
