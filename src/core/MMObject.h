#pragma once
// The base of engine objects. Every object also gets a 32-bit serial from the
// live-object registry when it is made (never reused), so that objects can be
// named in text commands and found again safely: a serial of an object that
// no longer lives looks up as null.
#include <cstddef>
#include <cstdint>
#include <string>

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
    // The registry serial: positive, unique for the program's life.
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
// Number of live objects (for dumps and leak checks in tests).
size_t LiveCount();
// Calls fn for every live object, in ascending serial order.
template <class Fn> void ForEach(Fn fn);
// Internal: snapshot of live objects, in ascending serial order.
void Snapshot(IPMMObject** out, size_t capacity, size_t* count);
}

template <class Fn> void ObjectRegistry::ForEach(Fn fn)
{
    size_t n = LiveCount();
    if (n == 0)
        return;
    IPMMObject** list = new IPMMObject*[n];
    size_t got = 0;
    Snapshot(list, n, &got);
    for (size_t i = 0; i < got; ++i)
        if (Find(list[i]->GetSerial()) == list[i])
            fn(list[i]);
    delete[] list;
}

// The deferred-deletion list, swept by the kernel after every pass.
void AddPendingDelete(IPMMObject* object);
void DeletePendingObjects();
