// Record file pairs on disk: the byte layout, reading back in this and in a
// new process, freeing and compaction, the cipher, and damaged files.
#include "BCDateTime.h"
#include "BCRecordDatabase.h"
#include "RecordTestSupport.h"
#include <functional>
#include <vector>

using kivbase::BCDateTime;

namespace {

// Deterministic stand-in for the client's per-owner keys.
int TestKeys(uint32_t number, uint8_t key[RECORD_KEY_SIZE])
{
    // Byte i mixes byte i % 4 of the number with i * 37, so the numbers 10 and 11 used below give
    // keys that differ only in bytes 0 and 4.
    for (int i = 0; i < RECORD_KEY_SIZE; ++i)
        key[i] = uint8_t(0xA5 ^ (number >> (8 * (i % 4))) ^ (i * 37));
    return 1;
}

// Records "ab" (key 7) and "kiv!" (key 9) with their checks, and the index.
const char kRecordA[] = "7a000300616200a08e5260";
// Version 122 (7a00), length 5 counting the NUL, the text, the NUL and the 4-byte check: 13 bytes.
// The record above has the same form and takes 11.
const char kRecordB[] = "7a0005006b69762100e2a4e067";
// A header of version, initial value and its copy (10 bytes), then key and offset pairs: 7 at 0, 9
// at 11, and the end marker at 11 + 13 = 24, the length of the data. Together 10 + 3 * 8 = 34
// bytes.
const char kIndexAB[] = "7a00"
                        "00000000"
                        "00000000"
                        "07000000"
                        "00000000"
                        "09000000"
                        "0b000000"
                        "00000000"
                        "18000000";

// Gives each test a pair name in a scratch folder of its own. The helpers look at a pair from two
// sides: Texts, Keys and Offsets go through an open database, Data and Index read the bytes on
// disk.
class RecordFiles : public ::testing::Test {
protected:
    // The provider is one global for the process, so it is set before and cleared after each test.
    void SetUp() override { SetRecordKeyProvider(&TestKeys); }
    void TearDown() override { SetRecordKeyProvider(nullptr); }

    // Closes first, so one database object can be opened again after its files were changed. A
    // failed ASSERT leaves only this helper; the calling test runs on.
    void Reopen(BCRecordDatabase& db, int enciphered, int threshold = 5, uint32_t number = 10, int expect = 1)
    {
        db.Close();
        db.Setup(m_base.c_str(), number, enciphered, threshold);
        ASSERT_EQ(db.Open(), expect);
    }
    // The texts of the live records in file order; "?" for an unreadable one.
    std::vector<std::string> Texts(BCRecordDatabase& db)
    {
        std::vector<std::string> texts;
        EXPECT_EQ(db.BeginRead(), 1);
        // The end marker is the one entry without a successor, so the condition leaves it out.
        for (BCIndexEntry* e = db.GetIndex().GetFirst(); e && e->Next(); e = e->Next()) {
            if (e->key == RECORD_KEY_FREE)
                continue;
            TestRecord r;
            texts.push_back(db.ReadObject(e, &r) ? r.text : "?");
        }
        db.EndRead();
        return texts;
    }
    // Unlike Texts, this shows freed entries (-1) and the end marker (0), so it tells whether a
    // compaction has taken place.
    std::vector<int32_t> Keys(BCRecordDatabase& db)
    {
        std::vector<int32_t> keys;
        for (BCIndexEntry* e = db.GetIndex().GetFirst(); e; e = e->Next())
            keys.push_back(e->key);
        return keys;
    }
    // The last offset is the end marker's and equals the length of the data.
    std::vector<uint32_t> Offsets(BCRecordDatabase& db)
    {
        std::vector<uint32_t> offsets;
        for (BCIndexEntry* e = db.GetIndex().GetFirst(); e; e = e->Next())
            offsets.push_back(e->offset);
        return offsets;
    }
    std::string Data() const { return ReadBytes(m_base + ".dat"); }
    std::string Index() const { return ReadBytes(m_base + ".idx"); }

    // Must stay above m_base, which is built from it; members are initialised in the order of
    // their declaration.
    ScratchDir m_dir{"records"};
    std::string m_base = m_dir / "pair";
};

using Strings = std::vector<std::string>;
using Keys32 = std::vector<int32_t>;

} // namespace

