// The local bookmark pages of received URLs: an index with one row and the
// last date per contact, and a page per contact with a row per URL; every
// rewrite goes through a temporary copy, so an error leaves the old page.
// Also the start-up steps that install the index's shortcut and register
// the client as Netscape's viewer of its own type.
#include "BCBrowserLink.h"
#include "BCContact.h"
#include "BCExternalApp.h"
#include "DateTime.h"
#include "Environment.h"
#include "LinkSafety.h"
#include "StringUtil.h"
#include "Registry.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Records a received URL in two HTML pages by looking for marker texts in them. AddToBookmarkPage
// finds the paths, RewriteBookmarkPage renews the contact's date in the index or adds a row, and
// CreateBookmarkPage then adds the URL to the contact's own page. Both rewrites run CopyLines with
// an edit that carries its progress from line to line, and ReplaceWithCopy puts the result in
// place. The markers must match the templates and the text that IndexRow writes, or later rewrites
// no longer find their spot.
constexpr const char* DATE_END = "<!UINDATEEND>";
constexpr const char* TABLE_END = "</TABLE>";
constexpr const char* USER_NAME = "<!USERNAME>";
constexpr const char* CELL = "<TD ALIGN=\"Center\" VALIGN=\"Middle\">";
constexpr const char* ROW = "<TR ALIGN=\"Center\" VALIGN=\"Middle\">";
// A longer line reaches the edit in pieces, and only the last piece carries the newline.
constexpr int LINE_SIZE = 520; // 519 characters a line and the NUL

std::string Today()
{
    char date[64] = "";
    kivclient::BCDateTime now;
    now.FormatDate(date, sizeof date, LOCAL_TIME_ZONE);
    return date;
}

std::string UinText(const BCContact* contact) { return std::to_string(contact->GetUin()); }

// Control characters go first, then the rest is escaped, since the name comes from the contact and
// lands in HTML. A contact without a name gives an empty text.
std::string DisplayName(const BCContact* contact)
{
    return EscapeHtml(StripControlChars(contact->GetDisplayName() ? contact->GetDisplayName() : "").c_str());
}

// The link is relative, so the index and the contact pages must share a folder: UIN 1001 links to
// 1001.html and gets the date marker UINDATE1001, which RewriteBookmarkPage looks for next time.
std::string IndexRow(const BCContact* contact)
{
    const std::string uin = UinText(contact);
    return std::string(ROW) + "\n" + CELL + " <A HREF=\"" + uin + ".html\">" + DisplayName(contact) + "</A> </TD>\n"
           + CELL + "<!UINDATE" + uin + ">" + Today() + "<!UINDATEEND></TD>\n</TR>\n";
}

// The URL serves as both link target and link text, so it is escaped for both. A null name shows
// as empty quotes, but url itself must not be null.
std::string UrlRow(const char* url, const char* name)
{
    const std::string u = EscapeHtml(StripControlChars(url).c_str());
    return std::string(ROW) + " \n" + CELL + " <A HREF=\"" + u + "\">" + u + "</A> </TD>\n" + CELL + "\""
           + EscapeHtml(StripControlChars(name ? name : "").c_str()) + "\"</TD>\n" + CELL + Today() + "</TD>\n</TR>\n";
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// A temporary file for a rewrite; false when none can be named.
bool TempCopyName(std::string* name)
{
    char temp[MAX_PATH];
    if (!MakeTempFileName(temp, "htm"))
        return false;
    *name = temp;
    return true;
}

// The copy takes the page's place; false leaves the page as it was.
bool ReplaceWithCopy(const std::string& copy, const char* page)
{
    const bool ok = CopyFileA(copy.c_str(), page, FALSE) != 0;
    // The temporary file goes whether or not the copy worked, so callers have nothing to clean up
    // after this call.
    DeleteFileA(copy.c_str());
    return ok;
}

// Copies in to out line by line; edit may rewrite a line (returns true
// when it did). Any read or write error answers false.
template <class Edit>
bool CopyLines(const char* in, const char* out, Edit edit)
{
    FILE* from = fopen(in, "r");
    if (!from)
        return false;
    FILE* to = fopen(out, "w");
    if (!to) {
        fclose(from);
        return false;
    }
    char line[LINE_SIZE];
    bool ok = true;
    while (ok && fgets(line, sizeof line, from)) {
        std::string written;
        // When edit answers false, whatever it put into written is discarded and the line goes out
        // unchanged, with the newline that fgets kept.
        if (!edit(std::string(line), &written))
            written = line;
        ok = fputs(written.c_str(), to) >= 0;
    }
    // fgets returns null both at the end of the file and on a read error; only ferror tells them
    // apart.
    ok = ok && !ferror(from);
    fclose(from);
    // fclose flushes the last buffered output, so a full disk may show only here. It stands first
    // in the expression so that the file is closed even when ok is already false.
    ok = fclose(to) == 0 && ok;
    return ok;
}

} // namespace

