// The tree view's window class: the system's tree control.
#include "TreeView.h"

IMPLEMENT_DYNAMIC(CTreeView, CView)

BEGIN_MESSAGE_MAP(CTreeView, CView)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CTreeView::PreCreateWindow(CREATESTRUCTA& cs)
{
    AfxInitCommonControls();
    cs.lpszClass = WC_TREEVIEWA;
    return TRUE;
}
