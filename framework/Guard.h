// The boundary of every procedure and loop that the framework runs for the
// program: an exception (most often an allocation that failed) costs the one
// message or thread, is told to the debugger, and never unwinds through the
// system's frames.
#pragma once
#include <windows.h>

#include <exception>

// Tells the debugger what escaped from where (nMsg 0: not a message).
void KivReportException(LPCSTR lpszWhere, UINT nMsg, LPCSTR lpszWhat);

// Runs f; FALSE when it threw.
template <class F>
BOOL KivRunGuarded(LPCSTR lpszWhere, UINT nMsg, F&& f)
{
    try {
        f();
        return TRUE;
    } catch (const std::exception& e) {
        KivReportException(lpszWhere, nMsg, e.what());
    } catch (...) {
        KivReportException(lpszWhere, nMsg, nullptr);
    }
    return FALSE;
}
