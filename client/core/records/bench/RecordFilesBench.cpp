// Times the record files under Wine: storing records one by one (each
// store writes the record and the index), reading them all back, and
// compacting after half were freed; plain and enciphered pairs.
// Run by hand: wine build/client/core/records/record_files_bench.exe [count]
#include "BCRecordDatabase.h"
#include "ZCStream.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// With 200 letters a record takes 2 version + 2 length + 200 text + 1 NUL + 4 check = 209 bytes,
// the size printed at the end. Reading must take the fields in the order they were written.
struct Sample {
    std::string text;
    void Serialize(ZCStream& stream, uint32_t mode)
    {
        if (mode == ZC_MODE_WRIT) {
            stream.WriteShort(122);
            stream.WriteString(text.c_str());
        } else {
            stream.ReadShort();
            // ReadNewString hands over an array that the caller must delete; the text itself is
            // not needed here.
            delete[] stream.ReadNewString();
        }
    }
};

int BenchKey(uint32_t number, uint8_t key[RECORD_KEY_SIZE])
{
    for (int i = 0; i < RECORD_KEY_SIZE; ++i)
        key[i] = uint8_t(number * 31 + i * 7 + 1);
    return 1;
}

double Since(const LARGE_INTEGER& from)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 500;
    // atoi gives 0 for text that is no number. At least 2 keeps the division by count sound and
    // leaves a record live after every other one is freed.
    if (count < 2)
        count = 2;
    SetRecordKeyProvider(&BenchKey);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // Sized once, so the addresses by which the records are later freed stay put.
    std::vector<Sample> samples{size_t(count)};
    for (int i = 0; i < count; ++i)
        samples[size_t(i)].text = std::string(200, char('a' + i % 26));
    for (int enciphered : {0, 1}) {
        std::string base = std::string(dir) + "kiv_bench_" + std::to_string(enciphered);
        BCRecordDatabase::DeleteRecordFilePair(base.c_str());
        BCRecordDatabase db;
        // The threshold is the whole count and only about half are freed, so compaction waits for
        // the timed call.
        db.Setup(base.c_str(), 10, enciphered, count);
        db.Open();
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        for (int i = 0; i < count; ++i)
            db.StoreObject(1, i + 1, &samples[size_t(i)]);
        double store = Since(t);
        QueryPerformanceCounter(&t);
        db.BeginRead();
        Sample read;
        int ok = 0;
        // Stops before the end marker, which has no successor and no record.
        for (BCIndexEntry* e = db.GetIndex().GetFirst(); e && e->Next(); e = e->Next())
            ok += db.ReadObject(e, &read);
        db.EndRead();
        double readAll = Since(t);
        // Frees without a flush, and outside the timed parts.
        for (int i = 0; i < count; i += 2)
            db.DeleteObject(&samples[size_t(i)], i + 1, 0);
        QueryPerformanceCounter(&t);
        db.Compact();
        double compact = Since(t);
        printf("%s: %d records of 209 bytes: store %.3f ms each, read all %.1f ms (%d read), compact %.1f ms\n",
               enciphered ? "enciphered" : "plain", count, store / count, readAll, ok, compact);
        db.DeleteFiles();
    }
    return 0;
}
