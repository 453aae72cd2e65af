// The fields inside message texts: the byte 0xFE separates them, so no
// field may hold it. Used where texts from outside the protocol (the
// administration pipe, the web form) become messages.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t BC_FIELD_SEPARATOR = 0xFE;

// How many separators the bytes hold.
size_t CountFieldSeparators(const void* text, size_t length);