TEST_F(RecordFiles, PlainPairHasTheExactLayout)
{
    BCRecordDatabase db;
    Reopen(db, 0);
    TestRecord a("ab"), b("kiv!");
    ASSERT_NE(db.StoreObject(0, 7, &a), nullptr);
    // 10 bytes of header, one entry and the end marker: 10 + 2 * 8 = 26.
    EXPECT_EQ(Index().size(), 26u) << "the first record writes a whole index";
    ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);

    EXPECT_EQ(Data(), Unhex(kRecordA) + Unhex(kRecordB));
    EXPECT_EQ(Index(), Unhex(kIndexAB));

    // A second database has nothing in memory, so what it shows can only come from the files.
    BCRecordDatabase again;
    Reopen(again, 0);
    EXPECT_EQ(Keys(again), (Keys32{7, 9, 0}));
    EXPECT_EQ(Texts(again), (Strings{"ab", "kiv!"}));
    TestRecord read;
    ASSERT_EQ(again.BeginRead(), 1);
    ASSERT_TRUE(again.ReadObject(again.GetIndex().FirstOfKey(9), &read));
    again.EndRead();
    EXPECT_EQ(read.version, 122);
    EXPECT_EQ(again.GetIndex().FirstOfKey(9)->object, &read) << "the entry remembers what it read";
}

TEST_F(RecordFiles, ShortOrMissingIndexOpensEmpty)
{
    // -1 stands for no index at all; 0, 5 and 8 bytes are all less than the 10-byte header. Each
    // must open as an empty pair and not as a damaged one.
    for (int size : {-1, 0, 5, 8}) {
        BCRecordDatabase::DeleteRecordFilePair(m_base.c_str());
        if (size >= 0)
            WriteBytes(m_base + ".idx", std::string(size_t(size), '\x7a'));
        BCRecordDatabase db;
        Reopen(db, 1);
        EXPECT_EQ(db.GetIndex().GetCount(), 0) << size;
        TestRecord a("ab");
        ASSERT_NE(db.StoreObject(0, 7, &a), nullptr) << size;
        // 26 bytes, not 26 more than before: the short file was replaced, not continued. The sizes
        // are those of a plain pair because the cipher adds no padding.
        EXPECT_EQ(Index().size(), 26u) << size;
        EXPECT_EQ(Data().size(), 11u) << size;
    }
}

TEST_F(RecordFiles, EncipheredRecordsFollowOneAnotherAndReadBack)
{
    BCRecordDatabase db;
    Reopen(db, 1);
    // 2 version + 2 length + text + NUL + 4 check = 30, 40 and 50 bytes.
    TestRecord r30(std::string(21, 'a')), r40(std::string(31, 'b')), r50(std::string(41, 'c'));
    ASSERT_NE(db.StoreObject(0, 1, &r30), nullptr);
    ASSERT_NE(db.StoreObject(0, 2, &r40), nullptr);
    ASSERT_NE(db.StoreObject(0, 3, &r50), nullptr);
    // Each offset is the sum of the lengths before it: 0, 30, 30 + 40 = 70, and 70 + 50 = 120 for
    // the end marker.
    EXPECT_EQ(Offsets(db), (std::vector<uint32_t>{0, 30, 70, 120}));
    EXPECT_EQ(Data().find(std::string(21, 'a')), std::string::npos) << "stored enciphered";
    // The header and four entries, the end marker included: 10 + 4 * 8 = 42.
    EXPECT_EQ(Index().size(), 42u);

    BCRecordDatabase again;
    Reopen(again, 1);
    EXPECT_EQ(Offsets(again), (std::vector<uint32_t>{0, 30, 70, 120}));
    EXPECT_EQ(Texts(again), (Strings{r30.text, r40.text, r50.text}));

    BCRecordDatabase wrongKey;
    // Number 11 makes another key, and the index deciphered with it does not hold together, so
    // Open returns 0.
    Reopen(wrongKey, 1, 5, 11, 0);
}

TEST_F(RecordFiles, FreeingWaitsForFlushAndCompactsAtTheThreshold)
{
    BCRecordDatabase db;
    Reopen(db, 0, 5);
    std::vector<TestRecord> records;
    for (int i = 0; i < 7; ++i)
        records.emplace_back(std::string(size_t(10 + i), char('a' + i)));
    // Addresses are taken only once the vector has stopped growing. The database remembers records
    // by address, and a growing vector would move them.
    for (int i = 0; i < 7; ++i)
        ASSERT_NE(db.StoreObject(0, i + 1, &records[size_t(i)]), nullptr);
    std::string fullData = Data(), fullIndex = Index();

    // The last argument asks for a flush. With 0 the free exists only in memory until Flush is
    // called.
    ASSERT_EQ(db.DeleteObject(&records[0], 1, 0), 1);
    EXPECT_EQ(Index(), fullIndex) << "no flush, no write";
    ASSERT_EQ(db.Flush(), 1);
    EXPECT_NE(Index(), fullIndex);

    // With -1 in place of the key, the object's address alone finds the record. These three and
    // the one freed above make 4, one short of the threshold.
    for (int i = 1; i < 4; ++i)
        ASSERT_EQ(db.DeleteObject(&records[size_t(i)], -1, 1), 1);
    EXPECT_EQ(db.GetFreedCount(), 4);
    EXPECT_EQ(Data(), fullData) << "below the threshold the data stays";

    // The fifth free reaches the threshold of 5: the freed records leave both files and the count
    // starts again at 0.
    ASSERT_EQ(db.DeleteObject(&records[4], 5, 1), 1);
    EXPECT_EQ(db.GetFreedCount(), 0);
    EXPECT_EQ(Keys(db), (Keys32{6, 7, 0}));
    // Texts of 15 and 16 letters with 9 bytes around each (version, length, NUL, check) give 24
    // and 25.
    EXPECT_EQ(Data(), fullData.substr(fullData.size() - 24 - 25)) << "the last two records remain";

    BCRecordDatabase again;
    Reopen(again, 0);
    EXPECT_EQ(Keys(again), (Keys32{6, 7, 0}));
    EXPECT_EQ(Texts(again), (Strings{records[5].text, records[6].text}));
}

