// The stream library's only exception: one 32-bit error code (1 for every
// failed read, write or open in this system).
#pragma once
#include <cstdint>

class ZCException {
public:
    explicit ZCException(uint32_t code) : m_code(code) {}
    uint32_t GetCode() const { return m_code; }

private:
    uint32_t m_code;
};
