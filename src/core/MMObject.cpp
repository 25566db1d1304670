#include "core/MMObject.h"

#include <map>
#include <utility>

namespace
{
// An ordered map keeps dumps in creation order.
std::map<int32_t, IPMMObject*>& Live()
{
    static std::map<int32_t, IPMMObject*> live;
    return live;
}

// 0 once 2^31 - 1 serials have been handed out: wrapping or repeating the top
// value would break the never-reused promise, so late objects go unregistered.
int32_t NextSerial()
{
    static int32_t last = 0;
    if (last == INT32_MAX)
        return 0;
    return ++last;
}

void Register(IPMMObject* object, int32_t serial)
{
    if (serial > 0)
        Live()[serial] = object;
}

// Each entry remembers the serial it had when queued, so the sweep can tell
// whether the pointer still names that live object.
std::vector<std::pair<IPMMObject*, int32_t>>& Pending()
{
    static std::vector<std::pair<IPMMObject*, int32_t>> pending;
    return pending;
}
}

IPMMObject::IPMMObject() : m_serial(NextSerial()) { Register(this, m_serial); }

IPMMObject::IPMMObject(const IPMMObject&) : m_serial(NextSerial()) { Register(this, m_serial); }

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
    if (serial <= 0)
        return nullptr;
    auto& live = Live();
    auto it = live.find(serial);
    return it == live.end() ? nullptr : it->second;
}

size_t ObjectRegistry::LiveCount() { return Live().size(); }

std::vector<int32_t> ObjectRegistry::LiveSerials()
{
    std::vector<int32_t> serials;
    serials.reserve(Live().size());
    for (auto& entry : Live())
        serials.push_back(entry.first);
    return serials;
}

void ObjectRegistry::Snapshot(IPMMObject** out, size_t capacity, size_t* count)
{
    size_t n = 0;
    if (out) {
        for (auto& entry : Live()) {
            if (n >= capacity)
                break;
            out[n++] = entry.second;
        }
    }
    if (count)
        *count = n;
}

void AddPendingDelete(IPMMObject* object)
{
    if (object)
        Pending().emplace_back(object, object->GetSerial());
}

void DeletePendingObjects()
{
    // Take the list first: a destructor may queue more objects for the next sweep.
    std::vector<std::pair<IPMMObject*, int32_t>> list;
    list.swap(Pending());
    for (size_t i = 0; i < list.size(); ++i) {
        auto [object, serial] = list[i];
        if (serial > 0) {
            if (ObjectRegistry::Find(serial) != object)
                continue; // already deleted (by its owner or an earlier entry)
        } else {
            // Unregistered object: only the queue itself can guard against a repeat.
            bool repeated = false;
            for (size_t j = 0; j < i && !repeated; ++j)
                repeated = list[j].first == object;
            if (repeated)
                continue;
        }
        delete object;
    }
}

size_t PendingDeleteCount() { return Pending().size(); }