// Answers 1 when both pages were written, 0 when a rewrite failed, and -1 when a path or a
// temporary name could not be had.
int AddToBookmarkPage(const BCContact* contact, const char* url, const char* name)
{
    char indexTemplate[MAX_PATH], pageTemplate[MAX_PATH], indexPage[MAX_PATH], folder[MAX_PATH];
    if (!GetBookmarkPath(indexTemplate, sizeof indexTemplate, "Menu")
        || !GetBookmarkPath(pageTemplate, sizeof pageTemplate, "User")
        || !GetBookmarkPath(indexPage, sizeof indexPage, "Dest") || !GetBookmarkPath(folder, sizeof folder, nullptr))
        return -1;
    return RewriteBookmarkPage(indexTemplate, pageTemplate, indexPage, folder, contact, url, name);
}

int RewriteBookmarkPage(const char* indexTemplate, const char* pageTemplate, const char* indexPage,
                        const char* pageFolder, const BCContact* contact, const char* url, const char* name)
{
    // The closing bracket belongs to the marker: without it, UIN 100 would also match the row of
    // UIN 1001.
    const std::string marker = "<!UINDATE" + UinText(contact) + ">";
    if (!Exists(indexPage))
        CopyFileA(indexTemplate, indexPage, TRUE);
    std::string copy;
    if (!TempCopyName(&copy))
        return -1;
    // 0 while searching, 1 inside an old date that runs over several lines, 2 once the index is
    // changed. In state 2 the remaining lines are copied as they are.
    int state = 0;
    const bool ok = CopyLines(indexPage, copy.c_str(), [&](const std::string& line, std::string* out) {
        if (state == 1) {
            // The old date's lines are dropped up to its end marker.
            const size_t end = line.find(DATE_END);
            if (end == std::string::npos) {
                out->clear();
                return true;
            }
            *out = line.substr(end);
            state = 2;
            return true;
        }
        if (state != 0)
            return false;
        // The marker is tried before the table's end, so a contact that already has a row gets a
        // new date and no second row.
        const size_t at = line.find(marker);
        if (at != std::string::npos) {
            *out = line.substr(0, at) + marker + Today() + " ";
            // The search starts behind the marker, and the end marker is kept in the output so
            // that the next rewrite can find the date again.
            const size_t end = line.find(DATE_END, at + marker.size());
            if (end != std::string::npos) {
                *out += line.substr(end);
                state = 2;
            } else {
                state = 1;
            }
            return true;
        }
        // Reaching the table's end in state 0 means the contact has no row yet, so one is inserted
        // just before the closing tag.
        const size_t table = line.find(TABLE_END);
        if (table != std::string::npos) {
            *out = line.substr(0, table) + IndexRow(contact) + line.substr(table) + " ";
            state = 2;
            return true;
        }
        return false;
    });
    // State 0 here means neither marker nor table end was found, and state 1 that the old date
    // never ended. In both cases the copy is dropped and the index stays.
    if (!ok || state != 2) {
        DeleteFileA(copy.c_str());
        return 0;
    }
    if (!ReplaceWithCopy(copy, indexPage))
        return 0;
    // The index is already replaced at this point; a failure in the contact's page does not undo
    // its new date.
    return CreateBookmarkPage(pageFolder, pageTemplate, contact, url, name);
}

