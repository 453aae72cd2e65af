// Load generator for Hubrin: signs in N users from 127.0.0.1, each on a
// socket (and so a session) of its own, gives them contact lists, keeps
// them alive, makes pairs exchange messages at one set rate after another
// (a stage each), checks that all are still signed in, and prints sign-ins
// and, for every stage, deliveries, latencies, losses and duplicates. Run by
// hand, through bench/run-load.sh.
#include "BCServerPacket.h"
#include "CheckCode.h"
#include "LoadFigures.h"
#include "LoadSockets.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The commands of the client's side of the conversation.
constexpr uint16_t CMD_ACK = 10;
constexpr uint16_t CMD_BUSY = 30;
constexpr uint16_t CMD_FORCED_OFF = 40;
constexpr uint16_t CMD_ACCEPTED = 90;
constexpr uint16_t CMD_WRONG_PASSWORD = 100;
constexpr uint16_t CMD_ONLINE = 110;
constexpr uint16_t CMD_OFFLINE = 120;
constexpr uint16_t CMD_NOT_SIGNED_IN = 240;
constexpr uint16_t CMD_ELSEWHERE = 250;
constexpr uint16_t CMD_MESSAGE = 260;
constexpr uint16_t CMD_SEND_MESSAGE = 270;
constexpr uint16_t CMD_STATUS = 420;
constexpr uint16_t CMD_LIST_DONE = 540;
constexpr uint16_t CMD_REFUSED = 880;
constexpr uint16_t CMD_HELLO = 1000;
constexpr uint16_t CMD_CONTACTS = 1030;
constexpr uint16_t CMD_KEEP_ALIVE = 1070;
constexpr uint16_t CMD_LOGOFF = 1080;

constexpr uint16_t MESSAGE_TYPE = 1;
// OnMessage has the same word spelled out in its sscanf format, so the two must change together.
constexpr const char* TEXT_TAG = "kivload";
// A request the server has not acknowledged is sent again after this, as
// long as the server still remembers its sequence number (5 seconds).
constexpr double RESEND_AFTER = 2.0;
// Counts the first send as well. A message goes out at 0 s, again just after 2 s and 4 s, and is
// given up after 6 s, so the last repeat still falls within the server's 5 seconds.
constexpr int SEND_TRIES = 3;
// A hello is repeated under its old sequence number for as long as the user waits for an answer;
// no count limits it.
constexpr double HELLO_RESEND_AFTER = 20.0;
constexpr double KEEP_ALIVE_ACK_WAIT = 5.0;

// The order matters, as Sweep compares with >= SIGN_OFF. Only main moves the phase; MESSAGES and
// DRAIN alternate once per stage, and DONE ends the threads' loops.
enum Phase { SIGN_IN, HOLD, MESSAGES, DRAIN, PROBE, SIGN_OFF, DONE };

// A user goes from IDLE through HELLO_SENT and ACCEPTED to ONLINE. FAILED is reached only from
// HELLO_SENT, by a refusal; DROPPED follows a forced sign-off in whatever state it comes.
enum UserState { IDLE, HELLO_SENT, ACCEPTED, ONLINE, FAILED, DROPPED };

struct Settings {
    uint16_t port = 4000;
    int users = 100;
    // Also the suffix of this process's files in the sync folder, so processes sharing a run need
    // different values.
    uint32_t firstUin = 100000;
    std::string password;
    int contacts = 10;
    // Rates are for the whole run, in messages per second; main divides each by the number of
    // processes.
    std::vector<double> rates;
    double seconds = 60;
    double hold = 0;
    int textSize = 40;
    // The most hellos that may be waiting for an answer at one time, over all threads of the
    // process.
    int signinWindow = 64;
    double signinTimeout = 600;
    double drainTimeout = 30;
    // Several processes (each in a Wine prefix of its own) share one run:
    // they meet through files in this folder.
    int processes = 1;
    std::string syncDir;
};

// One message waiting for the server's acknowledgement. sentAt is the time of the latest send and
// tells when to repeat; the first send is kept in Shared::sentAt, so a latency includes the time
// lost to resends.
struct PendingSend {
    uint16_t sequence;
    uint32_t id;
    double sentAt;
    int tries;
};

// Once the threads run, a user's record is changed only by the LoadThread that has it in its
// range. Other threads read just its uin, for contact lists, and that is fixed before they start.
struct LoadUser {
    int index = 0;
    uint32_t uin = 0;
    int partner = 0;
    int socket = -1;
    UserState state = IDLE;
    uint16_t nextSequence = 1;
    uint16_t helloSequence = 0;
    double helloAt = 0, acceptedAt = 0, onlineAt = 0;
    // The contact list goes again until its answer (540) comes.
    uint16_t contactsSequence = 0;
    double contactsAt = 0;
    // Counts the first send too; Sweep stops repeating at 3 * SEND_TRIES, which is 9.
    int contactsTries = 0;
    // Seconds. The server's acceptance replaces this value when it names an interval other than
    // zero.
    double keepAliveInterval = 45;
    double nextKeepAlive = 0;
    uint16_t keepAliveSequence = 0;
    double keepAliveSentAt = 0;
    bool keepAlivePending = false;
    bool keepAliveResent = false;
    uint16_t probeSequence = 0;
    double probeSentAt = 0;
    int probeTries = 0;
    int probe = 0; // 0 not asked, 1 asked, 2 answered 10, 3 answered 240
    std::vector<PendingSend> pending;
};

struct Counters {
    long hellos = 0, helloResends = 0, accepted = 0, refused = 0, online = 0;
    long presence = 0, keepAlives = 0, keepAliveAcks = 0, keepAliveResends = 0, keepAliveMissed = 0;
    long forcedOff = 0, notSignedIn = 0, busy = 0, other = 0, received = 0, sent = 0;
    long messagesSent = 0, messagesAcked = 0;
    long probeAlive = 0, probeGone = 0;

