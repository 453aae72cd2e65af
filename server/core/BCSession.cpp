// Session window, overflow queue, duplicate memory and part collection.
#include "BCSession.h"
#include "BCUserTable.h"
#include "ServerClock.h"

namespace {

// Keeps one client's delivery state: packets sent and not yet acknowledged, packets waiting for
// room, sequences already received, and parts of unfinished requests. QueueSend puts a packet in
// the window or the overflow queue; once RemoveAcked has made room, TakeNextPending hands back the
// one waiting longest. Overflow packets and held parts belong to the session, window packets to
// the resend queue. The order defined here, by number and then index, keeps the parts of one
// request side by side.
int PartKeyLess(int16_t numberA, uint8_t indexA, int16_t numberB, uint8_t indexB)
{
    return numberA < numberB || (numberA == numberB && indexA < indexB);
}

} // namespace

BCSession::BCSession() { Init(); }

BCSession::~BCSession()
{
    if (inList)
        inList->Unlink(this);
    ClearQueues();
    FreeRemembered();
    FreeParts();
    delete contacts;
}

void BCSession::Init()
{
    department = -1;
    nextSequence = 0;
    delete contacts;
    contacts = nullptr;
    window.Clear();
    windowPackets = 0;
    FreeParts();
}

int BCSession::QueueSend(BCServerPacket* entry)
{
    // Room is tested before the chain is added, so a chain of 3 let in with one place left takes
    // windowPackets 2 above the limit.
    if (windowPackets < BC_WINDOW_SIZE) {
        window.PushBack(entry);
        windowPackets += CountChain(entry);
        return 1;
    }
    overflow.PushBack(entry);
    entry->tries = -1;
    return 0;
}

BCServerPacket* BCSession::TakeNextPending()
{
    if (windowPackets >= BC_WINDOW_SIZE || overflow.IsEmpty())
        return nullptr;
    BCServerPacket* entry = overflow.Front();
    // Takes the entry from the overflow queue, whose packets are not counted in windowPackets. It
    // is then in neither queue, and the caller has to place it.
    RemoveAcked(entry);
    entry->tries = 0;
    return entry;
}

// Unlinks without freeing. A chain must keep its length while it is in the window, because it is
// counted again here and taken off windowPackets.
void BCSession::RemoveAcked(BCServerPacket* entry)
{
    if (overflow.Contains(entry)) {
        overflow.Remove(entry);
        return;
    }
    if (!window.Contains(entry))
        return;
    window.Remove(entry);
    windowPackets -= CountChain(entry);
}

void BCSession::ClearQueues()
{
    window.Clear(); // the resend queue owns them
    windowPackets = 0;
    while (BCServerPacket* e = overflow.PopFront())
        FreePacketChain(e);
}

// Gives 0 for a sequence still remembered and 1 for a new one, which it records. The unsigned age
// survives a wrap of the clock: received at 0xFFFFFFF0, now 0x10, gives 32.
int BCSession::CheckDuplicate(uint16_t sequence)
{
    uint32_t now = ServerNow();
    bool freeing = true;
    for (BCSequenceRecord* r = rememberedHead; r;) {
        if (r->sequence == sequence)
            return 0;
        BCSequenceRecord* next = r->next;
        if (freeing && now - r->received > BC_DUPLICATE_MEMORY) {
            // Records are oldest first: only a run at the head is freed.
            rememberedHead = next;
            // Otherwise the append below would write through a deleted record.
            if (rememberedTail == r)
                rememberedTail = nullptr;
            delete r;
            --rememberedCount;
        } else {
            freeing = false;
        }
        r = next;
    }
    auto* record = new BCSequenceRecord{nullptr, sequence, now};
    if (rememberedTail)
        rememberedTail->next = record;
    else
        rememberedHead = record;
    rememberedTail = record;
    ++rememberedCount;
    return 1;
}

// Lets the next packet with this sequence pass CheckDuplicate as new.
void BCSession::ForgetSequence(uint16_t sequence)
{
    BCSequenceRecord* previous = nullptr;
    for (BCSequenceRecord* r = rememberedHead; r; previous = r, r = r->next) {
        if (r->sequence != sequence)
            continue;
        (previous ? previous->next : rememberedHead) = r->next;
        if (rememberedTail == r)
            rememberedTail = previous;
        delete r;
        --rememberedCount;
        return;
    }
}

