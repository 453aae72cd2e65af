// The main server thread as test rigs run it: start-up goes on past the
// parts a test leaves out (no pool, no pipe, no web gateway).
#pragma once
#include "BCServerThread.h"

class BCPartialServerThread : public BCServerThread {
public:
    using BCServerThread::BCServerThread;

protected:
    bool SkipsMissingParts() const override { return true; }
};
