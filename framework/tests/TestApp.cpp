// The one application object of each framework test program.
#include "TestApp.h"

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(32870, OnTestCommand)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
END_MESSAGE_MAP()

namespace {
CTestApp theApp;
}

CTestApp& TestApp() { return theApp; }
