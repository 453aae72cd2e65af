// Resource ids of the client's shared art.
#pragma once
#define IDB_SHARED_IMAGES 159 // the 16-pixel strip of the shared image list
#define IDR_AVI_WAITING 105   // played while a dialog waits for the network
#define IDB_MENU_SIDEBAR 157  // the main menu's side bar, 22 by 170
#define IDB_ABOUT_BANNER 217  // the about box's banner, 8-bit with its palette
#define IDB_ABOUT_LOGO 218    // the about box's picture, 8-bit with its palette
#define IDB_BUTTONS_16 187    // 16-pixel images of the dialogs' picture buttons
#define IDB_TOGGLE_48 290     // the two 48-pixel faces of a two-state button
#define IDC_SPLIT_SIDE_BY_SIDE 30980 // the splitter's bar cursor between panes side by side
#define IDC_SPLIT_STACKED 30981      // and between stacked panes
#define IDB_MENU_BUTTON 294 // the main-menu button's animation strip
#define IDB_TIPS_PICTURE 225 // the tips dialog's second picture, 8-bit with its palette
#define IDB_TIPS_BAND 105    // the "Did you know..." band's bulb (the AVI 105 is another type)
