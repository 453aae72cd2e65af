// What the client asks of the Menulink library: the default POP3 server
// text offered for a new owner, the web entries of its menus (a range of
// command ids, a title, names, addresses and one icon each) and its
// version name.
#pragma once
#include <windows.h>
#include <commctrl.h>

class BCListOfData {
public:
    // The organisation's mail server; an empty text when none is configured.
    static const char* GetPopAddressName();
};

// The library's command ids: its web entries take start + index, start to
// end inclusive; the title entry takes the separator id.
UINT GetMenuSystemStart();
UINT GetMenuSystemEnd();
UINT GetMenuSystemSeperator();
// One 16-pixel icon per web entry; null before BCMenuSystemIconsLoad::LoadImages.
HIMAGELIST GetiIconsImageList();
const char* GetDllVersionName();

class BCMenuConectedToURL {
public:
    // Makes the library's resources current for the calls that follow; the
    // caller puts its own resource handle back afterwards.
    static void LoadResource();
    static const char* GetSeperatorName();
    static int GetNumberOfMenus();
    // "" for an index outside 0 to GetNumberOfMenus() - 1.
    static const char* GetMenuURLName(int index);
    static const char* GetDirWWW(int index);
};

class BCMenuSystemIconsLoad {
public:
    // Draws the icons once; later calls keep them.
    static void LoadImages();
};