TEST_F(RecordFiles, OpeningCompactsWhenEnoughWasFreed)
{
    BCRecordDatabase db;
    // A threshold of 10 keeps the one free below from compacting here, so the freed entry is still
    // in the files when they are opened again.
    Reopen(db, 1, 10);
    TestRecord keep("keep"), drop("drop");
    ASSERT_NE(db.StoreObject(0, 3, &drop), nullptr);
    ASSERT_NE(db.StoreObject(0, 4, &keep), nullptr);
    ASSERT_EQ(db.DeleteKey(3), 1);
    EXPECT_EQ(Keys(db), (Keys32{-1, 4, 0}));

    BCRecordDatabase again;
    // With a threshold of 1 the single freed entry found in the index is enough, and Open itself
    // compacts. The first database still describes the old layout and is not used after this.
    Reopen(again, 1, 1);
    EXPECT_EQ(Keys(again), (Keys32{4, 0}));
    // Only "keep" is left: 4 letters and 9 bytes around them.
    EXPECT_EQ(Data().size(), 13u);
    EXPECT_EQ(Texts(again), (Strings{"keep"}));
}

TEST_F(RecordFiles, FreeingEverythingStartsAFreshPair)
{
    BCRecordDatabase db;
    Reopen(db, 1, 2);
    TestRecord a("ab"), b("kiv!");
    ASSERT_NE(db.StoreObject(0, 7, &a), nullptr);
    ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);
    // Taken while the pair still has records, to be compared with the value after it was emptied.
    uint32_t firstValue = db.GetIndex().GetInitialValue();
    ASSERT_EQ(db.DeleteObject(&a, -1, 1), 1);
    ASSERT_EQ(db.DeleteObject(&b, -1, 1), 1);
    // The second free reaches the threshold of 2 with nothing live. The index in memory then holds
    // not even an end marker, the data file is empty and the index file is a bare header of 10
    // bytes.
    EXPECT_EQ(db.GetIndex().GetCount(), 0);
    EXPECT_EQ(Data().size(), 0u);
    EXPECT_EQ(Index().size(), 10u);

    ASSERT_NE(db.StoreObject(0, 7, &b), nullptr);
    EXPECT_NE(db.GetIndex().GetInitialValue(), firstValue) << "a new pair gets a new initial value";
    BCRecordDatabase again;
    Reopen(again, 1);
    EXPECT_EQ(Texts(again), (Strings{"kiv!"}));
}

TEST_F(RecordFiles, PlainRecordsReadInEncipheredPairsButDamagedOnesDoNot)
{
    BCRecordDatabase db;
    Reopen(db, 1);
    TestRecord a("ab"), b("kiv!");
    ASSERT_NE(db.StoreObject(0, 7, &a), nullptr);
    ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);
    std::string enciphered = Data();
    ASSERT_EQ(enciphered.size(), 24u);

    // Puts the plain form of the first record in place of its 11 enciphered bytes. Both forms have
    // the same length and each record starts its own key stream, so the second one is not
    // disturbed.
    WriteBytes(m_base + ".dat", Unhex(kRecordA) + enciphered.substr(11));
    BCRecordDatabase again;
    Reopen(again, 1);
    EXPECT_EQ(Texts(again), (Strings{"ab", "kiv!"}));

    std::string damaged = enciphered;
    // The second record starts at 11, so byte 15 is the first letter of its text (11 + 2 version +
    // 2 length). Under output feedback the same bit flips in the deciphered text, and the check no
    // longer matches.
    damaged[15] = char(damaged[15] ^ 0x40);
    WriteBytes(m_base + ".dat", damaged);
    // Opening still succeeds, since the index and the length of the data are unchanged; the damage
    // shows only when the record is read.
    Reopen(again, 1);
    EXPECT_EQ(Texts(again), (Strings{"ab", "?"}));
    EXPECT_EQ(Keys(again), (Keys32{7, 9, 0})) << "an unreadable record stays where it is";
}

