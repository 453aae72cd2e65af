// Starting, steering and stopping a transfer thread.
#include "BCFileTransferControl.h"
#include "BCFileTransferWindow.h"
#include "ClientMessages.h"
#include "FCFileTransferThread.h"
#include "ZCMemoryStream.h"

// Commands of the transfer window, and the listener commands it takes.
enum : int {
    // These values travel as the WPARAM of B_WM_TRANSFER_COMMAND, so the window's handler must use
    // the same numbers. The LPARAM is a packet's address, except for the speed, which is the value
    // itself, and the skip, which has none.
    BC_FT_CMD_SPEED = 104,
    BC_FT_CMD_SKIP = 112,
    BC_FT_CMD_ANSWER = 113,
    BC_FT_CMD_SEND = 117,
    BC_FT_CMD_DIRECTORY = 118,
    BC_FT_CMD_EXPECT = 119,
};

int BCFileTransferControl::StartThread(HWND ownerWindow, const BCNetSettings& settings)
{
    if (m_thread)
        return 0;
    // The event exists before the thread, so its signal cannot be missed.
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, BC_FT_THREAD_EVENT);
    if (!ready)
        return 0;
    CWinThread* thread =
        AfxBeginThread(RUNTIME_CLASS(FCFileTransferThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) {
        CloseHandle(ready);
        return 0;
    }
    // The thread starts suspended so that this is set before it can run and end. The object and
    // its handle then outlast the thread, and Stop can wait on the handle and delete the object.
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    // Waiting on the thread as well as the event keeps a thread that ends before signalling from
    // blocking this call for ever; that case wakes with WAIT_OBJECT_0 + 1.
    HANDLE both[2] = {ready, thread->m_hThread};
    DWORD woke = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    CloseHandle(ready);
    m_thread = static_cast<FCFileTransferThread*>(thread);
    if (woke != WAIT_OBJECT_0 || !thread->m_pMainWnd) {
        Stop(); // the window could not be made: the thread has ended
        return 0;
    }
    m_thread->SuspendThread();
    m_window = m_thread->m_pMainWnd->GetSafeHwnd();
    m_thread->ResumeThread();

    ZCMemoryStream configure;
    UINT notice = B_MSG_SOCKETS_EVENT;
    // The window keeps the record.
    const BCNetSettings* record = new BCNetSettings(settings);
    configure.WriteBlock(&notice, sizeof(notice));
    configure.WriteBlock(&ownerWindow, sizeof(ownerWindow));
    configure.WriteBlock(&record, sizeof(record));
    // The stream lives on this stack, so the message must be sent, not posted. Whatever the
    // answer, thread and window stay set, and another start needs Stop first.
    return int(SendMessageA(m_window, B_MSG_LISTENER_COMMAND, BC_LISTENER_CONFIGURE, LPARAM(&configure)));
}

void BCFileTransferControl::SetReceiveDirectory(const char* directory)
{
    if (!m_window)
        return;
    BCProtocolPacket packet;
    packet.WriteString(directory);
    SendMessageA(m_window, B_WM_TRANSFER_COMMAND, BC_FT_CMD_DIRECTORY, LPARAM(&packet));
}

void BCFileTransferControl::ExpectPeer(uint32_t uin, uint32_t ip, uint32_t realIp, uint8_t connectionType)
{
    if (!m_window)
        return;
    // The handler must read the fields in the order written here: three longs, then one byte.
    BCProtocolPacket packet;
    packet.WriteLong(int32_t(uin));
    packet.WriteLong(int32_t(ip));
    packet.WriteLong(int32_t(realIp));
    packet.WriteByte(connectionType);
    SendMessageA(m_window, B_WM_TRANSFER_COMMAND, BC_FT_CMD_EXPECT, LPARAM(&packet));
}

// Takes over the list: without a window it is deleted here, otherwise its pointer goes to the
// window. The packet carries addresses, not contents, so the peer must stay valid during the send.
int BCFileTransferControl::SendFiles(const BCPeerAddress& peer, BCFileList* list)
{
    if (!m_window) {
        delete list;
        return 0;
    }
    BCProtocolPacket packet;
    const BCPeerAddress* address = &peer;
    packet.WriteBlock(&list, sizeof(list));
    packet.WriteBlock(&address, sizeof(address));
    return int(SendMessageA(m_window, B_WM_TRANSFER_COMMAND, BC_FT_CMD_SEND, LPARAM(&packet)));
}

void BCFileTransferControl::SkipFile()
{
    if (m_window)
        PostMessageA(m_window, B_WM_TRANSFER_COMMAND, BC_FT_CMD_SKIP, 0);
}

void BCFileTransferControl::SetSpeed(uint32_t speed)
{
    if (m_window)
        PostMessageA(m_window, B_WM_TRANSFER_COMMAND, BC_FT_CMD_SPEED, LPARAM(speed));
}

void BCFileTransferControl::AnswerFileExists(int answer, uint32_t fileNumber, const char* path)
{
    if (!m_window)
        return;
    // A posted message is handled after this method returns, so the packet must be on the heap. It
    // belongs to the window once the post succeeds, and is deleted here if it fails.
    BCProtocolPacket* packet = new BCProtocolPacket();
    packet->WriteLong(answer);
    packet->WriteLong(int32_t(fileNumber));
    packet->WriteString(path);
    if (!PostMessageA(m_window, B_WM_TRANSFER_COMMAND, BC_FT_CMD_ANSWER, LPARAM(packet)))
        delete packet;
}

void BCFileTransferControl::Stop()
{
    if (m_window) {
        // The layout is that of AnswerFileExists: answer, file number, path. Being sent, it is
        // handled before the quit command is posted, and the handler takes over the packet as it
        // does a posted one.
        BCProtocolPacket* abort = new BCProtocolPacket();
        abort->WriteLong(1);
        abort->WriteLong(0);
        abort->WriteString(nullptr);
        SendMessageA(m_window, B_WM_TRANSFER_COMMAND, BC_FT_CMD_ANSWER, LPARAM(abort));
        PostMessageA(m_window, B_MSG_LISTENER_COMMAND, BC_LISTENER_QUIT, 0);
    }
    if (m_thread) {
        // The thread may still be sending a report to a window of this
        // thread: those are served while waiting, or neither would go on.
        while (MsgWaitForMultipleObjects(1, &m_thread->m_hThread, FALSE, INFINITE, QS_SENDMESSAGE)
               == WAIT_OBJECT_0 + 1) {
            MSG msg;
            // Peeking delivers the waiting sent messages as a side effect, and PM_NOREMOVE leaves
            // posted ones in the queue. The loop then waits again until the thread's handle is
            // signalled.
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        delete m_thread;
    }
    // Cleared members let StartThread run again and turn the other commands, and a second Stop,
    // into calls without effect.
    m_thread = nullptr;
    m_window = nullptr;
}
