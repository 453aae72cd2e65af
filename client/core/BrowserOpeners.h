// The browser link the program keeps from start-up to exit, and the core's
// ways of opening addresses and the client's own pages through it.
#pragma once

class BCDDEServer;

// The link of the user's default browser in g_browser, its conversations
// made on the given DDE service; ended (and g_browser cleared) at exit.
void StartBrowserLink(BCDDEServer* server);
void EndBrowserLink();

// An address from a peer, a server or a contact's card, or the name of a
// page configured among the bookmark settings ("Firewall", "Password"):
// opened only as a web or FTP address; 1 when opened, else 0.
int OpenUrlThroughBrowser(const char* urlOrName);
// One of the client's own pages (a file or "file://" address); 1 when
// opened, else 0.
int OpenOwnPageThroughBrowser(const char* address);