TEST_F(RecordFiles, ARecordPastTheEndIsFreedAndTheOthersStillRead)
{
    BCRecordDatabase db;
    Reopen(db, 0, 10);
    TestRecord a("ab"), b("kiv!");
    ASSERT_NE(db.StoreObject(0, 7, &a), nullptr);
    ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);
    WriteBytes(m_base + ".dat", Unhex(kRecordA) + "\x7a"); // cut while the pair is open

    ASSERT_EQ(db.BeginRead(), 1);
    TestRecord read;
    // The data now has 12 bytes, while the index puts this record at 11 to 24. The failed read
    // turns its entry into a freed one.
    EXPECT_FALSE(db.ReadObject(db.GetIndex().FirstOfKey(9), &read));
    // Read second on purpose: the failure before it must not spoil the reads that follow in the
    // same BeginRead.
    EXPECT_TRUE(db.ReadObject(db.GetIndex().FirstOfKey(7), &read)) << "the data file stays usable";
    db.EndRead();
    EXPECT_EQ(read.text, "ab");
    EXPECT_EQ(Keys(db), (Keys32{7, -1, 0}));
    // Byte 18 is the key of the second entry, after 10 bytes of header and 8 of the first entry;
    // ffffffff is -1, a freed record.
    EXPECT_EQ(Index().substr(18, 4), Unhex("ffffffff")) << "the free is saved";
}

TEST_F(RecordFiles, OldIndexIsAlwaysDeciphered)
{
    // Version 103 enciphered its index even in plain pairs.
    uint32_t value = 0x11223344;
    // The part that is enciphered: the copy of the initial value, key 7 at 0, and the end marker
    // at 11. The version (0x67 = 103) and the value itself go before it in the clear, since the
    // value is needed to decipher the rest.
    std::string tail = Unhex("44332211"
                             "07000000"
                             "00000000"
                             "00000000"
                             "0b000000");
    // The same call enciphers and deciphers. The number must be the 10 that Reopen uses by
    // default, or the copy would not match.
    ApplyRecordCipher(MakeRecordKey(10), value, reinterpret_cast<uint8_t*>(&tail[0]), int(tail.size()));
    WriteBytes(m_base + ".idx", Unhex("6700"
                                      "44332211")
                                    + tail);
    WriteBytes(m_base + ".dat", Unhex(kRecordA));
    BCRecordDatabase db;
    // Opened as a plain pair: the version in the header decides about the index, not the flag.
    Reopen(db, 0);
    EXPECT_EQ(db.GetIndex().GetInitialValue(), value);
    EXPECT_EQ(Texts(db), (Strings{"ab"}));
}

TEST_F(RecordFiles, PlainIndexStopsAtItsEndMarker)
{
    // Behind the end marker stand two more entries, key 5 at 64 and another marker at 80. Both
    // point past the 24 bytes of data, so taking them in would not give a sound index.
    WriteBytes(m_base + ".idx", Unhex(kIndexAB)
                                    + Unhex("0500000040000000"
                                            "0000000050000000"));
    WriteBytes(m_base + ".dat", Unhex(kRecordA) + Unhex(kRecordB));
    BCRecordDatabase db;
    Reopen(db, 0);
    EXPECT_EQ(Keys(db), (Keys32{7, 9, 0}));
    TestRecord c("third");
    // The index now needs 10 + 4 * 8 = 42 bytes where the file had 50. Whether or not old bytes
    // remain behind the new marker, the next Open must stop at it.
    ASSERT_NE(db.StoreObject(0, 12, &c), nullptr);

    BCRecordDatabase again;
    Reopen(again, 0);
    EXPECT_EQ(Keys(again), (Keys32{7, 9, 12, 0}));
    EXPECT_EQ(Texts(again), (Strings{"ab", "kiv!", "third"}));
}

TEST_F(RecordFiles, CompactionWaitsWhileAReadIsUnderWay)
{
    BCRecordDatabase db;
    // With a threshold of 1 the first free would compact at once, were no read under way.
    Reopen(db, 0, 1);
    TestRecord a("ab"), b("kiv!");
    ASSERT_NE(db.StoreObject(0, 7, &a), nullptr);
    ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);
    std::string data = Data();

    ASSERT_EQ(db.BeginRead(), 1);
    // Moving the data now would shift "kiv!" from 11 to 0 under the walk. The entry is only marked
    // as freed and saved.
    ASSERT_EQ(db.FreeEntry(db.GetIndex().FirstOfKey(7), 1), 1);
    TestRecord read;
    EXPECT_TRUE(db.ReadObject(db.GetIndex().FirstOfKey(9), &read)) << "the walk goes on";
    db.EndRead();
    // EndRead does not make up for the compaction; the data stays as it was until Compact is
    // called below.
    EXPECT_EQ(Data(), data);
    EXPECT_EQ(Index().substr(10, 4), Unhex("ffffffff")) << "the free is saved";

    ASSERT_EQ(db.Compact(), 1);
    EXPECT_EQ(Data(), Unhex(kRecordB));
}

