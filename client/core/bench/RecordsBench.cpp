// Timing of the owner's record files, run by hand (not a test):
//   client_records_bench.exe --dir D --uin N [--contacts C] [--events E]
//       [--export F] [--import F] [--read-only] [--dump]
// The owner, SOCKS5 and POP3 passwords come on three lines of standard
// input. Writes an owner with C contacts and E events (5,000 of them to the
// first contact), reads it back in a new process, appends and rewrites one
// contact, loads the first contact's events, builds the address tree, and
// exports and imports. Each figure is set against a floor measured in the
// same run: the same bytes written and read as plain files.
#include "AddressBook.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "OwnerEventFiles.h"
#include "RecordKeys.h"
#include "Registry.h"
#include "ZCMemoryStream.h"
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Times the writing, reading, rewriting, exporting and importing of an owner's record files. main
// fills these options and the three passwords, then runs one of two modes. RunFull deletes the old
// files and writes new ones, and starts the program again through ReadInNewProcess, so that
// reading begins with nothing in memory; RunReadOnly is that second process and prints the line
// the first one parses. The steps share g_userDatabase and g_historyDatabase, which
// SetUpOwnerFiles and OpenDatabases must prepare. Report sets each time against one from Floor.
struct Options {
    std::string dir, exportPath, importPath;
    uint32_t uin = 0;
    int contacts = 1000;
    int events = 10000;
    bool readOnly = false, dump = false;
    std::string passwords[3];
};

double Now()
{
    using namespace std::chrono;
    // A steady clock, so a change of the system time cannot distort a difference.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Writes and reads back the bytes as plain files, one call per record.
double Floor(const std::string& dir, int records, int recordSize)
{
    std::string path = dir + "\\floor.bin";
    std::vector<char> record(size_t(recordSize), 'x');
    double start = Now();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    for (int i = 0; i < records; ++i) {
        DWORD written;
        WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
    }
    // Without the flush, the floor could end while the bytes were still waiting in the system's
    // cache.
    FlushFileBuffers(file);
    CloseHandle(file);
    // Opening the file again puts the position back at its start for reading.
    file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    for (int i = 0; i < records; ++i) {
        DWORD read;
        ReadFile(file, record.data(), DWORD(record.size()), &read, nullptr);
    }
    CloseHandle(file);
    DeleteFileA(path.c_str());
    return Now() - start;
}

void Report(const char* what, double ms, int records, double floorMs)
{
    // Either divisor may be zero and then prints 0. For example, 5 ms over 1000 records is 5.00 us
    // each.
    printf("%-34s %9.1f ms %9.2f us/record  %6.1fx floor\n", what, ms, records ? ms * 1000.0 / records : 0.0,
           floorMs > 0 ? ms / floorMs : 0.0);
}

int RecordSize(BCContact& contact)
{
    // Serializes into memory to learn the length, so the floor can use records of a matching size
    // without touching the real files.
    ZCMemoryStream s;
    contact.Serialize(s, ZC_MODE_WRIT);
    return s.GetPosition() + 4;
}

void SetUpOwnerFiles(const Options& o)
{
    // The directory and the owner's key are set before the database is set up. The base path ends
    // in the number, as in "D\2001", and RunFull builds the other files' names from the same
    // start.
    snprintf(g_databaseDir, sizeof g_databaseDir, "%s", o.dir.c_str());
    SetOwnerKey(o.uin);
    char base[300];
    snprintf(base, sizeof base, "%s\\%u", o.dir.c_str(), unsigned(o.uin));
    g_userDatabase.Setup(base, o.uin, 1, 5);
}

std::string TextHex(const BCEvent& e)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const char* text = e.GetText();
    // A contacts event is measured by its block length, since strlen would stop at the first zero
    // byte; for the other kinds a null text counts as empty.
    size_t length = e.m_kind == EVENT_CONTACTS ? size_t(e.GetBlockLength()) : text ? strlen(text) : 0;
    for (size_t i = 0; i < length; ++i) {
        // The cast keeps bytes above 127 from becoming negative indexes. The letter A (0x41) gives
        // "41".
        out += digits[uint8_t(text[i]) >> 4];
        out += digits[uint8_t(text[i]) & 15];
    }
    return out;
}

