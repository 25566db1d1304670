#pragma once
// The counted pointer: records interest in an IPMMObject. It never destroys
// its pointee; owners delete objects explicitly.
#include "core/MMObject.h"

#include <type_traits>

template <class T> class CPSmartPtr
{
public:
    CPSmartPtr() = default;
    CPSmartPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    CPSmartPtr(const CPSmartPtr& other) : m_p(other.m_p) { if (m_p) m_p->AddRef(); }
    // From a counted pointer to a derived class.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CPSmartPtr(const CPSmartPtr<U>& other) : m_p(other.Get()) { if (m_p) m_p->AddRef(); }
    ~CPSmartPtr() { if (m_p) m_p->Release(); }

    // The old pointee is released before the new one is referenced, so
    // self-assignment leaves the count at 1.
    CPSmartPtr& operator=(const CPSmartPtr& other) { return Reset(other.m_p); }
    CPSmartPtr& operator=(T* p) { return Reset(p); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool IsNull() const { return m_p == nullptr; }

private:
    CPSmartPtr& Reset(T* p)
    {
        if (m_p)
            m_p->Release();
        m_p = p;
        if (m_p)
            m_p->AddRef();
        return *this;
    }

    T* m_p = nullptr;
};
