// The address book window's menu and commands.
#pragma once

#define IDR_PHONE_MENU 238

#define ID_PHONE_NEW_FOLDER 32881
#define ID_PHONE_IMPORT 32883
#define ID_PHONE_EXPORT 32884
#define ID_PHONE_CLOSE 32885
#define ID_PHONE_SORT 32886

// From the tree's context menus.
#define ID_PHONE_EMAIL 61206
#define ID_PHONE_HOMEPAGE 61207
#define ID_PHONE_DELETE 61212
#define ID_PHONE_RENAME 61213
#define ID_PHONE_ADD_TO_LIST 61215
#define ID_PHONE_ITEM_NEW_FOLDER 61300

// Help topic of the window.
#define IDH_PHONE 233
