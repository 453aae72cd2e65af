// The request store: loading the waiting requests, merging the server's
// file into the store, and removing a request that was handled.
#include "BCRegistrationWatcher.h"
#include "BCUserRecord.h"
#include "AdminPaths.h"
#include "RegistryValues.h"
#include "ZCException.h"
#include <string>

namespace {
constexpr int kStoreThreshold = 10;
}

// Appends to m_requests without emptying it, so a second call without DeleteRequests in between
// would list the stored requests twice. The result counts the requests appended by this call; 0
// also stands for an empty index or a read that could not begin.
int BCRegistrationWatcher::LoadRequests()
{
    m_store.Close();
    m_store.Setup(m_storeName.c_str(), m_keyNumber, 0, kStoreThreshold);
    m_store.Open();
    BCRecordIndex& index = m_store.GetIndex();
    if (index.GetCount() == 0 || !m_store.BeginRead())
        return 0;
    int loaded = 0;
    for (BCIndexEntry* e = index.GetFirst(); e; e = e->Next()) {
        if (e->key == RECORD_KEY_FREE || e->key == RECORD_KEY_END)
            continue;
        BCUserRecord* request = new BCUserRecord();
        if (!m_store.ReadObject(e, request)) {
            // A damaged record ends the loading and is dropped from the store.
            delete request;
            // The read is ended before the store is changed, and returning at once means that e is
            // never followed after its entry was freed.
            m_store.EndRead();
            m_store.FreeEntry(e, 1);
            return loaded;
        }
        m_requests.Append(request);
        ++loaded;
    }
    m_store.EndRead();
    return loaded;
}

// The callback reports a failed entry by throwing, which makes TakeRequestFile stop and keep the
// file from that entry on. With three entries of which the second cannot be stored, entries is 1
// and the kept rest starts at the second.
BCHandOverResult BCRegistrationWatcher::MergeNewRequests()
{
    BCHandOverResult result = TakeRequestFile(m_requestFile.c_str(), [this](ZCStream& stream) {
        BCUserRecord* request = new BCUserRecord();
        try {
            request->Serialize(stream, ZC_MODE_READ);
        } catch (...) {
            delete request;
            throw;
        }
        if (!m_store.StoreObject(1, int32_t(m_keyNumber), request)) {
            // Not stored is not taken: the entry stays in the kept rest.
            delete request;
            throw ZCException(1);
        }
        // Only a stored request is listed; from here on DeleteRequests frees it.
        m_requests.Append(request);
    });
    if (result.busy)
        RetryLater();
    return result;
}

// Finds the request by its address, not its contents. Once out of m_requests, the object is no
// longer reached by DeleteRequests.
int BCRegistrationWatcher::RemoveRequest(BCUserRecord* request)
{
    for (int i = m_requests.GetCount() - 1; i >= 0; --i) {
        if (m_requests[i] == request) {
            m_requests.RemoveAt(i);
            break;
        }
    }
    return m_store.DeleteObject(request, RECORD_KEY_FREE, 1);
}

void BCRegistrationWatcher::DeleteRequests()
{
    for (int i = 0; i < m_requests.GetCount(); ++i)
        delete m_requests[i];
    m_requests.Free();
}

BCRegistrationWatcher& Registrations()
{
    static BCRegistrationWatcher watcher;
    return watcher;
}

BCHandOverResult ReloadRegistrationRequests() { return Registrations().MergeNewRequests(); }

void OpenRegistrationRequests(const char* serverDirectory)
{
    BCRegistrationWatcher& w = Registrations();
    // The order matters: LoadRequests only appends, so the old list goes first. It also sets up
    // the store that the merge writes to, and merging before it would list the new requests twice.
    w.DeleteRequests();
    w.SetFiles(10, ServerFilesValue("RegisterFile", serverDirectory, "RegisterReq").c_str(),
               ServerFilesValue("RegisterNewFile", serverDirectory, "NewRegisterReq.dat").c_str());
    w.LoadRequests();
    w.MergeNewRequests();
}