void BCSession::FreeRemembered()
{
    for (BCSequenceRecord* r = rememberedHead; r;) {
        BCSequenceRecord* next = r->next;
        delete r;
        r = next;
    }
    rememberedHead = rememberedTail = nullptr;
    rememberedCount = 0;
}

void BCSession::FreeParts()
{
    FreePacketChain(parts);
    parts = nullptr;
    heldParts = 0;
}

// Drops every unfinished request whose newest part is older than the expiry.
void BCSession::ExpireParts(uint32_t now)
{
    BCServerPacket** link = &parts;
    while (*link) {
        BCServerPacket* first = *link;
        uint16_t number = first->GetSecondSequence();
        uint32_t newest = first->timeStamp;
        BCServerPacket* last = first;
        while (last->chain && last->chain->GetSecondSequence() == number) {
            last = last->chain;
            if (int32_t(last->timeStamp - newest) > 0)
                newest = last->timeStamp;
        }
        if (now - newest > BC_PART_EXPIRY) {
            *link = last->chain;
            // Cut before counting and freeing, which would otherwise run on into the requests
            // behind this one.
            last->chain = nullptr;
            heldParts -= CountChain(first);
            FreePacketChain(first);
        } else {
            link = &last->chain;
        }
    }
}

// A refused part stays with the caller, a kept one belongs to the session, and a completed chain
// goes to the caller through complete.
BCPartResult BCSession::InsertPart(BCServerPacket* part, BCServerPacket** complete)
{
    *complete = nullptr;
    if (part->GetLength() < uint32_t(BC_PART_HEADER_SIZE))
        return BC_PART_REFUSED;
    uint8_t index = part->GetPartIndex();
    uint8_t count = part->GetPartCount();
    if (count == 0 || index >= count || count > BC_MAX_REQUEST_PARTS)
        return BC_PART_REFUSED;
    if (index == 0 && part->GetLength() < uint32_t(BC_PART0_PREFIX))
        return BC_PART_REFUSED;

    // Done before the limit test, so that expired parts do not take up places.
    ExpireParts(ServerNow());
    if (heldParts >= BC_MAX_HELD_PARTS)
        return BC_PART_REFUSED;

    const int16_t number = int16_t(part->GetSecondSequence());
    BCServerPacket** link = &parts;
    int same = 0;
    // Walks the whole list, so a repeat behind the insertion point is found too. With (5,0), (5,2)
    // and (7,0) held, part (5,1) goes behind (5,0).
    for (BCServerPacket* p = parts; p; p = p->chain) {
        int16_t n = int16_t(p->GetSecondSequence());
        if (n == number) {
            if (p->GetPartCount() != count || p->GetPartIndex() == index)
                return BC_PART_REFUSED; // disagrees with its request, or a repeat
            ++same;
        }
        if (PartKeyLess(n, p->GetPartIndex(), number, index))
            link = &p->chain;
    }
    part->chain = *link;
    *link = part;
    ++heldParts;
    ++same;
    // The held indexes are below count and differ from each other, so count of them means that 0
    // to count - 1 are there.
    if (same < count)
        return BC_PART_KEPT;

    // All parts are there: they stand together, in index order.
    BCServerPacket** start = &parts;
    while (int16_t((*start)->GetSecondSequence()) != number)
        start = &(*start)->chain;
    BCServerPacket* first = *start;
    BCServerPacket* last = first;
    for (int i = 1; i < count; ++i)
        last = last->chain;
    *start = last->chain;
    last->chain = nullptr;
    heldParts -= count;
    *complete = first;
    return BC_PART_COMPLETE;
}

// The session must be in no list yet, since an old membership is not undone here.
void BCSessionList::Append(BCSession* s)
{
    m_sessions.PushBack(s);
    s->inList = this;
}

void BCSessionList::Unlink(BCSession* s)
{
    if (s->inList != this)
        return;
    m_sessions.Remove(s);
    s->inList = nullptr;
}

// Unlink ignores a session that is in another list, so that list is asked first. A session in no
// list is simply appended.
void BCSessionList::MoveToTail(BCSession* s)
{
    if (s->inList && s->inList != this)
        s->inList->Unlink(s);
    Unlink(s);
    Append(s);
}
