// An owner's table of (socket handle, socket object) pairs: filled by the
// sockets' registration (1026, 1027) and used to hand each notice (1025)
// to the socket it names.
#pragma once
#include "BCGrowArray.h"
#include "BCSocketOwner.h"

class BCSocketTable {
public:
    struct Pair {
        SOCKET handle;
        BCEventSocket* socket;
    };

    // 0 when memory for the pair cannot be had.
    int Add(BCEventSocket* socket, SOCKET handle);
    // Removes the pair of the handle; 1 when it was there.
    int RemoveAt(SOCKET handle);
    BCEventSocket* Find(SOCKET handle) const;
    // The socket whose network event is this handle.
    BCEventSocket* FindByEvent(HANDLE event) const;
    // Hands a WSAAsyncSelect notice to the socket of the handle.
    void Dispatch(SOCKET handle, LPARAM eventAndError) const;
    // 1025 to 1027 for a window owner: 1 when the message was one of them.
    int HandleOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    int GetCount() const { return m_pairs.GetCount(); }
    const Pair& GetAt(int index) const { return m_pairs[index]; }
    void Free() { m_pairs.Free(); }

private:
    BCGrowArray<Pair> m_pairs;
};
