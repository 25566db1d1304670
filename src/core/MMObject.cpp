#include "core/MMObject.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace
{
// Both directions are kept up to date as objects are made and destroyed, so
// every lookup (by serial, or "is this address a live object") is one hash
// probe however many objects live.
struct LiveMaps
{
    std::unordered_map<int32_t, IPMMObject*> bySerial;
    std::unordered_map<const IPMMObject*, int32_t> byAddress;
};

LiveMaps& Live()
{
    static LiveMaps live;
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
    if (serial <= 0)
        return;
    LiveMaps& live = Live();
    live.bySerial[serial] = object;
    live.byAddress[object] = serial;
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
    LiveMaps& live = Live();
    auto it = live.bySerial.find(m_serial);
    if (it == live.bySerial.end() || it->second != this)
        return;
    live.bySerial.erase(it);
    live.byAddress.erase(this);
}

IPMMObject* ObjectRegistry::Find(int32_t serial)
{
    if (serial <= 0)
        return nullptr;
    const auto& bySerial = Live().bySerial;
    auto it = bySerial.find(serial);
    return it == bySerial.end() ? nullptr : it->second;
}

int32_t ObjectRegistry::SerialAt(const IPMMObject* object)
{
    if (!object)
        return 0;
    const auto& byAddress = Live().byAddress;
    auto it = byAddress.find(object);
    return it == byAddress.end() ? 0 : it->second;
}

size_t ObjectRegistry::LiveCount() { return Live().bySerial.size(); }

std::vector<int32_t> ObjectRegistry::LiveSerials()
{
    std::vector<int32_t> serials;
    serials.reserve(Live().bySerial.size());
    for (auto& entry : Live().bySerial)
        serials.push_back(entry.first);
    std::sort(serials.begin(), serials.end());
    return serials;
}

void ObjectRegistry::Snapshot(IPMMObject** out, size_t capacity, size_t* count)
{
    size_t n = 0;
    if (out) {
        for (int32_t serial : LiveSerials()) {
            if (n >= capacity)
                break;
            out[n++] = Find(serial);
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
