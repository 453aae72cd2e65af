// The one application object of Kestrim's window tests.
#include "AdminTestApp.h"

namespace {
AdminTestApp theApp;
}

AdminTestApp& TestApp() { return theApp; }
