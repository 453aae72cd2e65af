// A buffered socket that reads frames: a 16-bit little-endian length (at
// most 32767) followed by that many bytes, handed whole to OnFrame.
#pragma once
#include "BCBufferedSocket.h"

class BCFramedSocket : public BCBufferedSocket {
public:
    BCFramedSocket(BCSocketOwner* owner, UINT notice) : BCBufferedSocket(owner, notice) {}
    BCFramedSocket(HWND ownerWindow, UINT notice) : BCBufferedSocket(ownerWindow, notice) {}
    ~BCFramedSocket() override;

    // The frame reader: OnFrame(0) with the receive stream at the frame's
    // first byte; OnFrame(1) when the peer closed or a receive failed.
    // Reads every frame that has arrived (up to a batch; the next read
    // notice brings the rest), since one segment may hold several.
    void OnReceive(int error) override;
    // The frames that arrived with the close are delivered first; then, when
    // no handler has closed the socket, the disconnect as usual.
    void OnClose(int error) override;
    // One step of the reader: 1 after progress or a frame, 0 when the
    // receive would block, -1 when the reader stopped (closed, failed or a
    // frame length of 0 or over 32767).
    int ReadFrame(int error);
    void Reset() override;

    int GetReaderState() const { return m_readerState; }
    // The length of the frame that OnFrame(0) is given.
    int GetFrameLength() const { return m_frameLength; }

protected:
    // A frame length no sender writes: the connection is closed, then
    // OnFrame(1).
    virtual void OnBadFrame();

private:
    // Notes, for the handler calls within its scope, whether the socket was
    // deleted under them; nested scopes pass a deletion outwards.
    class LifeGuard {
    public:
        explicit LifeGuard(BCFramedSocket& socket) : m_socket(socket), m_outer(socket.m_alive)
        {
            socket.m_alive = &m_alive;
        }
        ~LifeGuard()
        {
            if (m_alive)
                m_socket.m_alive = m_outer;
            else if (m_outer)
                *m_outer = false;
        }
        LifeGuard(const LifeGuard&) = delete;
        LifeGuard& operator=(const LifeGuard&) = delete;
        bool Alive() const { return m_alive; }

    private:
        BCFramedSocket& m_socket;
        bool* m_outer;
        bool m_alive = true;
    };

    // Runs the reader until it blocks or stops, at most limit steps; -1 also
    // when a handler closed or deleted the socket.
    int ReadFrames(int error, int limit);
    // Receives up to the frame's missing bytes; 0 when the reader stops.
    int ReceiveBody();
    // A receive result that ends this step, with the step's answer.
    bool StopsReader(int received, int* answer);

    // The innermost LifeGuard's flag, cleared by the destructor.
    bool* m_alive = nullptr;
    // At the close the end of the stream is no error: OnClose reports it.
    bool m_draining = false;
    int m_readerState = 0;
    uint16_t m_frameLength = 0;
    uint8_t m_lengthBytes[2] = {0, 0};
};
