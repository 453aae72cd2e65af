// CObList nodes and list operations.
#include "ObList.h"

#include <stdexcept>

// Builds a doubly linked list in which a POSITION is simply the address of a node, cast back to
// CNode* when a caller hands it in. Insertions get a node from NewNode with its own two links
// already set, then patch the neighbours or, at an end, the head or tail pointer. NewNode and
// FreeNode are the places that change m_nCount, so it matches the nodes in the chain. Head and
// tail are both null exactly when the list is empty. Nodes don't move, so a POSITION stays good
// until its own node is removed.
IMPLEMENT_DYNAMIC(CObList, CObject)

CObList::CObList(int nBlockSize) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}

CObList::~CObList() { RemoveAll(); }

// Sets only the new node's side of the links; the caller must still point the neighbours, or head
// and tail, at it.
CObList::CNode* CObList::NewNode(CNode* pPrev, CNode* pNext, CObject* data)
{
    CNode* node = new CNode;
    node->pPrev = pPrev;
    node->pNext = pNext;
    node->data = data;
    ++m_nCount;
    return node;
}

// The caller must have unlinked the node, or saved its pNext, beforehand. The element that data
// points to is left alone.
void CObList::FreeNode(CNode* pNode)
{
    delete pNode;
    --m_nCount;
}

// The result refers to the slot inside the node, so assigning through it replaces the element; it
// dangles once that node is removed.
CObject*& CObList::GetHead()
{
    if (!m_pNodeHead)
        throw std::out_of_range("CObList::GetHead on an empty list");
    return m_pNodeHead->data;
}

CObject*& CObList::GetTail()
{
    if (!m_pNodeTail)
        throw std::out_of_range("CObList::GetTail on an empty list");
    return m_pNodeTail->data;
}

POSITION CObList::AddHead(CObject* newElement)
{
    CNode* node = NewNode(nullptr, m_pNodeHead, newElement);
    // With no old head the new node is also the last one, so the tail has to be set too.
    if (m_pNodeHead)
        m_pNodeHead->pPrev = node;
    else
        m_pNodeTail = node;
    m_pNodeHead = node;
    return (POSITION)node;
}

POSITION CObList::AddTail(CObject* newElement)
{
    CNode* node = NewNode(m_pNodeTail, nullptr, newElement);
    if (m_pNodeTail)
        m_pNodeTail->pNext = node;
    else
        m_pNodeHead = node;
    m_pNodeTail = node;
    return (POSITION)node;
}

CObject* CObList::RemoveHead()
{
    // Copies the pointer out of the node, since RemoveAt deletes the node; on an empty list
    // GetHead throws before anything is changed.
    CObject* data = GetHead();
    RemoveAt((POSITION)m_pNodeHead);
    return data;
}

CObject* CObList::RemoveTail()
{
    CObject* data = GetTail();
    RemoveAt((POSITION)m_pNodeTail);
    return data;
}

void CObList::RemoveAll()
{
    while (m_pNodeHead) {
        // The link must be read before FreeNode deletes the node that holds it.
        CNode* next = m_pNodeHead->pNext;
        FreeNode(m_pNodeHead);
        m_pNodeHead = next;
    }
    // Without this, a later AddTail would link onto a deleted node.
    m_pNodeTail = nullptr;
}

CObject*& CObList::GetNext(POSITION& rPosition) const
{
    CNode* node = static_cast<CNode*>(rPosition);
    // The caller's position moves on before the element is returned and becomes null after the
    // last one. A loop can thus save the old position, call GetNext, then remove the saved node.
    // The position passed in must not be null.
    rPosition = (POSITION)node->pNext;
    return node->data;
}

CObject*& CObList::GetPrev(POSITION& rPosition) const
{
    CNode* node = static_cast<CNode*>(rPosition);
    rPosition = (POSITION)node->pPrev;
    return node->data;
}

CObject*& CObList::GetAt(POSITION position) const { return static_cast<CNode*>(position)->data; }

void CObList::SetAt(POSITION pos, CObject* newElement) { static_cast<CNode*>(pos)->data = newElement; }

// In A-B-C, removing B sets A's pNext to C and C's pPrev to A. Removing an only node leaves both
// head and tail null.
void CObList::RemoveAt(POSITION position)
{
    CNode* node = static_cast<CNode*>(position);
    if (node->pPrev)
        node->pPrev->pNext = node->pNext;
    else
        m_pNodeHead = node->pNext;
    if (node->pNext)
        node->pNext->pPrev = node->pPrev;
    else
        m_pNodeTail = node->pPrev;
    FreeNode(node);
}

POSITION CObList::InsertBefore(POSITION position, CObject* newElement)
{
    // A null position means the front of the list here, and the end in InsertAfter.
    if (!position)
        return AddHead(newElement);
    CNode* old = static_cast<CNode*>(position);
    // Takes old->pPrev while it still names the former neighbour; it is overwritten only after
    // that neighbour has been relinked.
    CNode* node = NewNode(old->pPrev, old, newElement);
    if (old->pPrev)
        old->pPrev->pNext = node;
    else
        m_pNodeHead = node;
    old->pPrev = node;
    return (POSITION)node;
}

POSITION CObList::InsertAfter(POSITION position, CObject* newElement)
{
    if (!position)
        return AddTail(newElement);
    CNode* old = static_cast<CNode*>(position);
    CNode* node = NewNode(old, old->pNext, newElement);
    if (old->pNext)
        old->pNext->pPrev = node;
    else
        m_pNodeTail = node;
    old->pNext = node;
    return (POSITION)node;
}

// Compares pointers, not contents. The search begins after startAfter, so passing in the last hit
// finds the next duplicate.
POSITION CObList::Find(CObject* searchValue, POSITION startAfter) const
{
    CNode* node = startAfter ? static_cast<CNode*>(startAfter)->pNext : m_pNodeHead;
    for (; node; node = node->pNext)
        if (node->data == searchValue)
            return (POSITION)node;
    return nullptr;
}

POSITION CObList::FindIndex(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return nullptr;
    CNode* node = m_pNodeHead;
    // Index 2 takes two steps from the head and index 0 takes none. The range check above keeps
    // node from becoming null.
    while (nIndex--)
        node = node->pNext;
    return (POSITION)node;
}