    // Adds field by field, treating the struct as an array of long that starts at hellos. Every
    // field must therefore be a long, and hellos must stay the first one.
    void Add(const Counters& o)
    {
        long* a = &hellos;
        const long* b = &o.hellos;
        for (size_t i = 0; i < sizeof(Counters) / sizeof(long); ++i)
            a[i] += b[i];
    }
};

// What every thread shares: the phase, the sign-in window and the table of
// messages, indexed by message number.
struct Shared {
    Settings settings;
    sockaddr_in server = {};
    std::atomic<int> phase{SIGN_IN};
    // Taken with each new hello and given back when the user is accepted or refused. It can dip
    // below zero for a moment while several threads find it empty.
    std::atomic<int> signinSlots{0};
    std::atomic<long> resolved{0}; // users accepted or refused
    std::atomic<long> settled{0};  // users on line or refused
    std::atomic<long> onlineUsers{0};
    // The stage: its number, rate and start; threads restart their pacing
    // when the number changes.
    std::atomic<int> stage{0};
    // This process's share in messages per second, not the rate of the whole run.
    std::atomic<double> rate{0};
    std::atomic<double> messagesStart{0};
    std::atomic<long> probesAnswered{0};
    // Every message by number: sent when, by whom, the first delivery's
    // sequence number (-1 before it) and latency, deliveries under other
    // sequence numbers (duplicates), misrouted deliveries.
    uint32_t capacity = 0;
    // Numbers run on through all stages, so one table serves the whole run and a stage is a range
    // of numbers.
    std::atomic<uint32_t> nextId{0};
    std::atomic<long> deliveredCount{0};
    std::atomic<long> unackedCount{0};
    std::atomic<long> messageResends{0};
    std::atomic<long> serverResends{0};
    std::unique_ptr<std::atomic<double>[]> sentAt;
    std::unique_ptr<uint32_t[]> senderOf;
    std::unique_ptr<std::atomic<int32_t>[]> firstSequence;
    std::unique_ptr<std::atomic<float>[]> latencyMs;
    std::unique_ptr<std::atomic<uint8_t>[]> duplicates;
    std::unique_ptr<std::atomic<uint8_t>[]> misrouted;
    // The server acknowledged it; to whom it went (an index into users).
    std::unique_ptr<std::atomic<uint8_t>[]> acknowledged;
    std::unique_ptr<int32_t[]> recipientOf;
    std::vector<LoadUser> users;
};

// Drives users m_first to m_first + m_count - 1 on one thread, each through a socket in the
// thread's own group. Open must succeed before Run starts. Run then takes in datagrams, does the
// work of the current phase and sweeps for overdue resends until the phase is DONE.
class LoadThread {
public:
    LoadThread(Shared& shared, int first, int count) : m_shared(shared), m_first(first), m_count(count) {}

    bool Open()
    {
        // Sockets are opened in the order of the users, because Run turns a socket's index in the
        // group back into a user by adding m_first.
        for (int i = m_first; i < m_first + m_count; ++i) {
            LoadUser& u = m_shared.users[size_t(i)];
            u.socket = m_group.Open();
            if (u.socket < 0)
                return false;
        }
        return true;
    }

    void Run()
    {
        double nextSweep = 0, now = LoadNow();
        while (m_shared.phase.load() != DONE) {
            int phase = m_shared.phase.load();
            // Wake for the next message owed or the next sweep, not sooner:
            // idle waits of many threads would load our wineserver.
            double wake = std::min(nextSweep, phase == MESSAGES ? m_nextDue : nextSweep);
            // Milliseconds, held between 1 and 50. A wake 20 ms ahead gives 20 and one already
            // past gives 1; a sweep 100 ms ahead gives 50, so a change of phase is noticed without
            // much delay.
            DWORD timeout = DWORD(std::max(1.0, std::min(50.0, (wake - now) * 1000.0)));
            // The buffer is offered with one byte more than the largest datagram, so one that is
            // too long can show a length that OnDatagram rejects.
            m_group.Serve(timeout, m_buffer.GetData(), BC_MAX_DATAGRAM + 1,
                          [&](int index, int length) { OnDatagram(m_shared.users[size_t(m_first + index)], length); });
            now = LoadNow();
            if (phase == SIGN_IN)
                StartSignIns(now);
            else if (phase == MESSAGES)
                SendDueMessages(now);
            else if (phase == PROBE)
                SendProbes(now);
            else if (phase == SIGN_OFF && !m_signedOff)
                SignOff();
            if (now >= nextSweep) {
                Sweep(now);
                nextSweep = now + 0.1;
            }
        }
    }

    // Counted without locks by this thread alone; main adds the threads' figures together after
    // joining them.
    Counters counters;
    LoadLatencies signinLatencies;

private:
    LoadUser& At(int index) { return m_shared.users[size_t(index)]; }

    // Builds the datagram in the scratch packet: header, then the body the
    // filler writes.
    template <class F>
    void Send(LoadUser& u, uint16_t command, uint16_t sequence, uint16_t second, F&& fill)
    {
        // Not m_buffer: OnDatagram acknowledges a packet before it reads the body, and building
        // the reply in the same packet would overwrite it.
        BCServerPacket& p = m_scratch;
        p.SetupCommand(command);
        p.SetSequence(sequence);
        p.SetSecondSequence(second);
        p.SetUin(u.uin);
        p.SetCheckCode(0);
        fill(p);
        int length = int(BC_HEADER_SIZE + p.GetLength());
        // Must come last. The code is computed over the finished datagram with its own field set
        // to zero, so a later change to any byte would spoil it.
        ApplyCheckCode(p.GetData(), length);
        m_group.SendTo(u.socket, p.GetData(), length, m_shared.server);
        ++counters.sent;
    }

    void SendHeader(LoadUser& u, uint16_t command, uint16_t sequence, uint16_t second = 0)
    {
        Send(u, command, sequence, second, [](BCServerPacket&) {});
    }

