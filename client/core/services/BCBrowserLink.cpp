// The browser link: which browser, DDE to it, the shell fallback, the mail
// program and the browsers' lists of URLs.
#include "BCBrowserLink.h"
#include "BCContact.h"
#include "BCDDE.h"
#include "BCExternalApp.h"
#include "LinkSafety.h"
#include "Registry.h"
#include "TextHelpers.h"
#include "Validation.h"
#include <shellapi.h>
#include <cstdio>
#include <cstring>

namespace {

// Opens URLs in the user's browser, hands addresses to the mail program and keeps received URLs as
// bookmarks. CreateBrowserLink chooses the link class from the DDE application registered for http
// and calls Init, which reads the mail command and, for Internet Explorer, finds the favourites
// folder. OpenUrl cleans and checks a URL, then Open tries a DDE conversation, with the virtual
// OpenWithoutDde for URLs or browsers that DDE can't serve. Bookmarks go to the bookmark pages
// first; the Internet Explorer link then also writes a shortcut file.
constexpr const char* IE_SERVICE = "iExplore";
constexpr const char* NETSCAPE_SERVICE = "NETSCAPE";
constexpr const char* OPEN_TOPIC = "WWW_OpenURL";
constexpr const char* WINDOW_INFO_TOPIC = "WWW_GetWindowInfo";

std::string ClassesValue(const char* path)
{
    char value[261] = "";
    if (!ReadRegValueUnder(HKEY_CLASSES_ROOT, path, nullptr, value, sizeof value))
        return std::string();
    return value;
}

// Copies of "<format>1", "<format>2", ... under a key of the user's.
int ReadNumberedUrls(const char* key, const char* format, BCPtrArray* list, int* count)
{
    *count = 0;
    BCRegKey k;
    // A missing key gives -1, while a key without numbered values gives 1 with a count of 0.
    if (!k.OpenKey(HKEY_CURRENT_USER, key))
        return -1;
    for (int i = 1;; ++i) {
        char name[32], value[256] = "";
        snprintf(name, sizeof name, format, i);
        // The first number that can't be read ends the list: with 1, 2 and 4 present, two URLs are
        // copied.
        if (!k.ReadString(name, value, sizeof value))
            break;
        char* copy = new char[strlen(value) + 1];
        strcpy(copy, value);
        list->Add(copy);
        ++*count;
    }
    return 1;
}

// Places value at the first placeholder of text, quoted unless the text
// quotes it already; the text unchanged without a placeholder.
std::string FillPlaceholder(const std::string& text, const char* placeholder, const std::string& value)
{
    const size_t at = text.find(placeholder);
    if (at == std::string::npos)
        return text;
    // Only the first placeholder is replaced. With "mail.exe %1" the cut is at 9, and the text
    // after the placeholder's two characters is kept as it was.
    return text.substr(0, at) + QuotedForCommand(text, at, value) + text.substr(at + strlen(placeholder));
}

bool ShellOpenFile(const char* file, const char* parameters)
{
    // ShellExecuteA reports success with a value above 32; smaller values are error codes, not
    // handles.
    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", file, parameters, "", SW_SHOWNORMAL)) > 32;
}

} // namespace

std::string MakeHttpUrl(const char* text)
{
    std::string url = text ? text : "";
    if (url.find(":\\") == std::string::npos && url.find("://") == std::string::npos)
        url = "http://" + url;
    for (char& c : url)
        if (c == '\\')
            c = '/';
    return url;
}

bool WriteInternetShortcut(const std::string& path, const std::string& url)
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    // Without the stripping, a line break in the URL could start another line of the shortcut
    // file.
    const std::string text = "[InternetShortcut]\nURL=" + StripControlChars(url) + "\n";
    const bool ok = fputs(text.c_str(), f) >= 0;
    // The close comes first in the condition so that it also happens after a failed write.
    // Buffered text may reach the disk only at the close, so its result counts as well.
    if (fclose(f) != 0 || !ok) {
        DeleteFileA(path.c_str());
        return false;
    }
    return true;
}

