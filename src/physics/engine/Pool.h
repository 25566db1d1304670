#pragma once
// Memory of the physics engine: the allocator interface, fixed-size record
// pools and the few work lists that may grow in steps.
//
// A pool is one block from the allocator: the record count, the records, then
// the free-list links and in-use flags. Nothing is allocated after Init. The
// block comes zeroed and records are built when first taken, so a pool sized
// for far more than it holds touches only the pages of records in use.
// Taking from an empty pool returns null and reports the pool's message;
// giving back a pointer that is not an in-use record of the pool is refused
// and changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// Memory interface of a physics world. Allocate returns null on failure.
class PhysicsAllocator
{
public:
    virtual void* Allocate(size_t bytes, int32_t flags) = 0;
    // A block of zero bytes, or null. An allocator that can hand out fresh
    // zeroed pages (calloc) leaves the untouched ones out of the process's
    // resident memory.
    virtual void* AllocateZeroed(size_t bytes, int32_t flags)
    {
        void* block = Allocate(bytes, flags);
        if (block)
            std::memset(block, 0, bytes);
        return block;
    }
    virtual void Free(void* block) = 0;

protected:
    ~PhysicsAllocator() = default;
};

// The built-in allocator: the C heap, plus a running total of the bytes asked for.
class PhysicsHeapAllocator final : public PhysicsAllocator
{
public:
    void* Allocate(size_t bytes, int32_t flags) override;
    void* AllocateZeroed(size_t bytes, int32_t flags) override;
    void Free(void* block) override;
    size_t GetTotalBytes() const { return m_totalBytes; }

private:
    size_t m_totalBytes = 0;
};

// Where a pool sends its "run out" message.
struct PoolReporter
{
    void (*report)(void* context, const char* message) = nullptr;
    void* context = nullptr;
};

template <class T>
class Pool
{
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { Release(); }

    // Builds count records (a negative count counts as 0) in one block and
    // chains them, first record first. False when the block cannot be had.
    bool Init(PhysicsAllocator* allocator, int32_t count, const char* exhaustedMessage = nullptr,
              PoolReporter reporter = {})
    {
        Release();
        if (!allocator)
            return false;
        if (count < 0)
            count = 0;
        const size_t recordsOffset = AlignUp(sizeof(int32_t), alignof(T));
        const size_t linksOffset = AlignUp(recordsOffset + sizeof(T) * size_t(count), alignof(int32_t));
        const size_t flagsOffset = linksOffset + sizeof(int32_t) * size_t(count);
        const size_t bytes = flagsOffset + size_t(count);
        void* block = allocator->AllocateZeroed(bytes, 0);
        if (!block)
            return false;
        m_allocator = allocator;
        m_block = static_cast<unsigned char*>(block);
        *reinterpret_cast<int32_t*>(m_block) = count;
        m_records = reinterpret_cast<T*>(m_block + recordsOffset);
        m_nextFree = reinterpret_cast<int32_t*>(m_block + linksOffset);
        m_inUse = m_block + flagsOffset;
        m_count = count;
        m_built = 0;
        m_freeHead = -1;
        m_used = 0;
        m_message = exhaustedMessage;
        m_reporter = reporter;
        return true;
    }

    // Destroys every record and returns the block to the allocator.
    void Release()
    {
        if (!m_block)
            return;
        for (int32_t i = 0; i < m_built; ++i)
            m_records[i].~T();
        m_allocator->Free(m_block);
        m_block = nullptr;
        m_records = nullptr;
        m_nextFree = nullptr;
        m_inUse = nullptr;
        m_count = 0;
        m_built = 0;
        m_used = 0;
        m_freeHead = -1;
    }

    // A freshly constructed record, or null (and the message) when empty.
    // Records given back are taken again first, last given first; then the
    // never used ones in order.
    T* Take()
    {
        int32_t i = m_freeHead;
        if (i >= 0)
        {
            m_freeHead = m_nextFree[i];
            m_nextFree[i] = -1;
            m_records[i].~T();
        }
        else if (m_built < m_count)
            i = m_built++;
        else
        {
            if (m_message && m_reporter.report)
                m_reporter.report(m_reporter.context, m_message);
            return nullptr;
        }
        m_inUse[i] = 1;
        ++m_used;
        new (&m_records[i]) T();
        return &m_records[i];
    }