    void SendHello(LoadUser& u)
    {
        uint16_t port = m_group.GetPort(u.socket);
        const std::string& password = m_shared.settings.password;
        Send(u, CMD_HELLO, u.helloSequence, 0, [&](BCServerPacket& p) {
            p.PutU32(port);
            p.PutString(password.c_str());
            p.PutU16(122);                    // protocol version
            p.PutU16(1);                      // platform
            p.PutU32(htonl(INADDR_LOOPBACK)); // internal address
            p.PutU8(4);                       // connection type
            p.PutU32(0);                      // status: on line
            p.PutU16(2);
            p.PutU16(0);
            p.PutU32(0);          // published address
            p.PutU32(122u << 16); // client version
        });
    }

    // Gives the window's free slots to users that have not started. It runs on every turn of the
    // sign-in phase, so slots returned by answers are used again soon.
    void StartSignIns(double now)
    {
        for (int i = m_first; i < m_first + m_count; ++i) {
            LoadUser& u = At(i);
            if (u.state != IDLE)
                continue;
            // fetch_sub returns the value from before. With 64 slots the first caller sees 64 and
            // the 64th sees 1; the 65th sees 0, puts its slot back and stops, as its other users
            // would find none either.
            if (m_shared.signinSlots.fetch_sub(1) <= 0) {
                m_shared.signinSlots.fetch_add(1);
                return;
            }
            u.state = HELLO_SENT;
            u.helloAt = now;
            // Taken once; Sweep repeats the hello under this same number.
            u.helloSequence = u.nextSequence++;
            SendHello(u);
            ++counters.hellos;
        }
    }

    // The partner comes first in the list, then the users that follow. A repeat builds the same
    // list under the same sequence number.
    void SendContacts(LoadUser& u, double now, bool again)
    {
        if (!again)
            u.contactsSequence = u.nextSequence++;
        u.contactsAt = now;
        ++u.contactsTries;
        // At most everybody else and never over 100, which also fits the one-byte count written
        // below.
        int n = m_shared.settings.users, k = std::min(m_shared.settings.contacts, std::min(n - 1, 100));
        Send(u, CMD_CONTACTS, u.contactsSequence, 0, [&](BCServerPacket& p) {
            p.PutU8(uint8_t(k));
            if (k > 0)
                p.PutU32(At(u.partner).uin);
            // Then the users after this one: everyone is watched by k others.
            for (int c = 1, j = u.index; c < k; ++c) {
                // Steps round the ring and past the partner, who is already listed. With 6 users
                // and k = 3, user 2 lists its partner 3, then 4 and 5; user 5 lists 4, then 0 and
                // 1.
                j = (j + 1) % n;
                if (j == u.partner)
                    j = (j + 1) % n;
                if (j == u.index)
                    break;
                p.PutU32(At(j).uin);
            }
        });
    }

    // A new keep-alive takes a new sequence number and a repeat keeps the old one, so the
    // acknowledgement of either send settles it. keepAliveResent marks that the one repeat has
    // been used.
    void SendKeepAlive(LoadUser& u, double now, bool again)
    {
        if (!again)
            u.keepAliveSequence = u.nextSequence++;
        SendHeader(u, CMD_KEEP_ALIVE, u.keepAliveSequence);
        u.keepAliveSentAt = now;
        u.keepAlivePending = true;
        u.keepAliveResent = again;
        u.nextKeepAlive = now + u.keepAliveInterval;
        if (again)
            ++counters.keepAliveResends;
        else
            ++counters.keepAlives;
    }

    // The text carries the message number and the sender's UIN, which is how the receiving user's
    // OnMessage finds the entry in the shared table and checks the route.
    void SendMessage(LoadUser& u, uint32_t id, uint16_t sequence)
    {
        const LoadUser& to = At(u.partner);
        char text[512];
        // Between 24 and 400 characters, so the padding and the final zero fit the 512 bytes. At
        // size 40, message 7 of user 100000 starts with 17 characters and gets 23 x's. A start
        // longer than the size is left whole.
        int size = std::max(24, std::min(m_shared.settings.textSize, 400));
        int n = snprintf(text, sizeof text, "%s %u %u ", TEXT_TAG, id, u.uin);
        for (; n < size; ++n)
            text[n] = 'x';
        text[n] = 0;
        Send(u, CMD_SEND_MESSAGE, sequence, 0, [&](BCServerPacket& p) {
            p.PutU32(to.uin);
            p.PutU16(MESSAGE_TYPE);
            p.PutString(text);
        });
    }

    // Messages owed by now at this thread's share of the rate, each from the
    // next user (round robin) whose partner is on line too.
    void SendDueMessages(double now)
    {
        const Settings& s = m_shared.settings;
        // A new stage has a new start time, so the count of messages sent must start again from
        // zero with it.
        if (m_stage != m_shared.stage.load()) {
            m_stage = m_shared.stage.load();
            m_messageCount = 0;
        }
        double start = m_shared.messagesStart.load();
        // With 1000 messages/s for the process and 60 of its 300 users on this thread, the share
        // is 200/s.
        double share = m_shared.rate.load() * double(m_count) / double(s.users);
        // Worked out from the time since the stage began, not from the last turn, so a late wake
        // is made up for. At 200/s, 0.5 s in with 90 sent, 10 are owed.
        long due = long((now - start) * share) - m_messageCount;
        // Holds for the early returns below: look again in 50 ms instead of spinning on a due time
        // that has passed.
        m_nextDue = now + 0.05;
        for (; due > 0; --due) {
            LoadUser* sender = nullptr;
            // One full round at most. When no pair is on line the search ends without a sender and
            // the messages stay owed.
            for (int tries = 0; tries < m_count && !sender; ++tries) {
                LoadUser& u = At(m_first + m_nextSender);
                m_nextSender = (m_nextSender + 1) % m_count;
                if (u.state == ONLINE && At(u.partner).state == ONLINE)
                    sender = &u;
            }
            if (!sender)
                return;
            uint32_t id = m_shared.nextId.fetch_add(1);
            if (id >= m_shared.capacity) {
                m_shared.nextId.fetch_sub(1);
                return;
            }
            // The table entry is filled before the datagram leaves, because OnMessage checks the
            // sender and computes the latency from it.
            m_shared.senderOf[id] = sender->uin;
            m_shared.recipientOf[id] = sender->partner;
            m_shared.sentAt[id].store(now);
            uint16_t sequence = sender->nextSequence++;
            sender->pending.push_back({sequence, id, now, 1});
            SendMessage(*sender, id, sequence);
            ++m_messageCount;
            ++counters.messagesSent;
        }
        // When the next message falls due: after 100 sent at 200/s that is 101 / 200, or 0.505 s
        // after the start. A share of zero just looks again in a second.
        m_nextDue = share > 0 ? start + double(m_messageCount + 1) / share : now + 1;
    }

