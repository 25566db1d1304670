#pragma once
// A task that forwards its Update to a member function of another object, so
// an object that is not a task (the level, for one) can run once per pass.
#include <functional>
#include <string>

#include "core/Task.h"

class CPObjUpdater : public IPTask
{
public:
    template <class Owner>
    CPObjUpdater(Owner* owner, void (Owner::*member)())
        : m_owner(owner), m_call(owner && member ? std::function<void()>([owner, member] { (owner->*member)(); })
                                                 : std::function<void()>())
    {
    }

    void Update() override
    {
        if (m_call)
            m_call();
    }
    int32_t GetKind() const override { return m_kind; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPObjUpdater"; }

    const void* GetOwner() const { return m_owner; }

private:
    int32_t m_kind = 0;
    const void* m_owner = nullptr;
    std::function<void()> m_call;
};
