/*
 * Remembers, for each port name, the outcome of its latest open in a fixed table guarded by one
 * mutex. Each keep stamps its entry with the next value of a running open count, so the smallest
 * age is the oldest. A name not yet kept takes the entry with the smallest age, which is a free
 * one (age 0) while any remain.
 */
#include "open_problems.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace d2xx {

namespace {

struct KeptProblem {
    uint64_t age = 0; // 0: free
    char name[kMaxKeptNameLength + 1] = {};
    char problem[kMaxKeptProblemLength + 1] = {};
};

std::mutex KeptMutex;
KeptProblem Kept[kKeptOpenProblems];
uint64_t Opens = 0;

void CopyCut(const char *text, size_t length, char *out, size_t size)
{
    // Requires size above zero, or size - 1 wraps around.
    length = std::min(length, size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

KeptProblem *Find(const char *name)
{
    for (KeptProblem &entry : Kept) {
        if (entry.age != 0 && std::strcmp(entry.name, name) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

void KeepOpenProblem(const std::string &name, const std::string &problem)
{
    // A name with a NUL inside could not be found again by strcmp, so it is not kept.
    if (name.size() > kMaxKeptNameLength || name.find('\0') != std::string::npos)
        return;
    const std::lock_guard<std::mutex> lock(KeptMutex);
    KeptProblem *entry = Find(name.c_str());
    if (!entry) {
        entry = std::min_element(
            std::begin(Kept), std::end(Kept),
            [](const KeptProblem &a, const KeptProblem &b) { return a.age < b.age; });
        CopyCut(name.data(), name.size(), entry->name, sizeof entry->name);
    }
    entry->age = ++Opens;
    CopyCut(problem.data(), problem.size(), entry->problem, sizeof entry->problem);
}

bool KeptOpenProblem(const char *name, char *out, size_t size)
{
    const std::lock_guard<std::mutex> lock(KeptMutex);
    const KeptProblem *entry = Find(name);
    if (!entry)
        return false;
    CopyCut(entry->problem, std::strlen(entry->problem), out, size);
    return true;
}

} // namespace d2xx