TEST_F(RecordFiles, DamagedFilesFailToOpenAndAreLeftAlone)
{
    // Byte 6 starts the copy of the value, which is 0 here, so a 1 breaks the match. Byte 22 is
    // the offset of the second entry (10 + 8 + 4): 0x20 = 32 lies behind the end marker at 24, and
    // 3 leaves the first record less than the 6 bytes of a version and a check. 20 bytes of data
    // end before the marker, and 30 bytes of index cut the third entry in half. Byte 18 starts the
    // second key, and 9 ^ 9 = 0 turns it into a marker with another entry behind it.
    struct Case {
        const char* name;
        int enciphered;
        uint32_t number;
        // Changes copies of the two files in memory; they are written back afterwards and also
        // serve as what must still be on disk at the end.
        std::function<void(std::string& index, std::string& data)> damage;
    } cases[] = {
        {"copy of the value", 0, 10, [](std::string& i, std::string&) { i[6] = 1; }},
        {"offsets descend", 0, 10, [](std::string& i, std::string&) { i.replace(22, 4, Unhex("20000000")); }},
        {"record too short", 0, 10, [](std::string& i, std::string&) { i.replace(22, 4, Unhex("03000000")); }},
        {"data cut short", 0, 10, [](std::string&, std::string& d) { d.resize(20); }},
        {"index cut inside an entry", 0, 10, [](std::string& i, std::string&) { i.resize(30); }},
        {"wrong key", 1, 11, [](std::string&, std::string&) {}},
        {"marker inside", 1, 10,
         [](std::string& i, std::string&) {
             // Plain key 9 becomes 0 under the key stream (output feedback
             // flips the same bits whatever they are).
             for (int k = 0; k < 4; ++k)
                 i[size_t(18 + k)] = char(i[size_t(18 + k)] ^ (k == 0 ? 9 : 0));
         }},
    };
    for (const auto& c : cases) {
        // The block ends the writer before the files are read and changed, so it cannot write to
        // them later.
        BCRecordDatabase::DeleteRecordFilePair(m_base.c_str());
        {
            BCRecordDatabase writer;
            Reopen(writer, c.enciphered);
            TestRecord a("ab"), b("kiv!");
            ASSERT_NE(writer.StoreObject(0, 7, &a), nullptr);
            ASSERT_NE(writer.StoreObject(0, 9, &b), nullptr);
        }
        std::string index = Index(), data = Data();
        c.damage(index, data);
        WriteBytes(m_base + ".idx", index);
        WriteBytes(m_base + ".dat", data);

        BCRecordDatabase db;
        db.Setup(m_base.c_str(), c.number, c.enciphered, 5);
        EXPECT_EQ(db.Open(), 0) << c.name;
        EXPECT_EQ(db.GetIndex().GetCount(), 0) << c.name;
        TestRecord more("more");
        // After a failed Open neither a store nor a flush may write. Otherwise an empty index
        // would replace the damaged one, and with it the way to the records still in the data.
        EXPECT_EQ(db.StoreObject(0, 5, &more), nullptr) << c.name;
        EXPECT_EQ(db.Flush(), 0) << c.name;
        EXPECT_EQ(Index(), index) << c.name;
        EXPECT_EQ(Data(), data) << c.name;
    }
}

TEST_F(RecordFiles, RefusesTheIndexOwnKeys)
{
    BCRecordDatabase db;
    Reopen(db, 0);
    TestRecord a("ab");
    // A record stored under 0 would read back as the end marker and hide all entries behind it;
    // one under -1 would count as freed. Both are refused before a file is made, whatever the
    // first argument.
    EXPECT_EQ(db.StoreObject(0, RECORD_KEY_END, &a), nullptr);
    EXPECT_EQ(db.StoreObject(1, RECORD_KEY_FREE, &a), nullptr);
    EXPECT_FALSE(FileExists(m_base + ".dat"));
    EXPECT_FALSE(FileExists(m_base + ".idx"));
}

