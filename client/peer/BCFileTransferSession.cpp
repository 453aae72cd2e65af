// Both ends of a file transfer over its frames.
#include "BCFileTransferSession.h"
#include "BCTransferPath.h"
#include "ZCMemoryStream.h"
#include <cstring>

// Runs a transfer as a state machine driven by frames, connection events and dialog orders; a
// session with a list is the sender. After the introductions the sender offers entry m_fileNumber
// with a header and moves on after a skip or the last block, while the receiver counts the
// headers, because skip frames name entries by that number. m_fileNumber is 0 before the first
// entry, then one-based, and m_entryCount + 1 at the end. Nothing here locks this state, so calls
// must not overlap. Nicknames are reported as heap copies, which the recipient frees with
// delete[].
static char* CopyText(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Caps a speed at 100, so 150 becomes 100; 0 stays 0, as there is no lower bound.
static uint32_t ClampSpeed(uint32_t speed) { return speed > 100 ? 100 : speed; }

// The list must exist, since its count and total are read here for the introduction. A null
// nickname becomes an empty one.
BCFileTransferSession::BCFileTransferSession(BCTransferLink& link, BCFileList* list, const char* nickname)
    : m_link(link), m_list(list), m_nickname(nickname ? nickname : "")
{
    m_entryCount = uint32_t(list->GetCount());
    m_totalBytes = list->GetTotalBytes();
}

// Leaves m_list null, which is what makes this end the receiver. Entry count and total stay 0
// until the sender's introduction brings them.
BCFileTransferSession::BCFileTransferSession(BCTransferLink& link, const char* targetDirectory, const char* nickname,
                                             uint32_t speed)
    : m_link(link), m_target(targetDirectory ? targetDirectory : ""), m_nickname(nickname ? nickname : ""),
      m_speed(ClampSpeed(speed))
{
}

// A receiver has no list, so RemoveAll needs the check; deleting a null pointer does nothing.
BCFileTransferSession::~BCFileTransferSession()
{
    CloseFile();
    if (m_list)
        m_list->RemoveAll();
    delete m_list;
}

// The stream's position serves as the frame length, so a frame must be passed on as its writer
// left it, without seeking back first.
void BCFileTransferSession::Send(const ZCMemoryStream& frame)
{
    m_link.SendFrame(frame.GetBuffer(), frame.GetPosition());
}

// Names the entry by the current m_fileNumber, so it has to run before NextEntry raises that
// number.
void BCFileTransferSession::SendSkip()
{
    ZCMemoryStream frame;
    WriteSkipFrame(frame, m_fileNumber);
    Send(frame);
}

void BCFileTransferSession::SendHeaderReply(uint32_t offset, uint32_t skip)
{
    ZCMemoryStream frame;
    WriteHeaderReplyFrame(frame, offset, skip, m_speed);
    Send(frame);
}

// Resetting the handle allows repeated calls. SendData and OnData read an invalid handle as an
// entry that takes no more data.
void BCFileTransferSession::CloseFile()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

// The receiver just notes the connection and waits to be introduced. The sender points at entry 1;
// with an empty list that already makes IsComplete true (1 > 0), but completion is reported once
// the peer's reply is in.
void BCFileTransferSession::OnConnected()
{
    m_connected = true;
    if (!IsSending())
        return;
    m_fileNumber = 1;
    m_link.ReportToDialog(BC_FT_EV_CONNECTED, 0);
    ZCMemoryStream frame;
    WriteInitFrame(frame, m_entryCount, m_totalBytes, m_speed, m_nickname.c_str());
    Send(frame);
}

bool BCFileTransferSession::OnFrame(const uint8_t* bytes, int length)
{
    BCTransferFrame frame;
    if (!ReadTransferFrame(bytes, length, frame))
        return false;
    switch (frame.type) {
    case B_FT_INIT:
        if (IsSending() || m_started)
            return false;
        // The reply is written before m_speed is overwritten below, so it tells the sender this
        // side's own speed.
        m_started = true;
        {
            ZCMemoryStream reply;
            WriteInitReplyFrame(reply, m_speed, m_nickname.c_str());
            Send(reply);
        }
        m_entryCount = frame.entryCount;
        m_totalBytes = frame.totalBytes;
        m_link.ReportToDialog(BC_FT_EV_ENTRY_COUNT, LPARAM(m_entryCount));
        m_link.ReportToDialog(BC_FT_EV_TOTAL_BYTES, LPARAM(m_totalBytes));
        m_speed = frame.speed;
        m_link.ReportToWindow(BC_FT_EV_SPEED, LPARAM(m_speed));
        m_link.ReportToWindow(BC_FT_EV_NICKNAME, LPARAM(CopyText(frame.nickname)));
        // With no entries announced no header will follow, so the transfer has to end here.
        if (m_entryCount == 0)
            Complete();
        return true;
    case B_FT_INIT_REPLY:
        // A receiver must not get this reply, so there it is an error; a repeated reply to the
        // sender is ignored.
        if (!IsSending() || m_started)
            return !IsSending() ? false : true;
        m_started = true;
        m_link.ReportToWindow(BC_FT_EV_SPEED, LPARAM(frame.speed));
        m_link.ReportToWindow(BC_FT_EV_NICKNAME, LPARAM(CopyText(frame.nickname)));
        if (m_entryCount == 0)
            Complete();
        else
            SendHeader();
        // Adopted after SendHeader, so the first header still carries the sender's own speed.
        m_speed = frame.speed;
        return true;
    case B_FT_FILE_HEADER:
        if (IsSending())
            return true;
        // m_fileNumber counts the headers taken so far: with 3 entries announced, headers are
        // accepted at 0, 1 and 2, and a fourth is refused.
        if (!m_started || m_fileNumber >= m_entryCount)
            return false; // more entries than were announced
        OnHeader(frame);
        return true;
    case B_FT_HEADER_REPLY: {
        if (!IsSending() || !m_awaitingReply || IsComplete())
            return true;
        const BCFileEntry* entry = m_list->GetAt(int(m_fileNumber) - 1);
        if (frame.skip == 1) {
            // Cleared before NextEntry, because that sends the next header and sets the flag
            // again; in the other order the next reply would be ignored.
            m_awaitingReply = false;
            NextEntry();
        } else if (frame.skip == 0) {
            m_awaitingReply = false;
            if (entry->IsDirectory()) {
                ++m_directoryCount;
                // An offset equal to the size is allowed: the peer then has the whole file
                // already, and one empty data frame finishes it.
                NextEntry();
            } else if (frame.offset > entry->m_size) {
                SkipOnce();
            } else {
                m_link.ReportToDialog(BC_FT_EV_SENDING, 0);
                StartData(frame.offset);
            }
        }
        return true;
    }
    case B_FT_SKIP:
        // A skip for an entry already left behind is ignored, as when both sides skip at the same
        // moment. Acting on it would drop the following entry as well.
        if (frame.fileNumber != m_fileNumber || IsComplete() || m_fileNumber == 0)
            return true;
        m_link.ReportToDialog(BC_FT_EV_PEER_SKIPPED, 0);
        if (IsSending()) {
            m_awaitingReply = false;
            NextEntry();
        } else {
            ReceiverSkipped();
        }
        return true;
    case B_FT_SPEED:
        m_speed = frame.speed;
        m_link.ReportToWindow(BC_FT_EV_SPEED, LPARAM(m_speed));
        return true;
    case B_FT_DATA:
        if (IsSending())
            return true;
        OnData(frame);
        // OnData clears m_connected when it has closed the connection, and the caller then gets
        // false.
        return m_connected;
    default:
        return true; // frames of other types are ignored
    }
}

void BCFileTransferSession::OnConnectionLost()
{
    m_connected = false;
    // A peer that leaves after the end is normal. If completion was still due, the last frames had
    // not all gone out, so a loss is reported instead.
    if (IsComplete() && !m_completeDue)
        return;
    m_completeDue = false;
    CloseFile();
    m_dataFlowing = false;
    m_link.ReportToWindow(BC_FT_EV_DATA_STOPPED, 0);
    m_link.ReportToWindow(BC_FT_EV_PEER_CLOSED, 0);
}

// ---- Sending side

void BCFileTransferSession::SendHeader()
{
    const BCFileEntry* entry = m_list->GetAt(int(m_fileNumber) - 1);
    m_link.ReportToDialog(BC_FT_EV_WAITING, 0);
    // Data stays stopped until the peer's reply to this header starts it again through StartData.
    m_dataFlowing = false;
    m_link.ReportToWindow(BC_FT_EV_DATA_STOPPED, 0);
    ZCMemoryStream frame;
    WriteFileHeaderFrame(frame, entry->IsDirectory(), entry->GetName(), entry->GetSubDirectory(), entry->m_size,
                         uint32_t(entry->m_modified), m_speed);
    Send(frame);
    m_awaitingReply = true;
    m_link.ReportToDialog(BC_FT_EV_ENTRY, LPARAM(entry));
    m_link.ReportToDialog(BC_FT_EV_FILE_NUMBER, LPARAM(m_fileNumber));
}

// Opens the entry's file at the offset the receiver asked for and sends the first block at once. A
// file that cannot be opened or positioned is skipped, and the transfer goes on with the next
// entry.
void BCFileTransferSession::StartData(uint32_t offset)
{
    const BCFileEntry* entry = m_list->GetAt(int(m_fileNumber) - 1);
    char path[MAX_PATH];
    if (entry->GetFullPath(path, sizeof(path))) {
        m_file =
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // INVALID_SET_FILE_POINTER alone does not prove a failure, as it can also be a position;
        // GetLastError decides.
        if (m_file != INVALID_HANDLE_VALUE
            && SetFilePointer(m_file, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER
            && GetLastError() != NO_ERROR)
            CloseFile();
    }
    if (m_file == INVALID_HANDLE_VALUE) {
        SkipOnce();
        return;
    }
    m_position = offset;
    m_dataFlowing = true;
    SendData();
    m_link.ReportToWindow(BC_FT_EV_DATA_STARTED, 0);
}

// Sends at most one block per call and nothing while frames are queued, so data does not pile up
// ahead of skip and speed frames. An entry of two and a half blocks takes three calls; the fourth
// finds the file closed and moves on to the next entry.
void BCFileTransferSession::SendData()
{
    if (!IsSending() || !m_dataFlowing || !m_connected || !m_link.IsSendQueueEmpty())
        return;
    if (m_file == INVALID_HANDLE_VALUE) {
        NextEntry();
        return;
    }
    const BCFileEntry* entry = m_list->GetAt(int(m_fileNumber) - 1);
    uint32_t left = entry->m_size - m_position;
    // An empty file, or one resumed at its full size, gives want = 0. Nothing is read then, but
    // the empty frame still goes out, because the receiver finishes a file when a data frame
    // arrives.
    DWORD want = left < uint32_t(BC_FT_DATA_BLOCK) ? left : BC_FT_DATA_BLOCK;
    uint8_t block[BC_FT_DATA_BLOCK];
    DWORD got = 0;
    if (want && (!ReadFile(m_file, block, want, &got, nullptr) || got != want)) {
        // The file shrank or cannot be read: the peer is told to skip it.
        CloseFile();
        SkipOnce();
        return;
    }
    ZCMemoryStream frame;
    WriteDataFrame(frame, block, int(got));
    Send(frame);
    // m_bytesMoved counts what travelled, while m_position includes what the peer already had: a
    // 1000-byte file resumed at 400 adds 600 to the first and ends with the second at 1000.
    m_bytesMoved += got;
    m_position += got;
    if (m_position >= entry->m_size) {
        CloseFile();
        ++m_filesDone;
    }
    m_link.ReportToDialog(BC_FT_EV_BYTES_DONE, LPARAM(m_bytesDone + m_position));
    m_link.ReportToDialog(BC_FT_EV_FILE_BYTES, LPARAM(m_position));
}

// For entries the sender gives up on by itself. The frame makes the receiver close its file and
// wait for the next header.
void BCFileTransferSession::SkipOnce()
{
    SendSkip();
    ++m_filesSkipped;
    NextEntry();
}

void BCFileTransferSession::NextEntry()
{
    CloseFile();
    m_dataFlowing = false;
    if (m_fileNumber == 0 || m_fileNumber > m_entryCount)
        return;
    // The whole size counts even when the entry was skipped, so progress still reaches the total:
    // skipping a 500-byte file adds 500.
    m_bytesDone += m_list->GetAt(int(m_fileNumber) - 1)->m_size;
    m_link.ReportToDialog(BC_FT_EV_BYTES_DONE, LPARAM(m_bytesDone));
    if (m_fileNumber < m_entryCount) {
        ++m_fileNumber;
        SendHeader();
    } else {
        Complete();
    }
}

// Moving the number past the last entry makes IsComplete true, so late replies and skips are
// ignored from here on, even while the report is still due.
void BCFileTransferSession::Complete()
{
    CloseFile();
    m_dataFlowing = false;
    m_fileNumber = m_entryCount + 1;
    // The sender's last frames may still wait for the network: the
    // transfer is complete only once they are out, or a thread stopped
    // at "complete" would lose them.
    if (IsSending() && !m_link.IsSendQueueEmpty()) {
        m_completeDue = true;
        return;
    }
    ReportComplete();
}

void BCFileTransferSession::ReportComplete()
{
    m_completeDue = false;
    m_link.ReportToDialog(BC_FT_EV_DIRECTORY_COUNT, LPARAM(m_directoryCount));
    m_link.ReportToWindow(BC_FT_EV_COMPLETE, LPARAM(m_filesDone));
}

// Delivers the completion that Complete held back. The queue also runs empty between entries,
// hence the check.
void BCFileTransferSession::OnAllSent()
{
    if (m_completeDue && m_connected)
        ReportComplete();
}

// ---- Both sides: dialog orders

void BCFileTransferSession::SetSpeed(uint32_t speed)
{
    // Before the connection stands the value is just kept; it travels later in the introduction or
    // in the reply to it.
    m_speed = ClampSpeed(speed);
    if (!m_connected)
        return;
    ZCMemoryStream frame;
    WriteSpeedFrame(frame, m_speed);
    Send(frame);
}

// A speed frame with the unchanged value serves as the sign of life; a receiver sends none.
void BCFileTransferSession::KeepAlive()
{
    if (IsSending())
        SetSpeed(m_speed);
}

void BCFileTransferSession::SkipCurrent()
{
    if (!m_connected || m_fileNumber == 0 || IsComplete())
        return;
    SendSkip();
    if (IsSending()) {
        m_awaitingReply = false;
        ++m_filesSkipped;
        NextEntry();
    } else {
        ReceiverSkipped();
    }
}

// ---- Receiving side

void BCFileTransferSession::AddPreviousEntry()
{
    // The flag starts true, as no entry precedes the first header, and stops a size from being
    // added twice. Entries of 300 and 500 bytes bring m_bytesDone to 300 at the second header and
    // to 800 at the end.
    if (m_entryCounted)
        return;
    m_entryCounted = true;
    m_bytesDone += m_current.m_size;
    m_link.ReportToDialog(BC_FT_EV_BYTES_DONE, LPARAM(m_bytesDone));
}

void BCFileTransferSession::OnHeader(const BCTransferFrame& frame)
{
    CloseFile();
    m_awaitingAnswer = false;
    m_dataFlowing = false;
    // Has to run before m_current is overwritten, since it adds the old entry's size.
    if (m_fileNumber > 0)
        AddPreviousEntry();
    m_current.SetName(frame.name.c_str());
    m_current.SetSubDirectory(frame.subDirectory.c_str());
    m_current.SetDirectory(m_target.c_str());
    m_current.m_directoryFlag = frame.isDirectory ? 1 : 0;
    m_current.m_size = frame.isDirectory ? 0 : frame.size;
    m_current.m_modified = int32_t(frame.time);
    m_entryCounted = false;
    m_link.ReportToDialog(BC_FT_EV_ENTRY, LPARAM(&m_current));
    ++m_fileNumber;
    m_link.ReportToDialog(BC_FT_EV_FILE_NUMBER, LPARAM(m_fileNumber));

    bool safe = MakeSafeTargetPath(m_target.c_str(), frame.subDirectory.c_str(), frame.name.c_str(), m_currentPath);
    if (frame.isDirectory) {
        ++m_directoryCount;
        // Stays 1 unless the directory is created right here; one that already exists, a rejected
        // path and a failed creation all answer 1. The sender moves on either way, as a directory
        // has no data.
        int skip = 1;
        if (safe) {
            DWORD attributes = GetFileAttributesA(m_currentPath.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                skip = CreateDirectoryA(m_currentPath.c_str(), nullptr) ? 0 : 1;
        }
        SendHeaderReply(0, uint32_t(skip));
        // Reported before ReceiverNextEntry, which announces completion if this was the last
        // entry.
        m_speed = frame.speed;
        m_link.ReportToWindow(BC_FT_EV_SPEED, LPARAM(m_speed));
        ReceiverNextEntry();
        return;
    }
    if (!safe) {
        // A name that would leave the target is never written.
        SendHeaderReply(0, 1);
        ++m_filesSkipped;
        m_speed = frame.speed;
        m_link.ReportToWindow(BC_FT_EV_SPEED, LPARAM(m_speed));
        ReceiverNextEntry();
        return;
    }
    CheckTarget();
    // CheckTarget may have skipped the last entry and so completed the transfer; no speed report
    // follows in that case.
    if (!IsComplete()) {
        m_speed = frame.speed;
        m_link.ReportToWindow(BC_FT_EV_SPEED, LPARAM(m_speed));
    }
}

void BCFileTransferSession::CheckTarget()
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // When nothing can be found at the path, creating the file is tried; if that fails,
    // ApplyAnswer turns it into a skip.
    if (!GetFileAttributesExA(m_currentPath.c_str(), GetFileExInfoStandard, &data)) {
        ApplyAnswer(B_FT_REPLACE, nullptr);
        return;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ApplyAnswer(B_FT_SKIP_FILE, nullptr); // a directory is never replaced by a file
        return;
    }
    uint64_t local = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    uint64_t incoming = m_current.m_size;
    // A remembered answer spares the question when it fits the sizes. Skipping all needs equal
    // sizes, resuming all a local file that is not longer: 400 local bytes of 1000 are resumed
    // unasked, 1200 are not.
    if (m_remembered == B_FT_SKIP_ALL && incoming == local) {
        ApplyAnswer(B_FT_SKIP_ALL, nullptr);
        return;
    }
    if (m_remembered == B_FT_RESUME_ALL && incoming >= local) {
        ApplyAnswer(B_FT_RESUME_ALL, nullptr);
        return;
    }
    if (m_remembered == B_FT_REPLACE_ALL) {
        ApplyAnswer(B_FT_REPLACE_ALL, nullptr);
        return;
    }
    // The remembered answer did not fit this file, so it is dropped and the user decides anew.
    m_remembered = 0;
    BCProtocolPacket* question = new BCProtocolPacket();
    question->WriteLong(int32_t(m_fileNumber));
    question->WriteString(m_currentPath.c_str());
    question->WriteLong(int32_t(m_current.m_size));
    question->WriteLong(m_current.m_modified);
    question->WriteLong(int32_t(m_fileNumber));
    question->Seek(0);
    m_link.ReportToDialog(BC_FT_EV_WAITING, 0);
    m_link.ReportToWindow(BC_FT_EV_DATA_STOPPED, 0);
    // Set before the question leaves, since Answer ignores replies while the flag is clear.
    m_awaitingAnswer = true;
    if (!m_link.AskFileExists(question)) {
        delete question;
        m_awaitingAnswer = false;
        ApplyAnswer(B_FT_SKIP_FILE, nullptr); // nobody to ask: keep the local file
    }
}

void BCFileTransferSession::Answer(int answer, uint32_t fileNumber, const char* path)
{
    if (IsSending())
        return;
    // An abort counts at any time. Other answers must belong to the entry in question: one for
    // entry 4 is dropped once entry 5 is current.
    if (answer == B_FT_ABORT) {
        ApplyAnswer(B_FT_ABORT, nullptr);
        return;
    }
    if (!m_awaitingAnswer || fileNumber != m_fileNumber || IsComplete())
        return;
    m_awaitingAnswer = false;
    ApplyAnswer(answer, path);
}

void BCFileTransferSession::ApplyAnswer(int answer, const char* path)
{
    // The answers for all files are remembered and then reduced to their single form, so the code
    // below has just replace, resume, skip and save-as to handle.
    switch (answer) {
    case B_FT_ABORT:
        CloseFile();
        m_link.CloseConnection();
        return;
    case B_FT_SKIP_ALL:
        m_remembered = B_FT_SKIP_ALL;
        answer = B_FT_SKIP_FILE;
        break;
    case B_FT_RESUME_ALL:
        m_remembered = B_FT_RESUME_ALL;
        answer = B_FT_RESUME;
        break;
    case B_FT_REPLACE_ALL:
        m_remembered = B_FT_REPLACE_ALL;
        answer = B_FT_REPLACE;
        break;
    case B_FT_REPLACE:
    case B_FT_RESUME:
    case B_FT_SKIP_FILE:
    case B_FT_SAVE_AS:
        break;
    default:
        return; // 0: the question was closed from outside
    }
    if (answer == B_FT_SAVE_AS) {
        if (path && *path) {
            m_currentPath = path;
            m_current.ReadStatus(path, 1);
        } else {
            answer = B_FT_SKIP_FILE;
        }
    }
    // Resuming keeps the existing content, while the other answers empty the file. A failed open
    // becomes a skip, so the sender still gets its reply and does not wait for ever.
    if (answer != B_FT_SKIP_FILE) {
        DWORD disposition = answer == B_FT_RESUME ? OPEN_ALWAYS : CREATE_ALWAYS;
        m_file = CreateFileA(m_currentPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            answer = B_FT_SKIP_FILE;
    }
    uint32_t offset = 0;
    if (answer == B_FT_RESUME) {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(m_file, &size) || uint64_t(size.QuadPart) > m_current.m_size
            || SetFilePointer(m_file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
            // Longer than the incoming file: nothing to resume.
            CloseFile();
            answer = B_FT_SKIP_FILE;
        } else {
            // The local length is where the sender continues: 400 of 1000 bytes on disk give
            // offset 400.
            offset = uint32_t(size.QuadPart);
            m_link.ReportToDialog(BC_FT_EV_FILE_BYTES, LPARAM(offset));
        }
    }
    if (answer == B_FT_SKIP_FILE) {
        SendHeaderReply(0, 1);
        ++m_filesSkipped;
        ReceiverNextEntry();
        return;
    }
    // Position and flag are set before the reply goes out, because the reply is what lets the
    // sender start.
    m_position = offset;
    m_dataFlowing = true;
    SendHeaderReply(offset, 0);
    m_link.ReportToDialog(BC_FT_EV_ENTRY, LPARAM(&m_current));
    m_link.ReportToDialog(BC_FT_EV_RECEIVING, 0);
}

void BCFileTransferSession::OnData(const BCTransferFrame& frame)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return; // what is still in flight of a skipped file
    // Compared by subtraction, which cannot wrap while m_position stays within the size. At 900 of
    // 1000 bytes, 100 more are taken and 101 end the connection.
    if (uint32_t(frame.dataLength) > m_current.m_size - m_position) {
        // More than the header announced: the sender is not to be trusted.
        CloseFile();
        m_link.CloseConnection();
        m_connected = false;
        return;
    }
    DWORD written = 0;
    if (frame.dataLength
        && (!WriteFile(m_file, frame.data, DWORD(frame.dataLength), &written, nullptr)
            || written != DWORD(frame.dataLength))) {
        // A file that ends short must not pass for a received one.
        CloseFile();
        // The sender learns here that the entry is lost; blocks already on their way find the file
        // closed and are dropped.
        SendSkip();
        ++m_filesSkipped;
        ReceiverNextEntry();
        return;
    }
    m_bytesMoved += uint32_t(frame.dataLength);
    m_position += uint32_t(frame.dataLength);
    m_link.ReportToDialog(BC_FT_EV_BYTES_DONE, LPARAM(m_bytesDone + m_position));
    m_link.ReportToDialog(BC_FT_EV_FILE_BYTES, LPARAM(m_position));
    if (m_position >= m_current.m_size) {
        CloseFile();
        ++m_filesDone;
        ReceiverNextEntry();
    }
}

void BCFileTransferSession::ReceiverSkipped()
{
    // With no file open and no question pending, the entry was already counted as done or skipped,
    // so a late skip must not count it again.
    if (m_file != INVALID_HANDLE_VALUE || m_awaitingAnswer)
        ++m_filesSkipped;
    CloseFile();
    m_awaitingAnswer = false;
    ReceiverNextEntry();
}

void BCFileTransferSession::ReceiverNextEntry()
{
    m_dataFlowing = false;
    // The receiver never requests an entry: the sender's next header brings it. After the last one
    // no header follows, so its size is added and the transfer completed here.
    if (!m_started || m_fileNumber < m_entryCount || IsComplete())
        return;
    AddPreviousEntry();
    Complete();
}
