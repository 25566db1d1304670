#pragma once
// Incremental sweep and prune over up to three axes. Keeps, for the
// registered bodies, the pairs whose world boxes overlap strictly on every
// enabled axis, as a list of overlap pair nodes the narrow phase walks.
// All storage is sized at Init from the world's pools.
#include <cstdint>

#include "physics/engine/Pool.h"

class PhysicsBody;
class PhysicsWorld;

enum BroadPhaseEndpointKind : uint8_t
{
    ENDPOINT_MIN = 0,
    ENDPOINT_MAX = 1,
};

struct BroadPhaseEndpoint
{
    uint8_t kind = ENDPOINT_MIN;
    float value = 0.0f;
    PhysicsBody* body = nullptr;
    BroadPhaseEndpoint* next = nullptr;
    BroadPhaseEndpoint* prev = nullptr;
};

struct BroadPhaseBodyNode
{
    PhysicsBody* body = nullptr;
    BroadPhaseBodyNode* next = nullptr;
    BroadPhaseBodyNode* prev = nullptr;
};

// One overlapping pair; the narrow phase takes bodyA as its first body.
struct OverlapPairNode
{
    PhysicsBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;
    OverlapPairNode* next = nullptr;
    OverlapPairNode* prev = nullptr;
};

class BroadPhase
{
public:
    static constexpr const char* kPairBufferFullMessage = "Overlap Pair buffer full. Increase buffer size.\n";

    BroadPhase() = default;
    BroadPhase(const BroadPhase&) = delete;
    BroadPhase& operator=(const BroadPhase&) = delete;
    ~BroadPhase() { Release(); }

    // Sizes everything from the world's pools; bit i of axisMask enables axis i.
    bool Init(PhysicsWorld* world, int32_t axisMask);
    void Release();

    // Registers the body; it takes part from the next Update on.
    void AddBody(PhysicsBody* body, PhysicsBody* hint = nullptr);
    // Unregisters it and drops all its pairs at once.
    void RemoveBody(PhysicsBody* body);
    // Drops every pending entry that names the body (it is being freed).
    void Forget(PhysicsBody* body);

    // Re-sorts every axis, toggling pairs whose order changed, then inserts
    // the pending bodies and tests them against every registered body.
    void Update();
    // An endpoint's value changed: the next Update sorts the axes again.
    void MarkMoved() { m_moved = true; }

    // The overlapping pairs, newest first.
    OverlapPairNode* FirstPair() const { return m_pairList; }
    int32_t PairCount() const { return m_pairNodes.UsedCount(); }
    int32_t GetAxisMask() const { return m_axisMask; }
    // The overlap bits of a pair (bit i: overlap on axis i); 0 for two particles.
    uint8_t GetPairBits(const PhysicsBody* a, const PhysicsBody* b) const;
    const OverlapPairNode* GetPairNode(const PhysicsBody* a, const PhysicsBody* b) const;
    // First endpoint of an axis, lowest value first.
    const BroadPhaseEndpoint* FirstEndpoint(int axis) const { return m_axisHead[axis]; }

private:
    // All zero bytes is the empty record, so the tables come zero-filled
    // from the allocator and only the pages of pairs that met are touched.
    struct PairRecord
    {
        int32_t nodeSlot = 0;  // index into the overlap-node pool plus one, 0 for none
        uint8_t bits = 0;

        int32_t Node() const { return nodeSlot - 1; }
        void SetNode(int32_t index) { nodeSlot = index + 1; }
    };
    struct PendingEntry
    {
        PhysicsBody* body;
        PhysicsBody* hint;
    };

    PairRecord* FindPair(const PhysicsBody* a, const PhysicsBody* b) const;
    void Toggle(PhysicsBody* a, PhysicsBody* b, uint8_t axisBit);
    OverlapPairNode* TakePairNode(PhysicsBody* first, PhysicsBody* second);
    void GivePairNode(PairRecord& pair);
    void SortAxis(int axis);
    void InsertEndpoints(PhysicsBody* body, PhysicsBody* hint);
    void InsertSorted(int axis, BroadPhaseEndpoint* e, BroadPhaseEndpoint* start);
    void Unlink(int axis, BroadPhaseEndpoint* e);
    void LinkBefore(int axis, BroadPhaseEndpoint* e, BroadPhaseEndpoint* before);
    void FullTest(PhysicsBody* a, PhysicsBody* b);
    void CompactPending();

    PhysicsWorld* m_world = nullptr;
    PhysicsAllocator* m_allocator = nullptr;
    int32_t m_axisMask = 0;
    bool m_moved = true;          // an endpoint moved since the axes were last sorted
    int32_t m_rigidCount = 0;     // R
    int32_t m_bodyCount = 0;      // n = R + A
    int32_t m_particleCount = 0;  // P

    PairRecord* m_pairs = nullptr;          // n (n - 1) / 2
    PairRecord* m_particlePairs = nullptr;  // n x P
    PendingEntry* m_pending = nullptr;      // n + P
    int32_t m_pendingCount = 0;
    int32_t m_pendingCapacity = 0;

    Pool<BroadPhaseBodyNode> m_bodyNodes;
    BroadPhaseBodyNode* m_bodyList = nullptr;
    Pool<OverlapPairNode> m_pairNodes;
    OverlapPairNode* m_pairList = nullptr;
    Pool<BroadPhaseEndpoint> m_endpoints[3];
    BroadPhaseEndpoint* m_axisHead[3] = {nullptr, nullptr, nullptr};
    BroadPhaseEndpoint* m_axisTail[3] = {nullptr, nullptr, nullptr};
};
