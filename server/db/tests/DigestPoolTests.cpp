// The digest pool and the per-asker share of the database queue: verdicts
// come back to the box that asked, a full backlog refuses, a stop frees what
// never ran; an asker past its share is refused while others are not.
#include "BCDigestPool.h"
#include "BCQueuedWork.h"
#include "BCServerPacket.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>

namespace {

// A job that says which test case it is and notices when it is freed.
struct TaggedJob : BCDigestJob {
    ~TaggedJob() override
    {
        if (freed)
            ++*freed;
    }
    int tag = 0;
    int* freed = nullptr;
};

TaggedJob* NewJob(int tag, const char* password, const char* stored, bool make = false)
{
    TaggedJob* job = new TaggedJob;
    job->tag = tag;
    job->make = make;
    strcpy(job->password, password);
    strcpy(job->digest, stored ? stored : "");
    return job;
}

// Waits for count jobs on box; their verdicts by tag.
std::map<int, TaggedJob*> Collect(BCDigestReturn& box, size_t count)
{
    std::map<int, TaggedJob*> got;
    while (got.size() < count) {
        if (WaitForSingleObject(box.GetEvent(), 20000) != WAIT_OBJECT_0)
            break;
        BCIntrusiveList<BCDigestJob> jobs;
        box.TakeAll(&jobs);
        while (BCDigestJob* job = jobs.PopFront())
            got[static_cast<TaggedJob*>(job)->tag] = static_cast<TaggedJob*>(job);
    }
    return got;
}

} // namespace

TEST(DigestPool, VerdictsReturnToTheBoxThatAskedWithTheirOwnAnswers)
{
    char stored[PASSWORD_DIGEST_SIZE];
    ASSERT_EQ(MakePasswordDigest("secret1", stored, sizeof stored), 1);
    BCDigestPool pool(3);
    ASSERT_EQ(pool.Start(), 1);
    BCDigestReturn first, second;
    ASSERT_EQ(first.Init(), 1);
    ASSERT_EQ(second.Init(), 1);

    struct Case {
        int tag;
        BCDigestReturn* box;
        const char* password;
        const char* stored;
        bool make;
        int verdict;
    } cases[] = {
        {1, &first, "secret1", stored, false, 1},      {2, &second, "secret2", stored, false, 0},
        {3, &first, "nope", "not a digest", false, 0}, {4, &second, "newpass", nullptr, true, 1},
        {5, &second, "secret1", stored, false, 1},
    };
    for (const Case& c : cases) {
        TaggedJob* job = NewJob(c.tag, c.password, c.stored, c.make);
        job->back = c.box;
        ASSERT_EQ(pool.Submit(job), 1);
    }
    std::map<int, TaggedJob*> got = Collect(first, 2);
    std::map<int, TaggedJob*> other = Collect(second, 3);
    got.insert(other.begin(), other.end());
    ASSERT_EQ(got.size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TaggedJob* job = got[c.tag];
        EXPECT_EQ(job->back, c.box);
        EXPECT_EQ(job->verdict, c.verdict);
        EXPECT_EQ(job->password[0], '\0') << "the password is not kept";
        if (c.make)
            EXPECT_EQ(VerifyPasswordDigest("newpass", job->digest), 1);
        delete job;
    }
}

TEST(DigestPool, AFullBacklogRefusesAndAStopFreesWhatNeverRan)
{
    BCDigestPool pool(1);
    TaggedJob* early = NewJob(0, "x", "y");
    EXPECT_EQ(pool.Submit(early), 0) << "not started";
    delete early;

    ASSERT_EQ(pool.Start(), 1);
    BCDigestReturn box;
    ASSERT_EQ(box.Init(), 1);
    int freed = 0;
    int taken = 0;
    // Digests of 100,000 rounds: the one thread is far behind the submits.
    for (int i = 0; i < BC_DIGEST_BACKLOG_PER_THREAD + 8; ++i) {
        TaggedJob* job = NewJob(i, "secret1", nullptr, true);
        job->back = &box;
        job->freed = &freed;
        if (pool.Submit(job))
            ++taken;
        else
            delete job;
    }
    EXPECT_LE(taken, BC_DIGEST_BACKLOG_PER_THREAD + 1); // one may have begun
    EXPECT_GE(freed, 7);
    freed = 0;
    pool.Stop();
    int returned = 0;
    BCIntrusiveList<BCDigestJob> jobs;
    box.TakeAll(&jobs);
    while (BCDigestJob* job = jobs.PopFront()) {
        ++returned;
        delete job;
    }
    // Every job taken came back (and was freed here) or was freed by the stop.
    EXPECT_LT(returned, taken);
    EXPECT_EQ(freed, taken);
}

TEST(DigestPool, AnAddressAskingForManyDelaysAnotherByAFewDigestsOnly)
{
    BCDigestPool pool(1);
    ASSERT_EQ(pool.Start(), 1);
    BCDigestReturn box;
    ASSERT_EQ(box.Init(), 1);
    const int many = 12;
    for (int i = 0; i <= many; ++i) {
        TaggedJob* job = NewJob(i, "secret1", nullptr, true);
        job->source = i < many ? 0x0100007F : 0x0200007F; // the last from another address
        job->back = &box;
        ASSERT_EQ(pool.Submit(job), 1);
    }
    std::vector<int> order;
    while (order.size() < size_t(many + 1)) {
        ASSERT_EQ(WaitForSingleObject(box.GetEvent(), 20000), WAIT_OBJECT_0);
        BCIntrusiveList<BCDigestJob> jobs;
        box.TakeAll(&jobs);
        while (BCDigestJob* job = jobs.PopFront()) {
            order.push_back(static_cast<TaggedJob*>(job)->tag);
            delete job;
        }
    }
    // Sources take turns: the other address's one job is among the first three.
    const size_t at = size_t(std::find(order.begin(), order.end(), many) - order.begin());
    EXPECT_LT(at, 3u);
}

TEST(QueuedWork, AnAskerPastItsShareIsRefusedAndOthersAreNot)
{
    BCQueuedWork work(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(work.Admit(2001), 1);
    EXPECT_EQ(work.Admit(2001), 0);
    EXPECT_EQ(work.Admit(2002), 1) << "another asker has his own share";
    EXPECT_EQ(work.Admit(0), 1) << "the server's own work is nobody's";
    work.Leave(2001);
    EXPECT_EQ(work.Admit(2001), 1);
    for (int i = 0; i < 3; ++i)
        work.Leave(2001);
    EXPECT_EQ(work.GetQueued(2001), 0);
    work.Leave(2001); // one too many changes nothing
    EXPECT_EQ(work.GetQueued(2001), 0);

    // Signed-in requests by UIN; others by address and port, never 0.
    BCServerPacket a, b, c;
    a.SetUin(2001);
    b.address.sin_addr.s_addr = htonl(0x7F000001);
    b.address.sin_port = htons(4000);
    c.address = b.address;
    c.address.sin_port = htons(4001);
    EXPECT_EQ(RequestAsker(a), 2001u);
    EXPECT_NE(RequestAsker(b), 0u);
    EXPECT_NE(RequestAsker(b), RequestAsker(c));
    EXPECT_NE(RequestAsker(b), 2001u);
}
