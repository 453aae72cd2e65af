// The application framework: include this one header and link kivframework.
//
// How a class reads. Each class is fenced the same way:
//   Operations                what users and derived classes call;
//   Overridables              virtuals a derived class overrides and the
//                             framework calls (message handlers go in the
//                             derived class's message map instead);
//   Called by derived classes protected helpers (ReflectChildNotify, PreModal);
//   The framework's own       private, reached only through the framework's
//                             friends: the window procedure, the creation
//                             hook, the non-client destroy, the thread entry.
// A class with nothing to override (strings, lists, geometry, most controls)
// is operations only.
//
// Strings. CString in window code; char buffers only where a record or wire
// format holds them; std::string elsewhere. (The framework's interior keeps
// what the system takes with embedded NULs, such as file-dialog filters, in
// std::string, and small stack buffers for what one system call fills.)
//
// Memory. Plain new, which throws std::bad_alloc; no nothrow anywhere. Each
// thread loop, window procedure and thread entry catches at its boundary.
// The framework's window procedure, message loop and thread entry already
// do: an exception costs that message (or that thread), never the program.
//
// Handles. GDI objects, device contexts, menus and image lists own their
// handle (CHandleWrapper); a handler that a message gives one to is lent a
// wrapper (CBorrowedHandle) that never destroys it.
#pragma once
#include "CmdTarget.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "DataExchange.h"
#include "Dialog.h"
#include "FrameWnd.h"
#include "Gdi.h"
#include "Geometry.h"
#include "HandleWrapper.h"
#include "ImageList.h"
#include "Menu.h"
#include "MessageMap.h"
#include "ObList.h"
#include "Ole.h"
#include "Object.h"
#include "String.h"
#include "WinApp.h"
#include "WinThread.h"
#include "ThreadState.h"
#include "TreeView.h"
#include "View.h"
#include "Wnd.h"