std::string FindKivFavorites()
{
    char favorites[MAX_PATH] = "";
    if (!ReadRegValueUnder(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                           "Favorites", favorites, sizeof favorites)
        || !*favorites)
        return std::string();
    const std::string folder = std::string(favorites) + "\\From Kiv";
    CreateDirectoryA(folder.c_str(), nullptr);
    // CreateDirectoryA also fails when the folder exists already, so the attributes decide
    // instead. A plain file of that name is turned down.
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::string();
    return folder;
}

bool GetBookmarkPath(char* buffer, int size, const char* valueName)
{
    return ReadRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, "Bookmarks", valueName, buffer, size) != 0;
}

int ReadTypedUrls(BCPtrArray* list, int* count)
{
    return ReadNumberedUrls("Software\\Microsoft\\Internet Explorer\\TypedURLs", "url%d", list, count);
}

int ReadNetscapeHistory(BCPtrArray* list, int* count)
{
    return ReadNumberedUrls("Software\\Netscape\\Netscape Navigator\\URL History", "URL_%d", list, count);
}

BCBrowserLink* CreateBrowserLink(BCDDEServer* server)
{
    // The comparisons ignore case. With no application registered the value is empty, and the
    // general link gets an empty service name, for which Open and GetCurrentUrl return 0.
    const std::string application = ClassesValue("http\\shell\\open\\ddeexec\\Application");
    BCBrowserLink* link;
    if (_stricmp(application.c_str(), "netscape") == 0)
        link = new BCNetscapeBrowserLink(server);
    else if (_stricmp(application.c_str(), "iexplore") == 0)
        link = new BCIEBrowserLink(server);
    else
        link = new BCBrowserLink(server, application.c_str(),
                                 ClassesValue("http\\shell\\open\\ddeexec\\Topic\\").c_str(), "", BC_BROWSER_OTHER);
    // Called on the finished object: from the base constructor the call would not reach the
    // override in BCIEBrowserLink. The caller gets a plain pointer from new and has to delete it.
    link->Init();
    return link;
}

BCBrowserLink::BCBrowserLink(BCDDEServer* server, const char* service, const char* openTopic,
                             const char* windowInfoTopic, BCBrowserKind kind)
    : m_ddeServer(server), m_kind(kind), m_service(service ? service : ""),
      m_windowInfoTopic(windowInfoTopic ? windowInfoTopic : ""), m_openTopic(openTopic ? openTopic : "")
{
    m_canOpen = !m_openTopic.empty();
}

BCBrowserLink::~BCBrowserLink() = default;

BCIEBrowserLink::BCIEBrowserLink(BCDDEServer* server)
    : BCBrowserLink(server, IE_SERVICE, OPEN_TOPIC, WINDOW_INFO_TOPIC, BC_BROWSER_IE)
{
}

BCNetscapeBrowserLink::BCNetscapeBrowserLink(BCDDEServer* server)
    : BCBrowserLink(server, NETSCAPE_SERVICE, OPEN_TOPIC, WINDOW_INFO_TOPIC, BC_BROWSER_NETSCAPE)
{
}

int BCBrowserLink::Init()
{
    m_mailCommand = ClassesValue("mailto\\shell\\open\\command");
    return 1;
}

int BCIEBrowserLink::Init()
{
    // Without the base step the mail command would stay empty and MailTo would return 0.
    BCBrowserLink::Init();
    m_favorites = FindKivFavorites();
    return 1;
}

// Answers 0 for a browser with no known list, unlike the -1 that the overrides give for a missing
// registry key.
int BCBrowserLink::ReadHistory(BCPtrArray*, int* count)
{
    if (count)
        *count = 0;
    return 0;
}

int BCIEBrowserLink::ReadHistory(BCPtrArray* list, int* count) { return ReadTypedUrls(list, count); }

int BCNetscapeBrowserLink::ReadHistory(BCPtrArray* list, int* count) { return ReadNetscapeHistory(list, count); }

bool BCBrowserLink::OpenWithoutDde(const char* url)
{
    char file[MAX_PATH];
    // The shell opens the temporary shortcut, so no browser has to be named here.
    if (!MakeTempFileName(file, "url") || !WriteInternetShortcut(file, url))
        return false;
    return ShellOpenFile(file, nullptr);
}

