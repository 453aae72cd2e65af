// Resource ids of the client's shared art.
#pragma once
#define IDB_SHARED_IMAGES 159 // the 16-pixel strip of the shared image list
#define IDR_AVI_WAITING 105   // played while a dialog waits for the network
#define IDC_SPLIT_SIDE_BY_SIDE 30980 // the splitter's bar cursor between panes side by side
#define IDC_SPLIT_STACKED 30981      // and between stacked panes
#define IDB_MENU_BUTTON 294 // the main-menu button's animation strip
#define IDB_SPLASH 217     // the start-up picture
