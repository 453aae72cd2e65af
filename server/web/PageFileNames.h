// The names of the generated page files, "_tmp_00.html" to "_tmp_99.html"
// in the web root. A name is taken by creating its file; a file that no
// page of this process still needs (left over from an earlier run, or one
// the web thread could not delete) is removed when its name is wanted, so
// stale files never use the names up.
#pragma once
#include <windows.h>
#include <cstdint>

constexpr int BC_PAGE_FILE_NAMES = 100;
// A page handed to the web thread is opened there at once and deleted when
// sent, or when its connection ends, idle, within a minute; until then its
// file stays its own.
constexpr uint32_t BC_PAGE_FILE_HOLD_SECONDS = 60;

struct BCPageFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    int number = -1;
    char name[16] = "";
    char path[260] = "";
};

class BCPageFileNames {
public:
    // Creates the first free page file, open for writing; false when all
    // names are in use or the file cannot be made.
    bool Create(const char* webRoot, BCPageFile* file);
    // The page is written and goes to the web thread.
    void HandOver(int number);
    // The page was dropped before it went out; its file is already deleted.
    void Release(int number);

private:
    bool m_writing[BC_PAGE_FILE_NAMES] = {};
    uint32_t m_handedOver[BC_PAGE_FILE_NAMES] = {};
    bool m_everHandedOver[BC_PAGE_FILE_NAMES] = {};
};