    // False, and nothing changes, for a pointer that is not an in-use record.
    bool Give(T* record)
    {
        const int32_t i = IndexOf(record);
        if (i < 0 || !m_inUse[i])
            return false;
        m_inUse[i] = 0;
        m_nextFree[i] = m_freeHead;
        m_freeHead = i;
        --m_used;
        return true;
    }

    // Position of a record of this pool, -1 for any other pointer (checked
    // by address range and record boundary, never dereferenced).
    int32_t IndexOf(const void* record) const
    {
        if (!m_records || !record)
            return -1;
        const uintptr_t first = reinterpret_cast<uintptr_t>(m_records);
        const uintptr_t p = reinterpret_cast<uintptr_t>(record);
        if (p < first || p >= first + sizeof(T) * size_t(m_count))
            return -1;
        if ((p - first) % sizeof(T) != 0)
            return -1;
        return int32_t((p - first) / sizeof(T));
    }
    bool Owns(const void* record) const { return IndexOf(record) >= 0; }
    bool IsInUse(const void* record) const
    {
        const int32_t i = IndexOf(record);
        return i >= 0 && m_inUse[i] != 0;
    }

    // Null past the records built so far.
    T* At(int32_t i) { return i >= 0 && i < m_built ? &m_records[i] : nullptr; }
    const T* At(int32_t i) const { return i >= 0 && i < m_built ? &m_records[i] : nullptr; }
    int32_t Capacity() const { return m_count; }
    int32_t UsedCount() const { return m_used; }
    int32_t FreeCount() const { return m_count - m_used; }
    bool IsReady() const { return m_block != nullptr; }

private:
    static size_t AlignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

    PhysicsAllocator* m_allocator = nullptr;
    unsigned char* m_block = nullptr;
    T* m_records = nullptr;
    int32_t* m_nextFree = nullptr;
    unsigned char* m_inUse = nullptr;
    int32_t m_count = 0;
    int32_t m_built = 0;  // records [0, m_built) have been constructed
    int32_t m_used = 0;
    int32_t m_freeHead = -1;
    const char* m_message = nullptr;
    PoolReporter m_reporter;
};

// A list of plain records that starts with room for `initial` entries and
// grows by `step` when full (the solver's row arrays). Growth goes through
// the allocator; when it fails the push is refused.
template <class T>
class WorkList
{
    static_assert(std::is_trivially_copyable_v<T>, "work lists hold plain records");

public:
    WorkList() = default;
    WorkList(const WorkList&) = delete;
    WorkList& operator=(const WorkList&) = delete;
    ~WorkList() { Release(); }

    bool Init(PhysicsAllocator* allocator, int32_t initial, int32_t step)
    {
        Release();
        m_allocator = allocator;
        m_step = step > 0 ? step : 1;
        return Reserve(initial > 0 ? initial : 0);
    }
    void Release()
    {
        if (m_items && m_allocator)
            m_allocator->Free(m_items);
        m_items = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    // False when full and the allocator cannot grow it.
    bool Push(const T& item)
    {
        if (m_size == m_capacity && !Reserve(m_capacity + m_step))
            return false;
        m_items[m_size++] = item;
        return true;
    }
    void Clear() { m_size = 0; }
    int32_t Size() const { return m_size; }
    int32_t Capacity() const { return m_capacity; }
    T* Data() { return m_items; }
    T& operator[](int32_t i) { return m_items[i]; }
    const T& operator[](int32_t i) const { return m_items[i]; }

private:
    bool Reserve(int32_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
        if (!m_allocator)
            return false;
        void* block = m_allocator->Allocate(sizeof(T) * size_t(capacity), 0);
        if (!block)
            return false;
        T* items = static_cast<T*>(block);
        for (int32_t i = 0; i < m_size; ++i)
            items[i] = m_items[i];
        if (m_items)
            m_allocator->Free(m_items);
        m_items = items;
        m_capacity = capacity;
        return true;
    }

    PhysicsAllocator* m_allocator = nullptr;
    T* m_items = nullptr;
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    int32_t m_step = 100;
};
