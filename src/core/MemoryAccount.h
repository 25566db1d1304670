#pragma once
// Memory the host keeps because someone asked (a script's call) is charged
// to that one's account before it is made, and given back when what holds
// it goes. While a charge scope lives, the work under way charges its
// account: what an object of its own keeps (a model's arrays, a text's
// vertices) through CPHeldMemory, what it adds to a cache that keeps it
// until the program ends (textures, static buffers) through
// HoldCachedMemory. Without a scope the game works for itself and nothing
// is charged.
//
// An account may outlive whoever opened it (a script's state closes while
// its models live on): holders keep it by shared pointer.
#include <cstdint>
#include <memory>

class IPMemoryAccount
{
public:
    virtual ~IPMemoryAccount() = default;
    // False, and nothing held, when the bytes do not fit what the account
    // allows (the account reports its refusal).
    virtual bool Hold(uint64_t bytes) = 0;
    virtual void Release(uint64_t bytes) = 0;
};

// Bytes held on one account while this lives; given back when it goes or
// holds others.
class CPHeldMemory
{
public:
    CPHeldMemory() = default;
    ~CPHeldMemory() { Clear(); }
    CPHeldMemory(CPHeldMemory&& other) noexcept;
    CPHeldMemory& operator=(CPHeldMemory&& other) noexcept;
    CPHeldMemory(const CPHeldMemory&) = delete;
    CPHeldMemory& operator=(const CPHeldMemory&) = delete;

    // Holds bytes in place of what it held, on the account of the scope in
    // force; without one it holds nothing (the game's own work). False, and
    // what it held stays, when the account refuses or the scope has refused
    // before.
    bool Charge(uint64_t bytes);
    // Gives back all it holds.
    void Clear();
    uint64_t GetBytes() const { return m_bytes; }

private:
    std::shared_ptr<IPMemoryAccount> m_account;
    uint64_t m_bytes = 0;
};

// Puts the account in force for the scope's life; the scope before it comes
// back after. With cachesCount, what the work adds to the program's caches
// is charged too. The work itself is counted (ChargeHostWork) up to
// workAllowance.
class CPMemoryChargeScope
{
public:
    CPMemoryChargeScope(std::shared_ptr<IPMemoryAccount> account, bool cachesCount,
                        uint64_t workAllowance = UINT64_MAX);
    ~CPMemoryChargeScope();
    CPMemoryChargeScope(const CPMemoryChargeScope&) = delete;
    CPMemoryChargeScope& operator=(const CPMemoryChargeScope&) = delete;

    // A charge under this scope was refused; every later one is refused too,
    // so the work stops where it is.
    bool WasRefused() const { return m_refused; }
    // What HoldBuiltMemory gathered, for the object the work built to hold.
    CPHeldMemory TakeBuilt() { return std::move(m_built); }
    // The work counted under this scope.
    uint64_t GetWork() const { return m_work; }

private:
    friend class CPHeldMemory;
    friend class CPMemoryChargePause;
    friend bool HoldBuiltMemory(uint64_t bytes);
    friend bool HoldCachedMemory(uint64_t bytes);
    friend bool IsMemoryChargeRefused();
    friend bool IsCachedMemoryRefused();
    friend bool ChargeHostWork(uint64_t units);

    std::shared_ptr<IPMemoryAccount> m_account;
    bool m_cachesCount;
    bool m_refused = false;
    uint64_t m_work = 0;
    uint64_t m_workAllowance;
    CPHeldMemory m_built;
    CPMemoryChargeScope* m_previous;
};

// No scope is in force while this lives: what the game makes for itself on
// the way (its own stand-in texture) is not the asker's.
class CPMemoryChargePause
{
public:
    CPMemoryChargePause();
    ~CPMemoryChargePause();
    CPMemoryChargePause(const CPMemoryChargePause&) = delete;
    CPMemoryChargePause& operator=(const CPMemoryChargePause&) = delete;

private:
    CPMemoryChargeScope* m_paused;
};

// Bytes an object the work is building will keep, gathered in the scope
// (TakeBuilt). True without a scope; false when refused.
bool HoldBuiltMemory(uint64_t bytes);
// Bytes the work adds to a cache for good. True without a scope or when its
// caches do not count; false when refused.
bool HoldCachedMemory(uint64_t bytes);
// True once a charge under the scope in force was refused.
bool IsMemoryChargeRefused();
// The same for a scope whose caches count: a cache then makes nothing new
// (it gives null), as the work it serves is being given up.
bool IsCachedMemoryRefused();
// Work done for the asker (reading files, building models), in the units of
// a script's instruction budget, about an instruction's time each. True
// without a scope; past the scope's allowance false, refused as a charge is.
bool ChargeHostWork(uint64_t units);