int CreateBookmarkPage(const char* pageFolder, const char* pageTemplate, const BCContact* contact, const char* url,
                       const char* name)
{
    const std::string page = std::string(pageFolder) + "\\" + UinText(contact) + ".html";
    if (!Exists(page.c_str())) {
        bool named = false;
        const bool ok = CopyLines(pageTemplate, page.c_str(), [&](const std::string& line, std::string* out) {
            // Only the first user name marker is filled in; after that, named turns the search
            // off.
            const size_t at = named ? std::string::npos : line.find(USER_NAME);
            if (at == std::string::npos)
                return false;
            *out = line.substr(0, at) + DisplayName(contact) + " " + line.substr(at + strlen(USER_NAME)) + " ";
            named = true;
            return true;
        });
        // A half-made page must not stay: the next call would find it, skip the template and try
        // to add rows to it.
        if (!ok || !named) {
            DeleteFileA(page.c_str());
            return 0;
        }
    }
    std::string copy;
    if (!TempCopyName(&copy))
        return -1;
    // The row goes before the first table end, so new URLs come last. A URL received twice gets
    // two rows.
    bool added = false;
    const bool ok = CopyLines(page.c_str(), copy.c_str(), [&](const std::string& line, std::string* out) {
        const size_t at = added ? std::string::npos : line.find(TABLE_END);
        if (at == std::string::npos)
            return false;
        *out = line.substr(0, at) + UrlRow(url, name) + line.substr(at) + " ";
        added = true;
        return true;
    });
    if (!ok || !added) {
        DeleteFileA(copy.c_str());
        return 0;
    }
    return ReplaceWithCopy(copy, page.c_str()) ? 1 : 0;
}

void InstallIncomingBookmarks()
{
    char indexPage[MAX_PATH], indexTemplate[MAX_PATH];
    if (!GetBookmarkPath(indexPage, sizeof indexPage, "Dest")
        || !GetBookmarkPath(indexTemplate, sizeof indexTemplate, "Menu"))
        return;
    // The index is put in place before the shortcut that points to it; an existing index is kept
    // with its rows.
    if (!Exists(indexPage))
        CopyFileA(indexTemplate, indexPage, TRUE);
    const std::string favorites = FindKivFavorites();
    if (favorites.empty())
        return;
    const std::string shortcut = favorites + "\\Kiv Incoming Bookmarks.url";
    if (!Exists(shortcut.c_str()))
        WriteInternetShortcut(shortcut, std::string("file://") + indexPage);
}

void RegisterNetscapeViewer()
{
    char program[MAX_PATH] = "";
    if (!ReadAppPath(program, sizeof program) || !*program)
        return;
    HKEY suffixes;
    // Only a Netscape that is there: its keys are never made here.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Suffixes", 0, KEY_SET_VALUE,
                      &suffixes)
        != ERROR_SUCCESS)
        return;
    WriteRegStringValue(suffixes, "application/x-kiv", "uin");
    RegCloseKey(suffixes);
    HKEY viewers;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Viewers", 0,
                      KEY_SET_VALUE | KEY_QUERY_VALUE, &viewers)
        != ERROR_SUCCESS)
        return;
    // Starting at -1 makes the first entry TYPE0 when there is none yet.
    int highest = -1;
    for (DWORD i = 0;; ++i) {
        char valueName[256];
        // RegEnumValueA overwrites length with the name's length, so it needs the full buffer size
        // again on each pass.
        DWORD length = sizeof valueName;
        if (RegEnumValueA(viewers, i, valueName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // Already registered: the entry is left alone, even if it names another program.
        if (_stricmp(valueName, "application/x-kiv") == 0) {
            RegCloseKey(viewers);
            return;
        }
        if (strncmp(valueName, "TYPE", 4) != 0 || !valueName[4])
            continue;
        int n = 0;
        bool digits = true;
        for (const char* p = valueName + 4; *p && digits; ++p) {
            // The bound is tested before the multiplication, which keeps n far below the range of
            // int however many digits follow.
            digits = *p >= '0' && *p <= '9' && n <= 20000;
            n = n * 10 + (*p - '0');
        }
        if (digits && n <= 20000 && n > highest)
            highest = n;
    }
    // Written only after the enumeration, because new values could shift the indexes the loop
    // walks. With TYPE0 and TYPE3 present the new entry is TYPE4; gaps are not filled.
    WriteRegStringValue(viewers, "application/x-kiv", program);
    char typeName[32];
    snprintf(typeName, sizeof typeName, "TYPE%d", highest + 1);
    WriteRegStringValue(viewers, typeName, "application/x-kiv");
    RegCloseKey(viewers);
}
