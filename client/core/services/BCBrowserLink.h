// The client's link to the user's web browser and mail program: URLs opened
// in a running browser through DDE (or through an Internet shortcut when
// the browser does not answer), the page the browser shows, its list of
// typed URLs, "mailto:" addresses handed to the mail program, and the
// received URLs kept as shortcuts and in local bookmark pages.
#pragma once
#include "BCPtrArray.h"
#include <string>

class BCDDEServer;
class BCDDEConv;
class BCContact;

enum BCBrowserKind { BC_BROWSER_NETSCAPE = 0, BC_BROWSER_IE = 1, BC_BROWSER_OTHER = 2 };

class BCBrowserLink {
public:
    BCBrowserLink(BCDDEServer* server, const char* service, const char* openTopic, const char* windowInfoTopic,
                  BCBrowserKind kind);
    virtual ~BCBrowserLink();
    BCBrowserLink(const BCBrowserLink&) = delete;
    BCBrowserLink& operator=(const BCBrowserLink&) = delete;

    virtual bool OpenWithoutDde(const char* url);
    virtual int Init();
    virtual void ReleaseFavorites() {}
    // 1 when the URL went into the bookmark pages (and, for Internet
    // Explorer, a shortcut), -1 otherwise.
    virtual int AddBookmark(const BCContact* contact, const char* name, const char* url, int deriveName);
    // A URL from a peer or a server: 1 opened, 0 no browser known, -1
    // failed or refused (anything but a web or FTP address).
    virtual int OpenUrl(const char* url);
    virtual int GetCurrentUrl(char* buffer, int size);
    virtual int ReadHistory(BCPtrArray* list, int* count);

    // One of the client's own pages (a file path or "file://"): as OpenUrl
    // without the check on the scheme.
    int OpenOwnPage(const char* url);

    // The address for "%e" in the program's parameters, through the shell;
    // or the mail program when there is no program or the shell fails.
    int ShellOpen(const char* address, const char* program, const char* parameters) const;
    // The mail command with "mailto:" and the address for its "%1"; 0 with
    // no mail command or an address that is no address.
    int MailTo(const char* address) const;

    const char* GetMailCommand() const { return m_mailCommand.empty() ? nullptr : m_mailCommand.c_str(); }
    BCBrowserKind GetKind() const { return m_kind; }
    const std::string& GetService() const { return m_service; }
    const std::string& GetOpenTopic() const { return m_openTopic; }

protected:
    int Open(const std::string& url);
    // The first step of every AddBookmark: the URL in its checked form and
    // the bookmark pages; 1, 0 or -1, and the URL and name used.
    int BookmarkInPages(const BCContact* contact, const char* name, const char* url, std::string* cleanUrl,
                        std::string* cleanName);

    int m_canOpen = 0;
    int m_canBookmark = 1;
    std::string m_mailCommand;
    BCDDEServer* m_ddeServer;
    BCDDEConv* m_conversation = nullptr;
    BCBrowserKind m_kind;
    std::string m_service;
    std::string m_windowInfoTopic;
    std::string m_openTopic;
};

class BCIEBrowserLink : public BCBrowserLink {
public:
    explicit BCIEBrowserLink(BCDDEServer* server);
    int Init() override;
    void ReleaseFavorites() override { m_favorites.clear(); }
    int AddBookmark(const BCContact* contact, const char* name, const char* url, int deriveName) override;
    int ReadHistory(BCPtrArray* list, int* count) override;
    // "From Kiv" in the user's Favorites folder, or empty.
    const std::string& GetFavorites() const { return m_favorites; }

private:
    std::string m_favorites;
};

class BCNetscapeBrowserLink : public BCBrowserLink {
public:
    explicit BCNetscapeBrowserLink(BCDDEServer* server);
    bool OpenWithoutDde(const char* url) override;
    int ReadHistory(BCPtrArray* list, int* count) override;
};

// The link for the system's default browser, initialised.
BCBrowserLink* CreateBrowserLink(BCDDEServer* server);

// A text with ":\" or "://" as it is, any other with "http://" in front;
// backslashes become slashes.
std::string MakeHttpUrl(const char* text);
// Copies (new[]) of the typed URLs "url1", "url2", ... up to the first gap.
int ReadTypedUrls(BCPtrArray* list, int* count);
int ReadNetscapeHistory(BCPtrArray* list, int* count);
// One value of the bookmark settings ("Dest", "Menu", "User", or null for
// the folder of the per-contact pages).
bool GetBookmarkPath(char* buffer, int size, const char* valueName);
// "Favorites\From Kiv", made when missing; empty when there is none.
std::string FindKivFavorites();
// Writes an Internet shortcut: false on any write error (nothing left).
bool WriteInternetShortcut(const std::string& path, const std::string& url);

// Start-up: the index page from its template and a shortcut to it among
// the favourites; the client as the Netscape viewer of its own type.
void InstallIncomingBookmarks();
void RegisterNetscapeViewer();

// The received URL in the contact's page and the index of pages: 1, 0 (a
// page could not be written) or -1 (settings missing, no temporary file).
int AddToBookmarkPage(const BCContact* contact, const char* url, const char* name);
int RewriteBookmarkPage(const char* indexTemplate, const char* pageTemplate, const char* indexPage,
                        const char* pageFolder, const BCContact* contact, const char* url, const char* name);
int CreateBookmarkPage(const char* pageFolder, const char* pageTemplate, const BCContact* contact, const char* url,
                       const char* name);
