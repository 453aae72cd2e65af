// What the tests of the browser link share: the browser stand-in program
// (browser_standin.exe beside the test program), run for one test, and
// values of the classes root set for one test.
#pragma once
#include <windows.h>
#include <fstream>
#include <sstream>
#include <string>

// The stand-in offers the "iExplore" DDE service and logs every request; it
// ends with the object.
class BrowserStandIn {
public:
    explicit BrowserStandIn(const std::string& log) : m_log(log)
    {
        DeleteFileA(log.c_str());
        m_ready = CreateEventA(nullptr, TRUE, FALSE, "KivBrowserStandInReady");
        m_quit = CreateEventA(nullptr, TRUE, FALSE, "KivBrowserStandInQuit");
        ResetEvent(m_quit);
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string program = self;
        program = program.substr(0, program.find_last_of('\\') + 1) + "browser_standin.exe";
        std::string command = "\"" + program + "\" \"" + log + "\" KivBrowserStandInReady KivBrowserStandInQuit";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_process)) {
            CloseHandle(m_process.hThread);
            HANDLE both[2] = {m_ready, m_process.hProcess};
            m_running = WaitForMultipleObjects(2, both, FALSE, 10000) == WAIT_OBJECT_0;
        }
    }
    ~BrowserStandIn()
    {
        SetEvent(m_quit);
        if (m_process.hProcess) {
            WaitForSingleObject(m_process.hProcess, 10000);
            CloseHandle(m_process.hProcess);
        }
        CloseHandle(m_ready);
        CloseHandle(m_quit);
    }
    BrowserStandIn(const BrowserStandIn&) = delete;
    BrowserStandIn& operator=(const BrowserStandIn&) = delete;
    bool Running() const { return m_running; }
    // The requests so far, one "topic|item" line each.
    std::string Log() const
    {
        std::ifstream in(m_log, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_log;
    HANDLE m_ready = nullptr;
    HANDLE m_quit = nullptr;
    PROCESS_INFORMATION m_process = {};
    bool m_running = false;
};

// A default value of the classes root, set for a test and put back as it
// was afterwards (the test prefix's own associations stay).
class ClassValue {
public:
    ClassValue(const char* key, const std::string& value) : m_key(key)
    {
        char old[1024];
        LONG size = sizeof old;
        m_had = RegQueryValueA(HKEY_CLASSES_ROOT, key, old, &size) == ERROR_SUCCESS;
        if (m_had)
            m_old = old;
        RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, value.c_str(), DWORD(value.size()));
    }
    ~ClassValue()
    {
        if (m_had)
            RegSetValueA(HKEY_CLASSES_ROOT, m_key.c_str(), REG_SZ, m_old.c_str(), DWORD(m_old.size()));
        else
            RegDeleteKeyA(HKEY_CLASSES_ROOT, m_key.c_str());
    }
    ClassValue(const ClassValue&) = delete;
    ClassValue& operator=(const ClassValue&) = delete;

private:
    std::string m_key;
    bool m_had = false;
    std::string m_old;
};
