// The access list of the administration pipe, and of the service's
// Parameters key that holds the connect string: the local administrators
// and the system account, nobody else.
#pragma once
#include <windows.h>

// Security attributes whose descriptor admits only those two; freed with
// the object.
class BCPipeSecurity {
public:
    BCPipeSecurity() = default;
    ~BCPipeSecurity();
    BCPipeSecurity(const BCPipeSecurity&) = delete;
    BCPipeSecurity& operator=(const BCPipeSecurity&) = delete;

    // 0 when the descriptor cannot be built.
    int Build();
    SECURITY_ATTRIBUTES* Get() { return m_descriptor ? &m_attributes : nullptr; }
    // Replaces the key's access list with this one (the key needs WRITE_DAC);
    // the registry's result.
    LONG ApplyToKey(HKEY key);

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes = {};
};

// The descriptor's text: a protected list (nothing inherited) that grants
// all access to BUILTIN\Administrators and to LocalSystem.
constexpr const char* BC_PIPE_SECURITY = "D:P(A;;GA;;;BA)(A;;GA;;;SY)";
