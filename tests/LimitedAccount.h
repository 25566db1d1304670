#pragma once
// A memory account for tests: it holds up to its limit and records what it
// holds and how often it was asked.
#include <cstdint>

#include "core/MemoryAccount.h"

class LimitedAccount : public IPMemoryAccount
{
public:
    explicit LimitedAccount(uint64_t limit) : limit(limit) {}
    bool Hold(uint64_t bytes) override
    {
        ++asked;
        if (bytes > limit - held)
            return false;
        held += bytes;
        return true;
    }
    void Release(uint64_t bytes) override { held -= bytes; }

    uint64_t limit;
    uint64_t held = 0;
    int asked = 0;
};