TEST_F(RecordFiles, RewritingKeepsEveryRecordReadable)
{
    BCRecordDatabase db;
    Reopen(db, 1, 10);
    TestRecord a("ab"), b("kiv!");
    // With 0 as the first argument a store replaces the record of that key; with 1, as in the
    // chain test below, it adds another.
    BCIndexEntry* first = db.StoreObject(0, 7, &a);
    ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);

    a.text = "cd"; // same length: rewritten where it lies
    // The new text also makes 11 bytes, so the entry, its offset and the length of the data all
    // stay.
    EXPECT_EQ(db.StoreObject(0, 7, &a), first);
    EXPECT_EQ(Data().size(), 24u);

    a.text = "longer now"; // appended, then the old one freed
    // "longer now" needs 10 + 9 = 19 bytes and would run into the record behind it if written over
    // the old 11.
    BCIndexEntry* moved = db.StoreObject(0, 7, &a);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, first);
    // The old entry keeps its place as a freed one, since one free is below the threshold of 10.
    // The new one stands last before the end marker.
    EXPECT_EQ(Keys(db), (Keys32{-1, 9, 7, 0}));

    BCRecordDatabase again;
    Reopen(again, 1, 10);
    EXPECT_EQ(Texts(again), (Strings{"kiv!", "longer now"}));
}

TEST_F(RecordFiles, FailedWritesLoseNothing)
{
    BCRecordDatabase db;
    Reopen(db, 0, 2);
    TestRecord a("ab"), b("kiv!"), c("third");
    ASSERT_NE(db.StoreObject(0, 7, &a), nullptr);
    ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);
    std::string index = Index();
    std::string dataName = m_base + ".dat";

    // Another program holding the data file without sharing it.
    HANDLE held = CreateFileA(dataName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Opened with no sharing, so each further attempt to open the data file fails, also from this
    // process.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The record cannot be written, so its entry must not stay in memory or reach the index file;
    // it would point at data that is not there.
    EXPECT_EQ(db.StoreObject(0, 12, &c), nullptr);
    EXPECT_EQ(Keys(db), (Keys32{7, 9, 0}));
    EXPECT_EQ(Index(), index);

    // A compaction that cannot replace the data still saves the frees.
    ASSERT_EQ(db.DeleteObject(&a, 7, 1), 1);
    // The second free reaches the threshold of 2 and starts a compaction, which fails on the held
    // file. The 0 reports that, not a lost free.
    EXPECT_EQ(db.DeleteObject(&b, 9, 1), 0);
    // Released before the data is compared; the test itself could not read the file until then.
    CloseHandle(held);
    EXPECT_EQ(Data(), Unhex(kRecordA) + Unhex(kRecordB));
    EXPECT_FALSE(FileExists(dataName + ".tmp"));
    BCRecordDatabase reader;
    // A threshold of 10 keeps this Open from compacting the two freed records, so the saved frees
    // can be seen.
    Reopen(reader, 0, 10);
    EXPECT_EQ(Keys(reader), (Keys32{-1, -1, 0}));

    // The same database can try again once the file is released. With nothing live, an empty data
    // file and a bare index header remain.
    ASSERT_EQ(db.Compact(), 1);
    EXPECT_EQ(Data().size(), 0u);
    EXPECT_EQ(Index().size(), 10u);
}

TEST_F(RecordFiles, ACompactionThatCannotWriteItsNewFilesLeavesTheDataAsItWas)
{
    // Each new file of the compaction in turn cannot be made: the records
    // on disk stay byte for byte, and the pair still reads.
    const struct {
        const char* blocked;
        Strings left; // with .idx.tmp blocked the free cannot be saved either
    } cases[] = {
        {".dat.tmp", {"second", "third"}},
        {".idx.tmp", {"first", "second", "third"}},
        {".idx.cmp", {"second", "third"}},
    };
    for (const auto& c : cases) {
        const char* blocked = c.blocked;
        SCOPED_TRACE(blocked);
        // Removes the pair of the previous round, so each case starts without records.
        for (const char* name : {".dat", ".idx"})
            DeleteFileA((m_base + name).c_str());
        BCRecordDatabase db;
        Reopen(db, 1, 100);
        TestRecord a("first"), b("second"), third("third");
        ASSERT_NE(db.StoreObject(0, 7, &a), nullptr);
        ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);
        ASSERT_NE(db.StoreObject(0, 11, &third), nullptr);
        // Freed without a flush: the index on disk still lists "first", and it is up to Compact to
        // save the free. That is why the cases differ in what a reader finds.
        ASSERT_EQ(db.DeleteObject(&a, 7, 0), 1);
        const std::string data = Data();
        const std::string folder = m_base + blocked;
        // A folder of that name makes it impossible to create the file.
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        EXPECT_EQ(db.Compact(), 0);
        EXPECT_EQ(Data(), data);
        BCRecordDatabase reader;
        // Opened while the folder is still in the way, with a threshold too high for a compaction
        // of its own. It sees just what the failed attempt left on disk.
        Reopen(reader, 1, 100);
        EXPECT_EQ(Texts(reader), c.left);
        reader.Close();
        db.Close();
        RemoveDirectoryA(folder.c_str());
    }
}