// Reads the owner and every contact; checks the owner's password.
int ReadBack(const Options& o, std::vector<BCContact*>& contacts, BCOwner& owner)
{
    SetUpOwnerFiles(o);
    if (!g_userDatabase.Open() || !g_userDatabase.BeginRead())
        return -1;
    int records = 0;
    for (BCIndexEntry* entry = g_userDatabase.GetIndex().GetFirst(); entry; entry = entry->Next()) {
        // This key ends the walk even if further entries follow.
        if (entry->key == RECORD_KEY_END)
            break;
        // Free slots and keys below 1 hold no user record.
        if (entry->key == RECORD_KEY_FREE || entry->key < 1)
            continue;
        // The owner is stored under the owner's own number, which tells that record from the
        // contacts.
        if (entry->key == int32_t(o.uin)) {
            if (!g_userDatabase.ReadObject(entry, &owner))
                return -1;
        } else {
            auto* contact = new BCContact;
            if (!g_userDatabase.ReadObject(entry, contact)) {
                // Not yet in the list, so it is deleted here; contacts read earlier stay with the
                // caller.
                delete contact;
                return -1;
            }
            contacts.push_back(contact);
        }
        ++records;
    }
    g_userDatabase.EndRead();
    // The password can be compared only once the owner's record is read. A record without one also
    // gives -2, which the caller reports differently from a read failure.
    if (!owner.m_password || o.passwords[0] != owner.m_password)
        return -2;
    return records;
}

int RunReadOnly(const Options& o)
{
    std::vector<BCContact*> contacts;
    BCOwner owner;
    double start = Now();
    int records = ReadBack(o, contacts, owner);
    // Covers setting up, opening and reading, but neither the dump nor the clean-up.
    double ms = Now() - start;
    if (records < 0) {
        fprintf(stderr, records == -2 ? "wrong owner password\n" : "cannot read the owner's records\n");
        return 1;
    }
    // ReadInNewProcess scans for exactly this form at the start of the output, so nothing may be
    // printed before it and both must change together.
    printf("read %d %.3f\n", records, ms);
    if (o.dump) {
        // Events are kept apart from the user records, so these databases are opened only when a
        // dump needs them.
        owner.OpenDatabases();
        for (BCContact* c : contacts) {
            printf("contact %u %d %s\n", unsigned(c->GetUin()), int(c->GetState()), c->m_nick ? c->m_nick : "");
            c->LoadStoredEvents();
            for (int i = 0; c->m_storedEvents && i < c->m_storedEvents->GetCount(); ++i) {
                auto* e = static_cast<BCEvent*>(c->m_storedEvents->GetAt(i));
                printf("event %u %d %d %d %d %s\n", unsigned(e->m_uin), int(e->m_kind), int(e->m_direction),
                       int(e->m_outcome), int(e->m_time.GetTime()), TextHex(*e).c_str());
            }
            // Freed contact by contact, so that a dump holds the events of one at a time.
            c->FreeStoredEvents();
        }
    }
    for (BCContact* c : contacts)
        delete c;
    return 0;
}

// This program again with --read-only; its figure, or -1.
double ReadInNewProcess(const Options& o, int& records)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command =
        std::string("\"") + self + "\" --read-only --dir \"" + o.dir + "\" --uin " + std::to_string(o.uin);
    // Lets the child inherit the pipe handles, which it needs as its standard input and output.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    CreatePipe(&inRead, &inWrite, &inherit, 0);
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    // The parent's ends must stay out of the child: a child holding a copy of inWrite would never
    // see the end of its own input.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // The parent drops its copies of the child's ends. While it held outWrite, the read loop below
    // would never see the pipe close.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    // Passed by pipe, so the passwords do not appear on the command line. The child reads them as
    // three lines, in this order.
    std::string input = o.passwords[0] + "\n" + o.passwords[1] + "\n" + o.passwords[2] + "\n";
    DWORD written;
    WriteFile(inWrite, input.data(), DWORD(input.size()), &written, nullptr);
    CloseHandle(inWrite);
    std::string output;
    char buffer[4096];
    DWORD n;
    // Runs until the child closes its output. Reading comes before the wait for its exit, because
    // a child blocked on a full pipe would never finish.
    while (ReadFile(outRead, buffer, sizeof buffer, &n, nullptr) && n > 0)
        output.append(buffer, n);
    CloseHandle(outRead);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    double ms = -1;
    // The time is the child's own figure, so starting the process is not counted in it.
    if (code != 0 || sscanf(output.c_str(), "read %d %lf", &records, &ms) != 2)
        return -1;
    return ms;
}

