#pragma once
// The base of engine objects. Every object also gets a 32-bit serial from the
// live-object registry when it is made (never reused), so that objects can be
// named in text commands and found again safely: a serial of an object that
// no longer lives looks up as null.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IPMMObject
{
public:
    IPMMObject();
    IPMMObject(const IPMMObject& other);
    IPMMObject& operator=(const IPMMObject& other);
    virtual ~IPMMObject();

    // Holders record interest; the count never destroys the object.
    void AddRef() { ++m_refCount; }
    void Release() { m_refCount = 0; }

    virtual size_t GetSize() const = 0;
    virtual std::string GetClassName() const = 0;

    int32_t GetRefCount() const { return m_refCount; }
    // The registry serial: positive, unique for the program's life. 0 only if
    // the serials of this run are used up; such an object cannot be found.
    int32_t GetSerial() const { return m_serial; }

private:
    int32_t m_refCount = 0;
    int32_t m_serial = 0;
};

// The live-object registry.
namespace ObjectRegistry
{
// The live object with this serial, or null.
IPMMObject* Find(int32_t serial);
// Find, then check the class; null when the object is of another kind.
template <class T> T* FindAs(int32_t serial) { return dynamic_cast<T*>(Find(serial)); }
// The serial of the live object at this address, or 0 when none lives there
// (the address is never dereferenced).
int32_t SerialAt(const IPMMObject* object);
// Number of live objects (for dumps and leak checks in tests).
size_t LiveCount();
// The serials of the live objects, ascending.
std::vector<int32_t> LiveSerials();
// Calls fn for every object alive when the walk began and still alive when
// its turn comes, in ascending serial order. fn may create or delete objects.
template <class Fn> void ForEach(Fn fn);
// Internal: snapshot of live objects, in ascending serial order.
void Snapshot(IPMMObject** out, size_t capacity, size_t* count);
}

template <class Fn> void ObjectRegistry::ForEach(Fn fn)
{
    // Walk serials, not pointers: an object deleted by fn must not be touched.
    for (int32_t serial : LiveSerials())
        if (IPMMObject* object = Find(serial))
            fn(object);
}

// The deferred-deletion list, swept by the kernel after every pass.
void AddPendingDelete(IPMMObject* object);
// Deletes every queued object once, in queue order, and empties the queue.
// An object queued twice, or deleted by its owner after it was queued, is
// skipped rather than deleted again. Objects queued by these destructors wait
// for the next sweep.
void DeletePendingObjects();
// Number of queued entries (tests).
size_t PendingDeleteCount();