TEST_F(RecordFiles, OpenFinishesOrUndoesAnInterruptedCompaction)
{
    // Before: "ab" (7), a freed copy of it, "kiv!" (9). After: 7 and 9.
    std::string oldData = Unhex(kRecordA) + Unhex(kRecordA) + Unhex(kRecordB);
    // Keys 7, -1 and 9 at 0, 11 and 22, and the end marker at 11 + 11 + 13 = 35 (0x23).
    std::string oldIndex = Unhex("7a00"
                                 "00000000"
                                 "00000000"
                                 "07000000"
                                 "00000000"
                                 "ffffffff"
                                 "0b000000"
                                 "09000000"
                                 "16000000"
                                 "00000000"
                                 "23000000");
    std::string newData = Unhex(kRecordA) + Unhex(kRecordB);
    std::string newIndex = Unhex(kIndexAB);
    struct Case {
        const char* name;
        // A null pointer means that the file does not exist. The index under .idx.cmp is the
        // commit: when it is there, Open carries the compaction through; when only the two .tmp
        // files are there, it drops them and keeps the old pair.
        const std::string *data, *index, *dataTemp, *indexTemp, *compacted;
        bool finished;
    } cases[] = {
        {"before the data moved", &oldData, &oldIndex, &newData, nullptr, &newIndex, true},
        {"after the data moved", &newData, &oldIndex, nullptr, nullptr, &newIndex, true},
        {"before the commit", &oldData, &oldIndex, &newData, &newIndex, nullptr, false},
    };
    for (const auto& c : cases) {
        BCRecordDatabase::DeleteRecordFilePair(m_base.c_str());
        WriteBytes(m_base + ".dat", *c.data);
        WriteBytes(m_base + ".idx", *c.index);
        if (c.dataTemp)
            WriteBytes(m_base + ".dat.tmp", *c.dataTemp);
        if (c.indexTemp)
            WriteBytes(m_base + ".idx.tmp", *c.indexTemp);
        if (c.compacted)
            WriteBytes(m_base + ".idx.cmp", *c.compacted);

        BCRecordDatabase db;
        // One freed entry is far below the threshold of 10, so a pair without it can only come
        // from finishing the interrupted compaction.
        Reopen(db, 0, 10);
        // The texts are the same either way, as no live record may be lost or doubled; the keys
        // below tell which way Open went.
        EXPECT_EQ(Texts(db), (Strings{"ab", "kiv!"})) << c.name;
        EXPECT_EQ(Keys(db), c.finished ? (Keys32{7, 9, 0}) : (Keys32{7, -1, 9, 0})) << c.name;
        for (const char* leftover : {".dat.tmp", ".idx.tmp", ".idx.cmp"})
            EXPECT_FALSE(FileExists(m_base + leftover)) << c.name << leftover;
    }
}

TEST_F(RecordFiles, SingleObjectFilesCarryTheCheck)
{
    BCRecordDatabase db;
    Reopen(db, 1);
    TestRecord a("ab");
    ASSERT_NE(db.StoreObject(0, 7, &a), nullptr); // gives the pair its value
    std::string plain = m_dir / "plain.bin", secret = m_dir / "secret.bin";
    db.SaveObjectFile(plain.c_str(), &a, 0);
    db.SaveObjectFile(secret.c_str(), &a, 1);
    // An object file is one record as it stands in the data file, version to check, without an
    // index.
    EXPECT_EQ(ReadBytes(plain), Unhex(kRecordA));
    EXPECT_NE(ReadBytes(secret), Unhex(kRecordA));

    TestRecord read;
    EXPECT_TRUE(db.LoadObjectFile(plain.c_str(), &read, 0));
    EXPECT_EQ(read.text, "ab");
    // Cleared so that the next comparison cannot pass on the text of the load before.
    read.text.clear();
    EXPECT_TRUE(db.LoadObjectFile(secret.c_str(), &read, 1));
    EXPECT_EQ(read.text, "ab");
    // Taken as plain, the enciphered bytes do not end in their own check.
    EXPECT_FALSE(db.LoadObjectFile(secret.c_str(), &read, 0));

    std::string bytes = ReadBytes(plain);
    // Byte 5 is the second letter of "ab", after 2 bytes of version and 2 of length; the check at
    // the end no longer fits.
    bytes[5] = 'X';
    WriteBytes(plain, bytes);
    EXPECT_FALSE(db.LoadObjectFile(plain.c_str(), &read, 0));
    // Three bytes are less than the check alone.
    WriteBytes(plain, "abc");
    EXPECT_FALSE(db.LoadObjectFile(plain.c_str(), &read, 0));
    EXPECT_FALSE(db.LoadObjectFile((m_dir / "missing.bin").c_str(), &read, 0));
}

