// The browser link the URL dialog asks for typed addresses and the page
// shown now; the start-up hands it over once it has made it.
#pragma once

class BCBrowserLink;

BCBrowserLink* GetSendBrowserLink();
void SetSendBrowserLink(BCBrowserLink* link);