    // One user's probe every 100 ms a thread: all at once would overflow
    // the server's receive buffer.
    void SendProbes(double now)
    {
        // Each probe pushes m_nextProbe ahead, so the loop stops after one send and goes on from
        // m_probeIndex in a later turn.
        for (; m_probeIndex < m_count && now >= m_nextProbe; ++m_probeIndex) {
            LoadUser& u = At(m_first + m_probeIndex);
            if (u.state != ONLINE) {
                // Counted as answered although nothing was asked, since main waits until the count
                // reaches the number of users.
                m_shared.probesAnswered.fetch_add(1);
                continue;
            }
            u.probeSequence = u.nextSequence++;
            u.probe = 1;
            u.probeSentAt = now;
            u.probeTries = 1;
            SendHeader(u, CMD_KEEP_ALIVE, u.probeSequence);
            m_nextProbe = now + 0.1;
        }
    }

    // Runs once a thread, guarded by m_signedOff. The logoffs are not tracked or repeated: Sweep
    // does nothing for users on line from this phase on.
    void SignOff()
    {
        m_signedOff = true;
        for (int i = m_first; i < m_first + m_count; ++i) {
            LoadUser& u = At(i);
            if (u.state == ONLINE || u.state == ACCEPTED)
                Send(u, CMD_LOGOFF, u.nextSequence++, 0, [](BCServerPacket& p) { p.PutString("B_USER_DISCONNECTED"); });
        }
    }

    // Resends and keep-alives, ten times a second.
    void Sweep(double now)
    {
        int phase = m_shared.phase.load();
        for (int i = m_first; i < m_first + m_count; ++i) {
            LoadUser& u = At(i);
            if (u.state == HELLO_SENT && now - u.helloAt > HELLO_RESEND_AFTER) {
                // The clock starts again with the repeat, so a sign-in latency is measured from
                // the latest hello.
                u.helloAt = now;
                SendHello(u);
                ++counters.helloResends;
            }
            // The same list under the same number: a repeat the server has
            // seen is only acknowledged, and its 540 comes by its resend.
            if (u.state == ACCEPTED && now - u.contactsAt > RESEND_AFTER && u.contactsTries < 3 * SEND_TRIES)
                SendContacts(u, now, true);
            // What follows is for users on line only, and stops at sign-off so that no keep-alive
            // or message trails the logoff.
            if (u.state != ONLINE || phase >= SIGN_OFF)
                continue;
            // The probes leave together and may not all fit the server's
            // receive buffer: a repeat is answered as well.
            if (u.probe == 1 && now - u.probeSentAt > RESEND_AFTER && u.probeTries < SEND_TRIES) {
                u.probeSentAt = now;
                ++u.probeTries;
                SendHeader(u, CMD_KEEP_ALIVE, u.probeSequence);
            }
            if (u.keepAlivePending && now - u.keepAliveSentAt > KEEP_ALIVE_ACK_WAIT) {
                // An unanswered keep-alive is repeated once after 5 s; if another 5 s pass, it is
                // counted as missed and no longer waited for.
                if (u.keepAliveResent) {
                    u.keepAlivePending = false;
                    ++counters.keepAliveMissed;
                } else {
                    SendKeepAlive(u, now, true);
                }
            }
            if (now >= u.nextKeepAlive)
                SendKeepAlive(u, now, false);
            // k moves on only when the entry stays. A removed one is replaced by the last, which
            // has yet to be looked at in the same place.
            for (size_t k = 0; k < u.pending.size();) {
                PendingSend& p = u.pending[k];
                if (now - p.sentAt <= RESEND_AFTER) {
                    ++k;
                    continue;
                }
                if (p.tries >= SEND_TRIES) {
                    // Given up. main adds this count to the deliveries when it decides whether a
                    // stage has drained.
                    m_shared.unackedCount.fetch_add(1);
                    u.pending[k] = u.pending.back();
                    u.pending.pop_back();
                    continue;
                }
                ++p.tries;
                p.sentAt = now;
                SendMessage(u, p.id, p.sequence);
                m_shared.messageResends.fetch_add(1);
                ++k;
            }
        }
    }

    // Finds what an acknowledgement is for by its sequence number alone: the keep-alive, the
    // probe, then the messages. One that matches nothing, such as that of a hello or a contact
    // list, is passed over without being counted.
    void OnAck(LoadUser& u, uint16_t sequence)
    {
        if (u.keepAlivePending && sequence == u.keepAliveSequence) {
            u.keepAlivePending = false;
            ++counters.keepAliveAcks;
            return;
        }
        if (u.probe == 1 && sequence == u.probeSequence) {
            u.probe = 2;
            ++counters.probeAlive;
            m_shared.probesAnswered.fetch_add(1);
            return;
        }
        for (size_t k = 0; k < u.pending.size(); ++k)
            if (u.pending[k].sequence == sequence) {
                // Outlasts the pending entry: at the end main looks for messages that are marked
                // here but were never delivered.
                m_shared.acknowledged[u.pending[k].id].store(1);
                u.pending[k] = u.pending.back();
                u.pending.pop_back();
                ++counters.messagesAcked;
                return;
            }
    }

