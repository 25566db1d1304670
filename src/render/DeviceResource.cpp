#include "render/DeviceResource.h"

namespace
{
using ResourceList = std::list<IPDeviceResource*>;

// Built on first use, so holders constructed before main find it ready.
ResourceList& Registry()
{
    static ResourceList list;
    return list;
}

// The position of a walk in progress; a holder that leaves moves it on.
ResourceList::iterator* g_walkNext = nullptr;

template <class Call> void Walk(Call call)
{
    ResourceList& list = Registry();
    ResourceList::iterator next = list.begin();
    ResourceList::iterator* outer = g_walkNext;
    g_walkNext = &next;
    while (next != list.end()) {
        IPDeviceResource* resource = *next;
        ++next;
        call(resource);
    }
    g_walkNext = outer;
}
}

IPDeviceResource::IPDeviceResource() { m_node = Registry().insert(Registry().end(), this); }

IPDeviceResource::IPDeviceResource(const IPDeviceResource&) : IPDeviceResource() {}

IPDeviceResource::~IPDeviceResource()
{
    if (g_walkNext && *g_walkNext == m_node)
        ++*g_walkNext;
    Registry().erase(m_node);
}

void BroadcastDeviceLost()
{
    Walk([](IPDeviceResource* r) { r->OnDeviceLost(); });
}

void BroadcastDeviceReset()
{
    Walk([](IPDeviceResource* r) { r->OnDeviceReset(); });
}

size_t GetDeviceResourceCount() { return Registry().size(); }