int RunFull(const Options& o)
{
    SetUpOwnerFiles(o);
    g_userDatabase.DeleteFiles();
    for (const char* suffix : {"msg", "snd", "ign"})
        BCRecordDatabase::DeleteRecordFilePair((o.dir + "\\" + std::to_string(o.uin) + suffix).c_str());
    DeleteFileA((o.dir + "\\" + std::to_string(o.uin) + "ph.idx").c_str());
    // Set up afresh after the deletion; the first call was needed so that the database knew which
    // files to delete.
    SetUpOwnerFiles(o);
    g_userDatabase.Open();

    BCOwner owner(o.uin);
    owner.SetNick("Bench");
    owner.SetPassword(o.passwords[0].c_str());
    owner.m_savePassword = 1;
    BCPreferences::SetSocksPassword(o.passwords[1].c_str());
    owner.m_preferences.SetPopPassword(o.passwords[2].c_str());
    SetAddressBookOwner(&owner);

    std::vector<BCContact*> contacts;
    for (int i = 0; i < o.contacts; ++i) {
        char nick[32];
        snprintf(nick, sizeof nick, "contact%d", i);
        // Contacts take the numbers right after the owner's: owner 2001 with 1000 contacts uses
        // 2002 to 3001. No key is shared.
        contacts.push_back(new BCContact(2, o.uin + 1 + uint32_t(i), nick, "First", "Last", "mail@example", 0));
    }
    // The first contact stands for all in the floor; 64 is used when there is none.
    int contactSize = contacts.empty() ? 64 : RecordSize(*contacts[0]);
    // One more than the contacts, for the owner's record.
    double floorContacts = Floor(o.dir, o.contacts + 1, contactSize);

    double start = Now();
    g_userDatabase.StoreObject(1, int32_t(o.uin), &owner);
    for (BCContact* c : contacts)
        g_userDatabase.StoreObject(1, int32_t(c->GetUin()), c);
    double writeContacts = Now() - start;
    Report("owner and contacts written", writeContacts, o.contacts + 1, floorContacts);

    owner.OpenDatabases();
    std::vector<BCEvent*> events;
    start = Now();
    for (int i = 0; i < o.events && !contacts.empty(); ++i) {
        // The first 5,000 go to contact 0 and the rest go round: with 1000 contacts, event 5001
        // goes to contact 1.
        BCContact* to = contacts[i < 5000 ? 0 : size_t(i) % contacts.size()];
        auto* e = new BCEvent(EVENT_MESSAGE, to->GetUin(), "A message of the benchmark, of ordinary length.");
        e->m_direction = i % 2;
        g_historyDatabase.StoreObject(1, int32_t(to->GetUin()), e);
        // Kept until the clock has been read, so that deleting them is not timed.
        events.push_back(e);
    }
    double writeEvents = Now() - start;
    ZCMemoryStream sample;
    if (!events.empty())
        events[0]->Serialize(sample, ZC_MODE_WRIT);
    double floorEvents = Floor(o.dir, o.events, sample.GetPosition() + 4);
    Report("events written", writeEvents, o.events, floorEvents);
    for (BCEvent* e : events)
        delete e;
    events.clear();

    int records = 0;
    double readMs = ReadInNewProcess(o, records);
    // The owner counts too, so 1000 contacts must come back as 1001 records.
    if (readMs < 0 || records != o.contacts + 1) {
        fprintf(stderr, "reading back in a new process failed (%d records)\n", records);
        return 1;
    }
    Report("read in a new process", readMs, records, floorContacts);

    // Takes the first number after the contacts, so its key is new.
    BCContact extra(2, o.uin + 1 + uint32_t(o.contacts), "extra", nullptr, nullptr, nullptr, 0);
    start = Now();
    BCIndexEntry* entry = g_userDatabase.StoreObject(1, int32_t(extra.GetUin()), &extra);
    // The new nick is as long as the old one, so the rewritten record keeps its length.
    extra.SetNick("extrb");
    g_userDatabase.RewriteObject(entry, int32_t(extra.GetUin()), &extra);
    Report("one contact appended and rewritten", Now() - start, 2, Floor(o.dir, 2, contactSize));

    if (!contacts.empty()) {
        start = Now();
        contacts[0]->LoadStoredEvents();
        // The list may be null when nothing was loaded. With the defaults this counts contact 0's
        // 5,000 events and its share of the rest.
        int loaded = contacts[0]->m_storedEvents ? contacts[0]->m_storedEvents->GetCount() : 0;
        Report("events of one contact loaded", Now() - start, loaded, Floor(o.dir, loaded, sample.GetPosition() + 4));
        contacts[0]->FreeStoredEvents();
    }

    BCPtrArray users;
    for (BCContact* c : contacts)
        users.Add(c);
    start = Now();
    PrepareAddressBook(&users);
    // The tree is saved and cleared first, so the load that follows has to read it back from disk.
    SaveAndClearAddressBook();
    LoadAddressTree();
    Report("address tree built, saved, read", Now() - start, o.contacts, Floor(o.dir, o.contacts, 14));
    // The array only borrowed the contacts; the vector deletes them further down.
    users.RemoveAll();
    ClearAddressTree(&g_addressRoot);

    if (!o.exportPath.empty()) {
        start = Now();
        bool ok = ExportAddressBook(o.exportPath.c_str());
        Report(ok ? "export" : "export FAILED", Now() - start, o.contacts + 1, floorContacts);
    }
    if (!o.importPath.empty()) {
        start = Now();
        bool ok = ImportAddressBook(o.importPath.c_str());
        // An import's record count is known only afterwards, from the users it left in
        // g_otherUsers. Its floor is still that of the written contacts.
        Report(ok ? "import" : "import FAILED", Now() - start, g_otherUsers.GetCount(), floorContacts);
        ClearAddressBook();
    }
    for (BCContact* c : contacts)
        delete c;
    // The owner is a local object, so the address book must let go of it before this returns.
    SetAddressBookOwner(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the value it takes. An option at the end of the line gets an empty text, so
        // a bare "--dir" ends in the usage message.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--dir")
            o.dir = next();
        else if (a == "--uin")
            o.uin = uint32_t(strtoul(next().c_str(), nullptr, 10));
        else if (a == "--contacts")
            o.contacts = atoi(next().c_str());
        else if (a == "--events")
            o.events = atoi(next().c_str());
        else if (a == "--export")
            o.exportPath = next();
        else if (a == "--import")
            o.importPath = next();
        else if (a == "--read-only")
            o.readOnly = true;
        else if (a == "--dump")
            o.dump = true;
        else {
            fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // Record keys are signed 32-bit numbers up to 2147483647, so this limit on the owner's number
    // leaves room for the contacts counted up from it.
    if (o.dir.empty() || o.uin == 0 || o.uin > 2000000000u || o.contacts < 0 || o.events < 0) {
        fprintf(stderr, "usage: client_records_bench --dir D --uin N [--contacts C] [--events E] [--export F] "
                        "[--import F] [--read-only] [--dump]\n");
        return 2;
    }
    // Both modes read the three lines. Missing lines stay empty, and a carriage return left by the
    // input is cut off so that it cannot become part of a password.
    for (std::string& line : o.passwords) {
        std::getline(std::cin, line);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
    }
    CreateDirectoryA(o.dir.c_str(), nullptr);
    // Done before either mode opens or writes the owner's records.
    InstallOwnerRecordKeys();
    return o.readOnly ? RunReadOnly(o) : RunFull(o);
}