bool BCNetscapeBrowserLink::OpenWithoutDde(const char* url)
{
    const std::string command = ClassesValue("http\\shell\\open\\command");
    if (command.empty())
        return false;
    // The quotes keep the URL a single argument. This relies on Open having refused any URL that
    // contains a quote itself.
    return StartCommandLine(command.c_str(), ("\"" + StripControlChars(url) + "\"").c_str()) != 0;
}

int BCBrowserLink::OpenUrl(const char* url)
{
    // The check below sees the completed and stripped text, exactly what Open will receive, so no
    // later change can alter the scheme it approved.
    const std::string checked = StripControlChars(MakeHttpUrl(url));
    if (!IsWebUrl(checked))
        return -1;
    return Open(checked);
}

int BCBrowserLink::OpenOwnPage(const char* url) { return Open(StripControlChars(MakeHttpUrl(url))); }

int BCBrowserLink::Open(const std::string& url)
{
    // A quote would end the shortcut's or the command's text early.
    if (url.find('"') != std::string::npos)
        return -1;
    // Comes before both ways of opening, so OpenWithoutDde is not tried either when the service or
    // topic is unknown.
    if (m_service.empty() || m_openTopic.empty())
        return 0;
    // A comma would split the DDE item's fields: the shell's way instead.
    if (url.find(',') != std::string::npos)
        return OpenWithoutDde(url.c_str()) ? 1 : -1;
    if (!m_ddeServer)
        return -1;
    auto* conversation = new BCDDEConv(m_ddeServer);
    // This reference keeps the conversation alive until the Release at the end, whatever happens
    // during the DDE calls.
    conversation->AddRef();
    m_conversation = conversation;
    int result;
    if (conversation->Connect(m_service.c_str(), m_openTopic.c_str())) {
        void* data = nullptr;
        DWORD size = 0;
        const std::string item = url + ",,0xFFFFFFFF,";
        const BOOL answered = conversation->Request(item.c_str(), &data, &size);
        delete[] static_cast<char*>(data);
        conversation->Disconnect();
        result = answered && data ? 1 : -1;
    } else {
        // Only a failed connection leads here. A browser that accepts the conversation but gives
        // no answer yields -1, without a second attempt.
        result = OpenWithoutDde(url.c_str()) ? 1 : -1;
    }
    // Cleared before the Release, which may free the object, so the member is not left pointing at
    // it.
    m_conversation = nullptr;
    conversation->Release();
    return result;
}

int BCBrowserLink::GetCurrentUrl(char* buffer, int size)
{
    if (m_service.empty() || m_windowInfoTopic.empty())
        return 0;
    if (!m_ddeServer || !buffer || size <= 0)
        return -1;
    auto* conversation = new BCDDEConv(m_ddeServer);
    conversation->AddRef();
    m_conversation = conversation;
    int result = -1;
    if (conversation->Connect(m_service.c_str(), m_windowInfoTopic.c_str())) {
        void* data = nullptr;
        DWORD length = 0;
        if (conversation->Request("0xFFFFFFFF,", &data, &length) && data) {
            // "\"URL\",\"title\"": the URL between the first two quotes.
            std::string answer(static_cast<const char*>(data), length);
            answer = answer.c_str(); // up to its NUL
            CopyField(answer.size() > 1 ? answer.c_str() + 1 : "", buffer, '"', size);
            result = 1;
        }
        // Runs for a failed request too; delete[] on a null pointer does nothing.
        delete[] static_cast<char*>(data);
        conversation->Disconnect();
    }
    m_conversation = nullptr;
    conversation->Release();
    return result;
}

int BCBrowserLink::MailTo(const char* address) const
{
    if (m_mailCommand.empty())
        return 0;
    // The address becomes part of a command line, so it is checked before it is placed there. Null
    // is allowed and gets a fixed target below.
    if (address && !IsSafeMailAddress(address))
        return 0;
    const std::string target = address ? std::string("mailto:") + address : std::string("mailto:a");
    return StartCommandLine(FillPlaceholder(m_mailCommand, "%1", target).c_str(), nullptr);
}

