// Copying and cutting the department list for clients.
#include "DepartmentEntries.h"
#include "BCCommandDispatcher.h"
#include "BCSettings.h"

uint32_t BCDepartmentCopy::TotalSize() const
{
    uint32_t total = 0;
    for (const BCDepartmentEntry& d : entries)
        total += d.Size();
    return total;
}

// Greedy, in list order: a part closes when the next entry would take it past the share. With a
// share of 470, sizes 200, 250 and 100 give starts 0 and 2, since 450 + 100 is too much.
std::vector<size_t> BCDepartmentCopy::SplitIntoParts(uint32_t share) const
{
    std::vector<size_t> starts;
    uint32_t used = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (starts.empty() || used + entries[i].Size() > share) {
            starts.push_back(i);
            used = 0;
        }
        used += entries[i].Size();
    }
    return starts;
}

BCDepartmentCopy CopyDepartments()
{
    BCSettings& settings = GetServerSettings();
    BCDepartmentCopy copy;
    // Version and entries are read under one lock, so the version sent always belongs to the
    // entries sent with it.
    settings.Lock();
    copy.version = settings.departments.GetListVersion();
    for (int i = 0; i < settings.departments.GetCount(); ++i) {
        const BCDepartment* d = settings.departments.Get(i);
        std::string name = d->GetName() ? d->GetName() : "";
        // One entry must fit one packet's share.
        if (name.size() > BC_DEPARTMENT_BYTES - 7)
            name.resize(BC_DEPARTMENT_BYTES - 7);
        // The 7 bytes held back from the name are what Size() adds to it.
        copy.entries.push_back({d->GetCode(), name});
    }
    settings.Unlock();
    return copy;
}
