// CObList: a doubly linked list of object pointers walked by position.
// It never owns its elements.
#pragma once
#include "Object.h"

// Declares a list whose callers hold opaque POSITION handles while the node layout stays private.
// A walk starts from GetHeadPosition or GetTailPosition and passes the handle to GetNext or
// GetPrev until it becomes null. The handle carries no link to its list, so it must be used with
// the list it came from.
struct __POSITION {};
typedef __POSITION* POSITION;

class CObList : public CObject {
    DECLARE_DYNAMIC(CObList)
public:
    explicit CObList(int nBlockSize = 10);
    ~CObList() override;
    // Copied head and tail pointers would make two destructors delete the same nodes.
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    CObject*& GetHead();
    CObject*& GetTail();
    CObject* RemoveHead();
    CObject* RemoveTail();
    POSITION AddHead(CObject* newElement);
    POSITION AddTail(CObject* newElement);
    // Deletes the nodes but not the objects they point to.
    void RemoveAll();

    POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
    // Return the element at rPosition and move it to the next (previous) one.
    CObject*& GetNext(POSITION& rPosition) const;
    CObject*& GetPrev(POSITION& rPosition) const;
    CObject*& GetAt(POSITION position) const;
    void SetAt(POSITION pos, CObject* newElement);
    void RemoveAt(POSITION position);
    POSITION InsertBefore(POSITION position, CObject* newElement);
    POSITION InsertAfter(POSITION position, CObject* newElement);
    POSITION Find(CObject* searchValue, POSITION startAfter = nullptr) const;
    POSITION FindIndex(int nIndex) const;

private:
    // Deriving from __POSITION is what lets static_cast turn a POSITION back into a node.
    struct CNode : __POSITION {
        CNode* pNext;
        CNode* pPrev;
        CObject* data;
    };
    CNode* NewNode(CNode* pPrev, CNode* pNext, CObject* data);
    void FreeNode(CNode* pNode);

    // Null together with m_pNodeTail when the list is empty.
    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    int m_nCount = 0;
    int m_nBlockSize;
};
