// Resource ids of the client's shared art.
#pragma once
#define IDB_SHARED_IMAGES 159 // the 16-pixel strip of the shared image list
#define IDR_AVI_WAITING 105   // played while a dialog waits for the network
#define IDB_MENU_SIDEBAR 157  // the main menu's side bar, 22 by 170
