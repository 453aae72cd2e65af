// Resource ids of the client's shared art.
#pragma once
#define IDB_SHARED_IMAGES 159 // the 16-pixel strip of the shared image list
#define IDR_AVI_WAITING 105   // played while a dialog waits for the network
#define IDB_MENU_SIDEBAR 157  // the main menu's side bar, 22 by 170
#define IDB_ABOUT_BANNER 217  // the about box's banner, 8-bit with its palette
#define IDB_ABOUT_LOGO 218    // the about box's picture, 8-bit with its palette
#define IDB_BUTTONS_16 187    // 16-pixel images of the dialogs' picture buttons
#define IDB_TOGGLE_48 290     // the two 48-pixel faces of a two-state button
