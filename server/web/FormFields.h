// The fields of a submitted form or a query ("name=value&..."), decoded as
// browsers encode them, and the user numbers that pages take from them.
#pragma once
#include <cstddef>
#include <cstdint>

// The value of the first field of that name (a field starts the data or
// follows "&"), decoded into output: "+" is a blank, "%" and two hex digits
// the byte they give; at most room - 1 bytes, then a NUL. 1 when the field
// was found (possibly empty), 0 when not.
int GetFormField(const char* data, const char* name, char* output, size_t room);
// The decimal number at the start of the text, read up to its first
// non-digit; 0 when there is none or it does not fit 32 bits.
uint32_t ReadUserNumber(const char* text);