    void OnMessage(LoadUser& u, BCServerPacket& p)
    {
        uint32_t from = p.GetU32();
        // Steps over the message type to reach the text.
        p.GetU16();
        char text[BC_MAX_DATAGRAM];
        unsigned id = 0, uin = 0;
        // The number read from the text is used as an index into the shared tables, so it must be
        // below nextId. Text of another form is counted as unexpected and goes no further.
        if (!p.GetString(text, sizeof text) || sscanf(text, "kivload %u %u", &id, &uin) != 2
            || id >= m_shared.nextId.load()) {
            ++counters.other;
            return;
        }
        // The sender must agree in three places, the packet, the text and the table, and must be
        // the partner of the user who received it.
        if (from != uin || uin != m_shared.senderOf[id] || At(u.partner).uin != from)
            m_shared.misrouted[id].store(1);
        // A failed exchange puts the stored number into none. If the first delivery had number 17,
        // another 17 is the server repeating itself, while 18 means the message was delivered
        // twice.
        int32_t none = -1;
        std::atomic<int32_t>& first = m_shared.firstSequence[id];
        if (first.compare_exchange_strong(none, int32_t(p.GetSequence()))) {
            // Stored before deliveredCount goes up, so a delivery that main has counted has its
            // latency in place.
            m_shared.latencyMs[id].store(float((LoadNow() - m_shared.sentAt[id].load()) * 1000.0));
            m_shared.deliveredCount.fetch_add(1);
        } else if (none == int32_t(p.GetSequence())) {
            m_shared.serverResends.fetch_add(1); // our acknowledgement was lost
        } else if (m_shared.duplicates[id].load() < 255) {
            m_shared.duplicates[id].fetch_add(1);
        }
    }

    void OnDatagram(LoadUser& u, int length)
    {
        BCServerPacket& p = m_buffer;
        // The length is tested first, as the check code can be verified only on a datagram with a
        // whole header.
        if (length < BC_HEADER_SIZE || length > BC_MAX_DATAGRAM || !VerifyCheckCode(p.GetData(), length)) {
            ++counters.other;
            return;
        }
        p.SetLength(uint32_t(length));
        ++counters.received;
        uint16_t command = p.GetCommand(), sequence = p.GetSequence();
        // An acknowledgement is not itself acknowledged, or the two sides would answer each other
        // without end.
        if (command == CMD_ACK) {
            OnAck(u, sequence);
            return;
        }
        // Everything else the server sends is acknowledged, as a client does.
        SendHeader(u, CMD_ACK, sequence, p.GetSecondSequence());
        double now = LoadNow();
        switch (command) {
        case CMD_ACCEPTED:
            // A repeated acceptance has been acknowledged above but must not count again: it would
            // return the sign-in slot twice.
            if (u.state != HELLO_SENT)
                break;
            u.state = ACCEPTED;
            u.acceptedAt = now;
            signinLatencies.Add((now - u.helloAt) * 1000.0);
            // Zero leaves the default interval in place.
            if (uint16_t a = p.GetU16At(22))
                u.keepAliveInterval = a;
            ++counters.accepted;
            m_shared.signinSlots.fetch_add(1);
            m_shared.resolved.fetch_add(1);
            SendContacts(u, now, false);
            break;
        case CMD_LIST_DONE:
            if (u.state != ACCEPTED)
                break;
            u.state = ONLINE;
            u.onlineAt = now;
            u.nextKeepAlive = now + u.keepAliveInterval;
            ++counters.online;
            m_shared.onlineUsers.fetch_add(1);
            m_shared.settled.fetch_add(1);
            break;
        case CMD_WRONG_PASSWORD:
        case CMD_REFUSED:
        case CMD_ELSEWHERE:
            // A refusal counts only while a hello is open. It settles the user as well, so that
            // main does not wait for somebody who will never be on line.
            if (u.state == HELLO_SENT) {
                u.state = FAILED;
                ++counters.refused;
                m_shared.signinSlots.fetch_add(1);
                m_shared.resolved.fetch_add(1);
                m_shared.settled.fetch_add(1);
            }
            break;
        case CMD_ONLINE:
        case CMD_OFFLINE:
        case CMD_STATUS:
            ++counters.presence;
            break;
        case CMD_MESSAGE:
            OnMessage(u, p);
            break;
        case CMD_FORCED_OFF:
            // Takes the user out of the count main compares before and after a stage. One who was
            // still signing in is settled instead, so the sign-in wait can end.
            if (u.state == ONLINE)
                m_shared.onlineUsers.fetch_sub(1);
            else if (u.state == HELLO_SENT || u.state == ACCEPTED)
                m_shared.settled.fetch_add(1); // given up while signing in
            u.state = DROPPED;
            ++counters.forcedOff;
            break;
        case CMD_NOT_SIGNED_IN:
            ++counters.notSignedIn;
            // Outside a probe this answer is only counted and the user's state stays as it is.
            if (u.probe == 1) {
                u.probe = 3;
                ++counters.probeGone;
                m_shared.probesAnswered.fetch_add(1);
            }
            break;
        case CMD_BUSY:
            ++counters.busy;
            break;
        default:
            ++counters.other;
            break;
        }
    }

    Shared& m_shared;
    int m_first, m_count;
    LoadSocketGroup m_group;
    BCServerPacket m_buffer, m_scratch;
    long m_messageCount = 0;
    double m_nextDue = 0;
    // main numbers stages from 0, so -1 makes the first stage count as new.
    int m_stage = -1;
    int m_nextSender = 0;
    int m_probeIndex = 0;
    double m_nextProbe = 0;
    bool m_signedOff = false;
};