int BCBrowserLink::ShellOpen(const char* address, const char* program, const char* parameters) const
{
    // Checked before either way is tried, because the address can land in the program's parameters
    // as well as in the mail command.
    if (address && !IsSafeMailAddress(address))
        return 0;
    if (program && *program) {
        std::string filled = parameters ? parameters : "";
        if (address)
            filled = FillPlaceholder(filled, "%e", address);
        if (ShellOpenFile(program, filled.c_str()))
            return 1;
    }
    // Reached with no program or after the shell failed to start it. A null address passes
    // through, and MailTo supplies its own target.
    return MailTo(address);
}

int BCBrowserLink::BookmarkInPages(const BCContact* contact, const char* name, const char* url, std::string* cleanUrl,
                                   std::string* cleanName)
{
    *cleanUrl = StripControlChars(MakeHttpUrl(url));
    *cleanName = StripControlChars(name ? name : "");
    // Both output texts are filled before this refusal, because the Internet Explorer link goes on
    // to use them whatever the result is.
    if (!contact || !IsWebUrl(*cleanUrl) || cleanUrl->find('"') != std::string::npos)
        return -1;
    return AddToBookmarkPage(contact, cleanUrl->c_str(), cleanName->c_str());
}

int BCBrowserLink::AddBookmark(const BCContact* contact, const char* name, const char* url, int deriveName)
{
    (void)deriveName;
    std::string cleanUrl, cleanName;
    // A page that could not be written (0) also counts as a failure here.
    return BookmarkInPages(contact, name, url, &cleanUrl, &cleanName) > 0 ? 1 : -1;
}

namespace {

// A file name from a text: the forbidden characters made harmless, or
// empty when the result is no usable name.
std::string FileNameFrom(const std::string& text)
{
    // One byte more than the text leaves room for the terminating NUL. The resize then cuts the
    // string to the length that remains after the stripping.
    std::string stripped(text.size() + 1, '\0');
    StripInvalidFileChars(text.c_str(), &stripped[0]);
    stripped.resize(strlen(stripped.c_str()));
    return ValidateFileName(stripped.c_str(), nullptr) ? stripped : std::string();
}

} // namespace

int BCIEBrowserLink::AddBookmark(const BCContact* contact, const char* name, const char* url, int deriveName)
{
    std::string cleanUrl, cleanName;
    // The pages first, whatever they answer; then the shortcut.
    BookmarkInPages(contact, name, url, &cleanUrl, &cleanName);
    // The result of the pages was not kept, so the conditions for a usable URL are tested again
    // for the shortcut.
    if (!contact || !IsWebUrl(cleanUrl) || cleanUrl.find('"') != std::string::npos)
        return -1;
    std::string file;
    if (deriveName) {
        // Tries the name, then the URL, then the name of a temporary file, until one gives a
        // usable file name.
        file = FileNameFrom(cleanName);
        if (file.empty())
            file = FileNameFrom(cleanUrl);
        if (file.empty()) {
            char temp[MAX_PATH];
            if (!MakeTempFileName(temp, "url"))
                return -1;
            std::string t = temp;
            const size_t slash = t.find_last_of('\\');
            file = t.substr(slash == std::string::npos ? 0 : slash + 1);
            // Takes off the four characters of ".url", which is added again when the path is
            // built: "ab12.url" becomes "ab12".
            file = file.substr(0, file.size() - 4);
        }
    } else {
        // Typed by the user in a dialog; still no way out of the folder.
        file = FileNameFrom(cleanName);
        if (file.empty())
            return -1;
    }
    // Empty when Init found no folder or ReleaseFavorites has cleared it. The bookmark pages may
    // have been written by now even though the result is -1.
    if (m_favorites.empty())
        return -1;
    // The display name becomes the name of one subfolder, so it goes through the same filter as
    // the file name.
    const std::string user = FileNameFrom(contact->GetDisplayName() ? contact->GetDisplayName() : "");
    if (user.empty())
        return -1;
    const std::string folder = m_favorites + "\\" + user;
    CreateDirectoryA(folder.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // A shortcut with the same name in this contact's folder is replaced, since the file is opened
    // for writing from the start.
    return WriteInternetShortcut(folder + "\\" + file + ".url", cleanUrl) ? 1 : -1;
}
