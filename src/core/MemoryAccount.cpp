#include "core/MemoryAccount.h"

#include <utility>

namespace
{
// The game's work runs on one thread; the scope in force is that thread's.
CPMemoryChargeScope* g_scope = nullptr;
}

CPHeldMemory::CPHeldMemory(CPHeldMemory&& other) noexcept
    : m_account(std::move(other.m_account)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

CPHeldMemory& CPHeldMemory::operator=(CPHeldMemory&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_account = std::move(other.m_account);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

bool CPHeldMemory::Charge(uint64_t bytes)
{
    CPMemoryChargeScope* scope = g_scope;
    if (!scope || !scope->m_account) {
        Clear();
        return true;
    }
    if (scope->m_refused)
        return false;
    const std::shared_ptr<IPMemoryAccount>& account = scope->m_account;
    if (account == m_account) {
        // The same account: only the difference moves, so a replacement
        // fits where the old one was.
        if (bytes > m_bytes && !account->Hold(bytes - m_bytes)) {
            scope->m_refused = true;
            return false;
        }
        if (bytes < m_bytes)
            account->Release(m_bytes - bytes);
        m_bytes = bytes;
        return true;
    }
    if (bytes > 0 && !account->Hold(bytes)) {
        scope->m_refused = true;
        return false;
    }
    Clear();
    if (bytes > 0) {
        m_account = account;
        m_bytes = bytes;
    }
    return true;
}

void CPHeldMemory::Clear()
{
    if (m_account && m_bytes > 0)
        m_account->Release(m_bytes);
    m_account.reset();
    m_bytes = 0;
}

CPMemoryChargeScope::CPMemoryChargeScope(std::shared_ptr<IPMemoryAccount> account, bool cachesCount,
                                         uint64_t workAllowance)
    : m_account(std::move(account)), m_cachesCount(cachesCount), m_workAllowance(workAllowance), m_previous(g_scope)
{
    g_scope = this;
}

CPMemoryChargeScope::~CPMemoryChargeScope()
{
    // What was gathered and not taken was for an object that was not made.
    m_built.Clear();
    g_scope = m_previous;
}

CPMemoryChargePause::CPMemoryChargePause() : m_paused(std::exchange(g_scope, nullptr)) {}

CPMemoryChargePause::~CPMemoryChargePause() { g_scope = m_paused; }

bool HoldBuiltMemory(uint64_t bytes)
{
    CPMemoryChargeScope* scope = g_scope;
    return !scope || scope->m_built.Charge(scope->m_built.GetBytes() + bytes);
}

bool HoldCachedMemory(uint64_t bytes)
{
    CPMemoryChargeScope* scope = g_scope;
    if (!scope || !scope->m_cachesCount || !scope->m_account)
        return true;
    if (scope->m_refused)
        return false;
    if (bytes > 0 && !scope->m_account->Hold(bytes)) {
        scope->m_refused = true;
        return false;
    }
    return true;
}

bool IsMemoryChargeRefused() { return g_scope && g_scope->m_refused; }

bool IsCachedMemoryRefused() { return g_scope && g_scope->m_cachesCount && g_scope->m_refused; }

bool ChargeHostWork(uint64_t units)
{
    CPMemoryChargeScope* scope = g_scope;
    if (!scope)
        return true;
    scope->m_work += units;
    if (scope->m_work > scope->m_workAllowance)
        scope->m_refused = true;
    return !scope->m_refused;
}