void Usage()
{
    fprintf(stderr, "usage: KivLoad --password TEXT [--port 4000] [--users 100] [--first-uin 100000]\n"
                    "               [--contacts 10] [--rates R1,R2,... messages/s, one stage each] [--seconds 60]\n"
                    "               [--hold 0] [--text-size 40] [--signin-window 64] [--signin-timeout 600]\n"
                    "               [--processes 1 --sync-dir FOLDER]\n");
}

void PrintPhase(const std::string& name, int64_t from, int64_t to)
{
    printf("phase %s %lld %lld\n", name.c_str(), static_cast<long long>(from), static_cast<long long>(to));
    // Flushed so that a reader on a pipe sees the line when the phase ends, not when the buffer
    // fills.
    fflush(stdout);
}

template <class Done>
bool WaitFor(double seconds, Done&& done)
{
    // The condition is tested before the time, so one that already holds succeeds at once. A
    // condition that is never true turns this into a plain pause, which is how main times the hold
    // and the stages.
    double until = LoadNow() + seconds;
    while (!done()) {
        if (LoadNow() > until)
            return false;
        Sleep(50);
    }
    return true;
}

// All or nothing: one bad entry empties the whole list, and main takes an empty list from a
// non-empty text as an error. "200,400" gives two rates and "200,,400" none, while a comma at the
// very end is accepted.
std::vector<double> ParseRates(const std::string& text)
{
    std::vector<double> rates;
    size_t from = 0;
    while (from < text.size()) {
        size_t comma = text.find(',', from);
        std::string one = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        char* end = nullptr;
        double r = strtod(one.c_str(), &end);
        if (one.empty() || !end || *end || r <= 0)
            return {};
        rates.push_back(r);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return rates;
}

// The processes of one run meet here: each leaves "<point>.<first UIN>" in
// the shared folder and waits until all have left theirs.
bool Meet(const Settings& s, const std::string& point)
{
    if (s.processes <= 1)
        return true;
    // The files are left behind, so the folder must hold none from an earlier run; they would be
    // counted as processes that have arrived.
    std::string mine = s.syncDir + "\\" + point + "." + std::to_string(s.firstUin);
    HANDLE file = CreateFileA(mine.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    // The dot after the point keeps "stage-1" from also counting the files of "stage-10".
    std::string pattern = s.syncDir + "\\" + point + ".*";
    return WaitFor(900, [&] {
        int count = 0;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        do
            ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
        return count >= s.processes;
    });
}

// A stage's latencies for the run script to merge with the other
// processes': "latencies-<stage>.<first UIN>", 32-bit floats in ms.
// NAME.<first UIN> in the sync folder, when there is one.
void WriteSyncFile(const Settings& s, const std::string& name, const void* data, size_t size)
{
    if (s.syncDir.empty())
        return;
    std::string path = s.syncDir + "\\" + name + "." + std::to_string(s.firstUin);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    // With no data the file is still made, empty, so a reader can tell "nothing to report" from
    // "not written".
    if (size)
        WriteFile(file, data, DWORD(size), &written, nullptr);
    CloseHandle(file);
}

void WriteLatencies(const Settings& s, size_t stage, const LoadLatencies& latencies)
{
    const std::vector<float>& v = latencies.Values();
    WriteSyncFile(s, "latencies-" + std::to_string(stage), v.data(), v.size() * sizeof(float));
}

struct StageFigures {
    long sent = 0, delivered = 0, lost = 0, duplicated = 0, misrouted = 0;
    LoadLatencies latencies;
};

// What became of the messages numbered from..to-1.
StageFigures Figure(const Shared& shared, uint32_t from, uint32_t to)
{
    StageFigures f;
    // Lost and delivered messages add up to this, as each number in the range falls into one of
    // the two.
    f.sent = long(to - from);
    for (uint32_t i = from; i < to; ++i) {
        if (shared.firstSequence[i].load() < 0) {
            ++f.lost;
            continue;
        }
        ++f.delivered;
        f.latencies.Add(shared.latencyMs[i].load());
        f.duplicated += shared.duplicates[i].load();
        f.misrouted += shared.misrouted[i].load();
    }
    return f;
}

} // namespace

// Sets up users and threads, then steers them only through the shared phase, stage and rate while
// it waits and reads the counters. Returns 0 for a good run, 1 when it could not start, 2 for bad
// options and 3 when a user or a stage fell short.
int main(int argc, char** argv)
{
    LoadOptions options(argc, argv);
    Shared shared;
    Settings& s = shared.settings;
    s.port = uint16_t(options.Number("port", s.port));
    s.users = int(options.Number("users", s.users));
    s.firstUin = uint32_t(options.Number("first-uin", s.firstUin));
    s.password = options.Text("password", "");
    s.contacts = int(options.Number("contacts", s.contacts));
    std::string rates = options.Text("rates", "");
    s.rates = ParseRates(rates);
    s.seconds = options.Number("seconds", s.seconds);
    s.hold = options.Number("hold", s.hold);
    s.textSize = int(options.Number("text-size", s.textSize));
    s.signinWindow = int(options.Number("signin-window", s.signinWindow));
    s.signinTimeout = options.Number("signin-timeout", s.signinTimeout);
    s.processes = int(options.Number("processes", 1));
    s.syncDir = options.Text("sync-dir", "");
    std::string unknown = options.Unknown();
    // Users must be even in number, as each needs a partner. Leaving out the rates is allowed and
    // skips the message stages.
    if (!unknown.empty() || s.password.empty() || s.users < 2 || s.users % 2 || s.seconds <= 0
        || (!rates.empty() && s.rates.empty()) || s.processes < 1 || (s.processes > 1 && s.syncDir.empty())) {
        if (!unknown.empty())
            fprintf(stderr, "unknown or malformed options: %s\n", unknown.c_str());
        Usage();
        return 2;
    }

    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        fprintf(stderr, "the sockets library did not start\n");
        return 1;
    }
    shared.server = LoopbackAddress(s.port);
    // At least one slot, or no hello would ever be sent.
    shared.signinSlots = std::max(1, s.signinWindow);
    double total = 0;
    for (double r : s.rates)
        total += r;
    // Room for all stages together, with 5% and 1000 entries to spare. Rates of 200 and 400 for 60
    // s in one process give about 37,800 + 1000 entries.
    shared.capacity = uint32_t(total / s.processes * s.seconds * 1.05) + 1000;
    uint32_t n = shared.capacity;
    shared.sentAt.reset(new std::atomic<double>[n]);
    shared.senderOf.reset(new uint32_t[n]);
    shared.firstSequence.reset(new std::atomic<int32_t>[n]);
    shared.latencyMs.reset(new std::atomic<float>[n]);
    shared.duplicates.reset(new std::atomic<uint8_t>[n]);
    shared.misrouted.reset(new std::atomic<uint8_t>[n]);
    shared.acknowledged.reset(new std::atomic<uint8_t>[n]);
    shared.recipientOf.reset(new int32_t[n]);
    for (uint32_t i = 0; i < n; ++i) {
        // Has to be negative before any message arrives: Figure takes zero or more as the sequence
        // number of a delivery.
        shared.firstSequence[i].store(-1);
        shared.duplicates[i].store(0);
        shared.misrouted[i].store(0);
        shared.acknowledged[i].store(0);
        shared.recipientOf[i] = 0;
    }
    shared.users.resize(size_t(s.users));
    for (int i = 0; i < s.users; ++i) {
        LoadUser& u = shared.users[size_t(i)];
        u.index = i;
        u.uin = s.firstUin + uint32_t(i);
        // Flipping the lowest bit pairs neighbours both ways: 0 with 1, 2 with 3.
        u.partner = i ^ 1;
    }

    // Groups of an even size keep both users of a pair on one thread.
    const int groupSize = LOAD_GROUP_MAX - 2;
    std::vector<std::unique_ptr<LoadThread>> threads;
    for (int first = 0; first < s.users; first += groupSize) {
        threads.emplace_back(new LoadThread(shared, first, std::min(groupSize, s.users - first)));
        // All sockets are opened before the first thread starts, so a failure can return without
        // having to stop and join any.
        if (!threads.back()->Open()) {
            fprintf(stderr, "could not open a socket for user %d\n", first);
            return 1;
        }
    }
    printf("%d users from UIN %u on %zu threads, server 127.0.0.1:%u\n", s.users, s.firstUin, threads.size(), s.port);
    fflush(stdout);
    std::vector<std::thread> running;
    // The lambda refers to the vector's own element, so threads must not grow or be cleared until
    // all have been joined.
    for (auto& t : threads)
        running.emplace_back([&t] { t->Run(); });

    // Sign-in: every user signed in and its contact list answered.
    double signinStart = LoadNow();
    int64_t wallStart = LoadWallMs();
    double nextReport = signinStart + 5;
    // True means that every user has been settled, which includes refused ones; the probe count at
    // the end is what exposes those.
    bool allOnline = WaitFor(s.signinTimeout, [&] {
        if (LoadNow() > nextReport) {
            printf("  signing in: %ld accepted or refused, %ld on line\n", shared.resolved.load(),
                   shared.onlineUsers.load());
            fflush(stdout);
            nextReport += 5;
        }
        return shared.settled.load() >= s.users;
    });
    PrintPhase("signin", wallStart, LoadWallMs());
    double lastAccepted = signinStart, lastOnline = signinStart;
    long accepted = 0, online = 0;
    for (const LoadUser& u : shared.users) {
        // Users never accepted have 0 here, so they do not move the latest time, which begins at
        // the start of the sign-in.
        lastAccepted = std::max(lastAccepted, u.acceptedAt);
        lastOnline = std::max(lastOnline, u.onlineAt);
    }
    for (auto& t : threads) {
        accepted += t->counters.accepted;
        online += t->counters.online;
    }
    double signinSeconds = lastAccepted - signinStart;
    double signinRate = signinSeconds > 0 ? double(accepted) / signinSeconds : 0;
    if (!allOnline)
        printf("  sign-in timed out: %ld of %d on line\n", shared.onlineUsers.load(), s.users);
    printf("RESULT signin accepted=%ld online=%ld signin_s=%.1f\n", accepted, online, signinSeconds);
    fflush(stdout);
    Meet(s, "signed-in");

    shared.phase = HOLD;
    wallStart = LoadWallMs();
    WaitFor(s.hold, [] { return false; });
    PrintPhase("hold", wallStart, LoadWallMs());
    printf("on line after a hold of %.0f s: %ld of %d\n", s.hold, shared.onlineUsers.load(), s.users);
    fflush(stdout);

    bool allSustained = true;
    for (size_t stage = 0; stage < s.rates.size(); ++stage) {
        // The rates are the run's; each process sends its share.
        double rate = s.rates[stage], share = rate / s.processes;
        uint32_t from = shared.nextId.load();
        // These counters run through the whole run. Their values are noted here and subtracted
        // after the drain, which leaves this stage's part.
        long resends = shared.messageResends.load(), unacked = shared.unackedCount.load();
        long serverResends = shared.serverResends.load(), droppedBefore = s.users - shared.onlineUsers.load();
        Meet(s, "stage-" + std::to_string(stage + 1));
        // Rate and start are set before the stage number and the phase last, so a thread that
        // begins sending already finds the new pace.
        shared.rate = share;
        shared.messagesStart = LoadNow();
        shared.stage = int(stage);
        shared.phase = MESSAGES;
        std::string name = "messages-" + std::to_string(long(rate));
        wallStart = LoadWallMs();
        double start = LoadNow();
        WaitFor(s.seconds, [] { return false; });
        // No new messages from here on, but Sweep keeps repeating those not yet acknowledged.
        shared.phase = DRAIN;
        double seconds = LoadNow() - start;
        PrintPhase(name, wallStart, LoadWallMs());
        uint32_t to = shared.nextId.load();
        // The stage has drained when the messages are delivered or given up; the time limit ends
        // the wait otherwise.
        WaitFor(s.drainTimeout, [&] {
            return shared.deliveredCount.load() + shared.unackedCount.load() >= long(shared.nextId.load());
        });
        double drain = LoadNow() - start - seconds;
        StageFigures f = Figure(shared, from, to);
        WriteLatencies(s, stage + 1, f.latencies);
        resends = shared.messageResends.load() - resends;
        unacked = shared.unackedCount.load() - unacked;
        serverResends = shared.serverResends.load() - serverResends;
        long dropped = s.users - shared.onlineUsers.load() - droppedBefore;
        // The generator must itself have reached 98% of the rate: at 200/s for 60 s that is 11,760
        // messages. Below that the stage says nothing about the server at the offered load and is
        // not called sustained.
        bool keptUp = double(f.sent) >= 0.98 * share * seconds;
        bool sustained = keptUp && f.lost == 0 && f.duplicated == 0 && f.misrouted == 0 && unacked == 0 && dropped == 0;
        allSustained = allSustained && sustained;
        printf("stage %zu: offered %.0f messages/s (this process %.0f) for %.1f s: %ld sent (%.1f/s), %ld delivered "
               "(%.1f/s); "
               "resent by us %ld, never acknowledged %ld, server resends %ld; drained in %.1f s\n",
               stage + 1, rate, share, seconds, f.sent, double(f.sent) / seconds, f.delivered,
               double(f.delivered) / seconds, resends, unacked, serverResends, drain);
        printf("  latency 270 sent to 260 received: p50 %.2f ms, p99 %.2f ms, max %.2f ms; lost %ld, "
               "duplicated %ld, misrouted %ld, users dropped %ld: %s\n",
               f.latencies.Percentile(50), f.latencies.Percentile(99), f.latencies.Max(), f.lost, f.duplicated,
               f.misrouted, dropped, sustained ? "sustained" : "NOT sustained");
        printf("RESULT stage stage=%zu rate=%.0f sent=%ld delivered=%ld delivered_per_s=%.1f p50_ms=%.2f p99_ms=%.2f "
               "max_ms=%.2f lost=%ld duplicated=%ld resent=%ld unacked=%ld dropped=%ld ok=%d\n",
               stage + 1, rate, f.sent, f.delivered, double(f.delivered) / seconds, f.latencies.Percentile(50),
               f.latencies.Percentile(99), f.latencies.Max(), f.lost, f.duplicated, resends, unacked, dropped,
               sustained ? 1 : 0);
        fflush(stdout);
    }

    Meet(s, "end");
    shared.phase = PROBE;
    // Each thread probes one user every 0.1 s, so a full group needs LOAD_GROUP_MAX tenths of a
    // second; the 10 s on top leave time for repeats and late answers.
    WaitFor(LOAD_GROUP_MAX * 0.1 + 10, [&] { return shared.probesAnswered.load() >= s.users; });
    shared.phase = SIGN_OFF;
    // Threads wait at most 50 ms at a time, so each should get to send its logoffs before DONE
    // ends its loop.
    Sleep(1000);
    shared.phase = DONE;
    for (auto& t : running)
        t.join();

    Counters c;
    LoadLatencies signins;
    for (auto& t : threads) {
        c.Add(t->counters);
        signins.Merge(t->signinLatencies);
    }
    printf("sign-in: %ld of %d accepted in %.1f s: %.1f sign-ins/s (hello to 90 p50 %.0f ms, p99 %.0f ms); "
           "%ld on line (540) after %.1f s; %ld refused, %ld hellos resent\n",
           accepted, s.users, signinSeconds, signinRate, signins.Percentile(50), signins.Percentile(99), online,
           lastOnline - signinStart, c.refused, c.helloResends);
    printf("presence notices received (110, 120, 420): %ld\n", c.presence);
    printf("keep-alives: %ld sent, %ld acknowledged, %ld resent, %ld unanswered; %ld forced off (40), "
           "%ld busy (30)\n",
           c.keepAlives, c.keepAliveAcks, c.keepAliveResends, c.keepAliveMissed, c.forcedOff, c.busy);
    printf("still signed in at the end: %ld of %d (keep-alive answered 10), %ld not signed in (240)\n", c.probeAlive,
           s.users, c.probeGone);
    printf("datagrams: %ld sent, %ld received, %ld unexpected\n", c.sent, c.received, c.other);
    // Acknowledged by the server and never delivered to a recipient whose
    // session lasted to the end: what no network may cause.
    // Their id and sender go to the sync folder: the server may have stored
    // them when the recipient signed off (bench/run-load.sh looks).
    long lostAcknowledged = 0;
    std::string undelivered;
    // Only recipients whose probe was answered with an acknowledgement (2) count, as a user
    // dropped on the way could not have received the message.
    for (uint32_t i = 0; i < shared.nextId.load() && i < shared.capacity; ++i)
        if (shared.acknowledged[i].load() && shared.firstSequence[i].load() < 0
            && shared.users[size_t(shared.recipientOf[i])].probe == 2) {
            ++lostAcknowledged;
            undelivered += std::to_string(i) + " " + std::to_string(shared.senderOf[i]) + "\n";
        }
    WriteSyncFile(s, "undelivered", undelivered.data(), undelivered.size());
    printf("acknowledged but never delivered to a user signed in to the end: %ld\n", lostAcknowledged);
    // Messages acknowledged but not delivered are reported in the result line and do not by
    // themselves change the exit code.
    bool ok = allOnline && allSustained && c.forcedOff == 0 && c.probeAlive == s.users;
    printf("RESULT end users=%d alive=%ld forced_off=%ld keepalives=%ld keepalive_acks=%ld presence=%ld ok=%d "
           "lost_acked=%ld\n",
           s.users, c.probeAlive, c.forcedOff, c.keepAlives, c.keepAliveAcks, c.presence, ok ? 1 : 0, lostAcknowledged);
    WSACleanup();
    return ok ? 0 : 3;
}
