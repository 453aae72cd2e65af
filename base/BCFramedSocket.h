// A buffered socket that reads frames: a 16-bit little-endian length (at
// most 32767) followed by that many bytes, handed whole to OnFrame.
#pragma once
#include "BCBufferedSocket.h"

class BCFramedSocket : public BCBufferedSocket {
public:
    BCFramedSocket(BCSocketOwner* owner, UINT notice) : BCBufferedSocket(owner, notice) {}
    BCFramedSocket(HWND ownerWindow, UINT notice) : BCBufferedSocket(ownerWindow, notice) {}

    // The frame reader: OnFrame(0) with the receive stream at the frame's
    // first byte; OnFrame(1) when the peer closed or a receive failed.
    void OnReceive(int error) override;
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
    // Receives up to the frame's missing bytes; 0 when the reader stops.
    int ReceiveBody();
    // A receive result that ends this step, with the step's answer.
    bool StopsReader(int received, int* answer);

    int m_readerState = 0;
    uint16_t m_frameLength = 0;
    uint8_t m_lengthBytes[2] = {0, 0};
};
