#include "core/MMObject.h"

#include <map>
#include <vector>

namespace
{
// An ordered map keeps dumps in creation order.
std::map<int32_t, IPMMObject*>& Live()
{
    static std::map<int32_t, IPMMObject*> live;
    return live;
}

int32_t NextSerial()
{
    static int32_t next = 0;
    // 2^31 - 1 objects in one run is far beyond any session; wrapping would
    // break the never-reused promise, so stop at the top instead.
    if (next < INT32_MAX)
        ++next;
    return next;
}

std::vector<IPMMObject*>& Pending()
{
    static std::vector<IPMMObject*> pending;
    return pending;
}
}

IPMMObject::IPMMObject() : m_serial(NextSerial()) { Live()[m_serial] = this; }

IPMMObject::IPMMObject(const IPMMObject&) : m_serial(NextSerial()) { Live()[m_serial] = this; }

IPMMObject& IPMMObject::operator=(const IPMMObject&)
{
    // Identity (serial) and count stay with the object.
    return *this;
}

IPMMObject::~IPMMObject()
{
    auto& live = Live();
    auto it = live.find(m_serial);
    if (it != live.end() && it->second == this)
        live.erase(it);
}

IPMMObject* ObjectRegistry::Find(int32_t serial)
{
    auto& live = Live();
    auto it = live.find(serial);
    return it == live.end() ? nullptr : it->second;
}

size_t ObjectRegistry::LiveCount() { return Live().size(); }

void ObjectRegistry::Snapshot(IPMMObject** out, size_t capacity, size_t* count)
{
    size_t n = 0;
    for (auto& [serial, object] : Live()) {
        if (n >= capacity)
            break;
        out[n++] = object;
    }
    *count = n;
}

void AddPendingDelete(IPMMObject* object) { Pending().push_back(object); }

void DeletePendingObjects()
{
    // Take the list first: a destructor may queue more objects for the next sweep.
    std::vector<IPMMObject*> list;
    list.swap(Pending());
    for (IPMMObject* object : list)
        delete object;
}