TEST_F(RecordFiles, KeysChainNewestFirstAndFreeTogether)
{
    BCRecordDatabase db;
    Reopen(db, 0, 10);
    TestRecord r1("one"), r2("two"), r3("three"), other("other"), stranger("stranger");
    ASSERT_NE(db.StoreObject(1, 5, &r1), nullptr);
    // A 1 as the first argument adds a record to those of the same key, so key 5 ends up with
    // three.
    ASSERT_NE(db.StoreObject(1, 5, &r2), nullptr);
    ASSERT_NE(db.StoreObject(1, 5, &r3), nullptr);
    ASSERT_NE(db.StoreObject(1, 6, &other), nullptr);
    BCRecordIndex& index = db.GetIndex();
    EXPECT_EQ(index.FirstOfKey(5)->object, &r3);
    EXPECT_EQ(index.FirstOfKey(5)->NextOfKey()->object, &r2);
    EXPECT_EQ(index.CountKey(5), 3);

    // An object that was never stored is not found by its address, and nothing is freed.
    EXPECT_EQ(db.DeleteObject(&stranger, -1, 1), 0);
    ASSERT_EQ(db.DeleteKey(5), 1);
    EXPECT_FALSE(index.HasKey(5));
    EXPECT_EQ(db.GetFreedCount(), 3);
    EXPECT_EQ(db.DeleteObject(&other, -1, 1), 1);
    // Freed entries are chained under -1 like those of an ordinary key, so they can be counted the
    // same way: three of key 5 and one of key 6.
    EXPECT_EQ(index.CountKey(RECORD_KEY_FREE), 4);
}

TEST_F(RecordFiles, BaseLibraryObjectsAreStoredToo)
{
    BCRecordDatabase db;
    Reopen(db, 0);
    // Shares no base class with TestRecord; having a Serialize that fits is enough for
    // BCRecordObject.
    BCDateTime when(123456789);
    ASSERT_NE(db.StoreObject(0, 10, &when), nullptr);
    // Version 1 in two bytes, then 123456789 = 0x075BCD15 in four, low byte first. The check
    // behind them is not compared.
    EXPECT_EQ(Data().substr(0, 6), Unhex("0100"
                                         "15cd5b07"));

    BCRecordDatabase again;
    Reopen(again, 0);
    BCDateTime read(0);
    ASSERT_EQ(again.BeginRead(), 1);
    EXPECT_TRUE(again.ReadObject(again.GetIndex().FirstOfKey(10), &read));
    again.EndRead();
    EXPECT_EQ(read.GetTime(), 123456789u);
    EXPECT_EQ(read.GetVersion(), 1);
}

TEST_F(RecordFiles, ANewProcessReadsPlainAndEncipheredPairs)
{
    for (int enciphered : {0, 1}) {
        // Made anew in each round, so both databases are gone before the child process opens the
        // files.
        BCRecordDatabase db;
        db.Setup((m_base + std::to_string(enciphered)).c_str(), 10, enciphered, 5);
        ASSERT_EQ(db.Open(), 1);
        TestRecord a("ab"), b("kiv!");
        ASSERT_NE(db.StoreObject(0, 7, &a), nullptr);
        ASSERT_NE(db.StoreObject(0, 9, &b), nullptr);
    }
    // The child finds the pairs by the base name handed to it, with 0 or 1 appended as above.
    EXPECT_TRUE(RunTestInChild("RecordFilesChild.DISABLED_ReadsBothPairs", "KIV_RECORDS_BASE", m_base));
}

// The DISABLED_ prefix keeps googletest from running this by itself, where there would be no pairs
// to read. It does not use the fixture, as it works on the parent's folder.
TEST(RecordFilesChild, DISABLED_ReadsBothPairs)
{
    // The provider set in the parent does not exist in this process. The same function must be
    // installed again, or the enciphered pair could not be read.
    SetRecordKeyProvider(&TestKeys);
    std::string base = ChildValue("KIV_RECORDS_BASE");
    ASSERT_FALSE(base.empty());
    for (int enciphered : {0, 1}) {
        BCRecordDatabase db;
        db.Setup((base + std::to_string(enciphered)).c_str(), 10, enciphered, 5);
        ASSERT_EQ(db.Open(), 1);
        ASSERT_EQ(db.BeginRead(), 1);
        TestRecord a, b;
        EXPECT_TRUE(db.ReadObject(db.GetIndex().FirstOfKey(7), &a));
        EXPECT_TRUE(db.ReadObject(db.GetIndex().FirstOfKey(9), &b));
        db.EndRead();
        EXPECT_EQ(a.text, "ab");
        EXPECT_EQ(b.text, "kiv!");
    }
}
