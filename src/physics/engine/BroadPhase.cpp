#include "physics/engine/BroadPhase.h"

#include <algorithm>

#include "physics/engine/PhysicsBody.h"
#include "physics/engine/PhysicsWorld.h"

namespace
{
void ReportToWorld(void* world, const char* message) { static_cast<PhysicsWorld*>(world)->ReportMessage(message); }

bool BothParticles(const PhysicsBody* a, const PhysicsBody* b) { return a->IsParticle() && b->IsParticle(); }
}  // namespace

bool BroadPhase::Init(PhysicsWorld* world, int32_t axisMask)
{
    Release();
    m_world = world;
    m_allocator = world->GetAllocator();
    m_axisMask = axisMask & 7;
    m_moved = true;
    const PhysicsSizeInfo& size = world->GetSizeInfo();
    m_rigidCount = std::max(0, size.rigidBodiesCount);
    m_bodyCount = m_rigidCount + std::max(0, size.animatedBodiesCount);
    m_particleCount = std::max(0, size.rigidParticleCount);
    const size_t n = size_t(m_bodyCount);
    const size_t p = size_t(m_particleCount);

    const size_t pairCount = n > 1 ? n * (n - 1) / 2 : 0;
    m_pairs = static_cast<PairRecord*>(
        m_allocator->AllocateZeroed(sizeof(PairRecord) * std::max<size_t>(pairCount, 1), 0));
    m_particlePairs = static_cast<PairRecord*>(
        m_allocator->AllocateZeroed(sizeof(PairRecord) * std::max<size_t>(n * p, 1), 0));
    m_pendingCapacity = int32_t(n + p);
    m_pending = static_cast<PendingEntry*>(
        m_allocator->Allocate(sizeof(PendingEntry) * std::max<size_t>(n + p, 1), 0));
    if (!m_pairs || !m_particlePairs || !m_pending)
    {
        Release();
        return false;
    }
    m_pendingCount = 0;

    PoolReporter reporter{&ReportToWorld, world};
    if (!m_bodyNodes.Init(m_allocator, int32_t(n + p)) ||
        !m_pairNodes.Init(m_allocator, size.overlapPairsCount, kPairBufferFullMessage, reporter))
    {
        Release();
        return false;
    }
    for (int axis = 0; axis < 3; ++axis)
        if ((m_axisMask & (1 << axis)) && !m_endpoints[axis].Init(m_allocator, int32_t(2 * (n + p))))
        {
            Release();
            return false;
        }
    return true;
}

void BroadPhase::Release()
{
    if (m_allocator)
    {
        if (m_pairs)
            m_allocator->Free(m_pairs);
        if (m_particlePairs)
            m_allocator->Free(m_particlePairs);
        if (m_pending)
            m_allocator->Free(m_pending);
    }
    m_pairs = nullptr;
    m_particlePairs = nullptr;
    m_pending = nullptr;
    m_pendingCount = 0;
    m_pendingCapacity = 0;
    m_bodyNodes.Release();
    m_pairNodes.Release();
    for (int axis = 0; axis < 3; ++axis)
    {
        m_endpoints[axis].Release();
        m_axisHead[axis] = m_axisTail[axis] = nullptr;
    }
    m_bodyList = nullptr;
    m_pairList = nullptr;
}

BroadPhase::PairRecord* BroadPhase::FindPair(const PhysicsBody* a, const PhysicsBody* b) const
{
    int64_t ia = a->index, ib = b->index;
    if (ia > ib)
        std::swap(ia, ib);
    if (ia == ib || ia < 0 || ib >= int64_t(m_bodyCount) + m_particleCount)
        return nullptr;
    if (ib < m_bodyCount)
        return m_pairs ? &m_pairs[ib * (ib - 1) / 2 + ia] : nullptr;
    if (ia < m_bodyCount)
        return m_particlePairs ? &m_particlePairs[ia * m_particleCount + (ib - m_bodyCount)] : nullptr;
    return nullptr;  // two particles never pair
}

uint8_t BroadPhase::GetPairBits(const PhysicsBody* a, const PhysicsBody* b) const
{
    const PairRecord* p = FindPair(a, b);
    return p ? p->bits : 0;
}

const OverlapPairNode* BroadPhase::GetPairNode(const PhysicsBody* a, const PhysicsBody* b) const
{
    const PairRecord* p = FindPair(a, b);
    return p && p->Node() >= 0 ? m_pairNodes.At(p->Node()) : nullptr;
}

OverlapPairNode* BroadPhase::TakePairNode(PhysicsBody* first, PhysicsBody* second)
{
    OverlapPairNode* node = m_pairNodes.Take();  // reports a full buffer itself
    if (!node)
        return nullptr;
    node->bodyA = first;
    node->bodyB = second;
    node->prev = nullptr;
    node->next = m_pairList;
    if (m_pairList)
        m_pairList->prev = node;
    m_pairList = node;
    return node;
}

void BroadPhase::GivePairNode(PairRecord& pair)
{
    OverlapPairNode* node = m_pairNodes.At(pair.Node());
    pair.SetNode(-1);
    if (!node)
        return;
    if (node->prev)
        node->prev->next = node->next;
    else
        m_pairList = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
    m_pairNodes.Give(node);
}

void BroadPhase::Toggle(PhysicsBody* a, PhysicsBody* b, uint8_t axisBit)
{
    if (BothParticles(a, b))
        return;
    PairRecord* pair = FindPair(a, b);
    if (!pair)
        return;
    const uint8_t old = pair->bits;
    pair->bits = uint8_t(old ^ axisBit);
    if (old == m_axisMask)
    {
        if (pair->Node() >= 0)
            GivePairNode(*pair);
    }
    else if (pair->bits == m_axisMask && pair->Node() < 0 &&
             m_world->GetCollisionGroups().Get(a->collisionGroup, b->collisionGroup) != 0)
    {
        if (OverlapPairNode* node = TakePairNode(a, b))
            pair->SetNode(m_pairNodes.IndexOf(node));
    }
}

void BroadPhase::AddBody(PhysicsBody* body, PhysicsBody* hint)
{
    if (!body || body->broadPhaseNode)
        return;
    if (body->broadPhaseState == BROADPHASE_IDLE)
    {
        if (m_pendingCount == m_pendingCapacity)
            CompactPending();
        if (m_pendingCount == m_pendingCapacity)
            return;
        m_pending[m_pendingCount++] = PendingEntry{body, hint};
    }
    BroadPhaseBodyNode* node = m_bodyNodes.Take();
    if (!node)
        return;
    node->body = body;
    node->prev = nullptr;
    node->next = m_bodyList;
    if (m_bodyList)
        m_bodyList->prev = node;
    m_bodyList = node;
    body->broadPhaseNode = node;
    body->broadPhaseState = BROADPHASE_PENDING;
}

void BroadPhase::RemoveBody(PhysicsBody* body)
{
    if (!body || !body->broadPhaseNode)
        return;
    if (body->broadPhaseState == BROADPHASE_PENDING)
        body->broadPhaseState = BROADPHASE_REMOVED_PENDING;
    for (int axis = 0; axis < 3; ++axis)
    {
        BroadPhaseEndpoint* ends[2] = {body->minEndpoint[axis], body->maxEndpoint[axis]};
        for (BroadPhaseEndpoint* e : ends)
            if (e)
            {
                Unlink(axis, e);
                m_endpoints[axis].Give(e);
            }
        body->minEndpoint[axis] = nullptr;
        body->maxEndpoint[axis] = nullptr;
    }
    BroadPhaseBodyNode* node = body->broadPhaseNode;
    if (node->prev)
        node->prev->next = node->next;
    else
        m_bodyList = node->next;
    if (node->next)
        node->next->prev = node->prev;
    m_bodyNodes.Give(node);
    body->broadPhaseNode = nullptr;

    // Every pair of the body goes at once; the records forget their nodes too.
    for (OverlapPairNode* pairNode = m_pairList; pairNode;)
    {
        OverlapPairNode* next = pairNode->next;
        if (pairNode->bodyA == body || pairNode->bodyB == body)
        {
            PairRecord* pair = FindPair(pairNode->bodyA, pairNode->bodyB);
            if (pair && m_pairNodes.At(pair->Node()) == pairNode)
                GivePairNode(*pair);
            else
            {
                PairRecord orphan;
                orphan.SetNode(m_pairNodes.IndexOf(pairNode));
                GivePairNode(orphan);
            }
        }
        pairNode = next;
    }
}

void BroadPhase::Forget(PhysicsBody* body)
{
    for (int32_t i = 0; i < m_pendingCount; ++i)
    {
        if (m_pending[i].body == body)
            m_pending[i].body = nullptr;
        if (m_pending[i].hint == body)
            m_pending[i].hint = nullptr;
    }
}

void BroadPhase::CompactPending()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_pendingCount; ++i)
        if (m_pending[i].body)
            m_pending[kept++] = m_pending[i];
    m_pendingCount = kept;
}

void BroadPhase::Unlink(int axis, BroadPhaseEndpoint* e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        m_axisHead[axis] = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        m_axisTail[axis] = e->prev;
    e->next = e->prev = nullptr;
}

// Links e before `before`, or at the end when before is null.
void BroadPhase::LinkBefore(int axis, BroadPhaseEndpoint* e, BroadPhaseEndpoint* before)
{
    e->next = before;
    e->prev = before ? before->prev : m_axisTail[axis];
    if (e->prev)
        e->prev->next = e;
    else
        m_axisHead[axis] = e;
    if (before)
        before->prev = e;
    else
        m_axisTail[axis] = e;
}

void BroadPhase::SortAxis(int axis)
{
    const uint8_t bit = uint8_t(1 << axis);
    for (BroadPhaseEndpoint* e = m_axisHead[axis] ? m_axisHead[axis]->next : nullptr; e;)
    {
        BroadPhaseEndpoint* const next = e->next;
        BroadPhaseEndpoint* pos = e->prev;
        // Strictly out of order only: equal values keep their places.
        while (pos && pos->value > e->value)
        {
            if (e->kind == ENDPOINT_MAX && pos->body == e->body)
                break;  // a maximum never passes its own minimum
            if (pos->kind != e->kind && pos->body != e->body)
                Toggle(e->body, pos->body, bit);
            pos = pos->prev;
        }
        if (pos != e->prev)
        {
            Unlink(axis, e);
            LinkBefore(axis, e, pos ? pos->next : m_axisHead[axis]);
        }
        e = next;
    }
}

// Places e among sorted endpoints so that the order agrees with the strict
// overlap test: a minimum goes after every value <= its own, a maximum
// before every value >= its own (but after its own minimum).
void BroadPhase::InsertSorted(int axis, BroadPhaseEndpoint* e, BroadPhaseEndpoint* start)
{
    const float v = e->value;
    auto goesAfter = [&](const BroadPhaseEndpoint* x) {
        if (e->kind == ENDPOINT_MAX && x->body == e->body)
            return true;
        return e->kind == ENDPOINT_MIN ? x->value <= v : x->value < v;
    };
    BroadPhaseEndpoint* cur = start ? start : m_axisHead[axis];
    if (!cur)
    {
        LinkBefore(axis, e, nullptr);
        return;
    }
    if (goesAfter(cur))
    {
        while (cur->next && goesAfter(cur->next))
            cur = cur->next;
        LinkBefore(axis, e, cur->next);
        return;
    }
    while (cur->prev && !goesAfter(cur->prev))
        cur = cur->prev;
    LinkBefore(axis, e, cur);
}

void BroadPhase::InsertEndpoints(PhysicsBody* body, PhysicsBody* hint)
{
    body->UpdateWorldBounds();
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(m_axisMask & (1 << axis)))
        {
            body->minEndpoint[axis] = body->maxEndpoint[axis] = nullptr;
            continue;
        }
        BroadPhaseEndpoint* lo = m_endpoints[axis].Take();
        BroadPhaseEndpoint* hi = m_endpoints[axis].Take();
        if (!lo || !hi)
        {
            if (lo)
                m_endpoints[axis].Give(lo);
            if (hi)
                m_endpoints[axis].Give(hi);
            continue;
        }
        lo->kind = ENDPOINT_MIN;
        lo->value = body->worldMin[axis];
        lo->body = body;
        hi->kind = ENDPOINT_MAX;
        hi->value = body->worldMax[axis];
        hi->body = body;
        BroadPhaseEndpoint* start = hint && hint != body ? hint->minEndpoint[axis] : nullptr;
        InsertSorted(axis, lo, start);
        InsertSorted(axis, hi, lo);
        body->minEndpoint[axis] = lo;
        body->maxEndpoint[axis] = hi;
    }
}

void BroadPhase::FullTest(PhysicsBody* a, PhysicsBody* b)
{
    PairRecord* pair = FindPair(a, b);
    if (!pair)
        return;
    uint8_t bits = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const BroadPhaseEndpoint* aMin = a->minEndpoint[axis];
        const BroadPhaseEndpoint* bMin = b->minEndpoint[axis];
        if (!aMin || !bMin)
            continue;
        if (aMin->value < b->maxEndpoint[axis]->value && a->maxEndpoint[axis]->value > bMin->value)
            bits |= uint8_t(1 << axis);
    }
    pair->bits = bits;
    if (pair->Node() >= 0)
        GivePairNode(*pair);
    if (bits != m_axisMask)
        return;
    // Rigid bodies first, then particles, then animated bodies.
    const bool bFirst = !a->IsRigid() || (a->IsParticle() && b->IsRigid() && !b->IsParticle());
    if (OverlapPairNode* node = bFirst ? TakePairNode(b, a) : TakePairNode(a, b))
        pair->SetNode(m_pairNodes.IndexOf(node));
}

void BroadPhase::Update()
{
    // Sorted lists whose values did not change are sorted still.
    if (m_moved)
        for (int axis = 0; axis < 3; ++axis)
            if (m_axisMask & (1 << axis))
                SortAxis(axis);
    m_moved = false;

    int firstAxis = 0;
    while (firstAxis < 3 && !(m_axisMask & (1 << firstAxis)))
        ++firstAxis;

    for (int32_t i = 0; i < m_pendingCount; ++i)
    {
        PhysicsBody* body = m_pending[i].body;
        if (!body || !m_world->IsLiveBody(body))
            continue;
        if (body->broadPhaseState == BROADPHASE_REMOVED_PENDING)
        {
            // Removed before it was inserted; a later AddBody must queue it again.
            body->broadPhaseState = BROADPHASE_IDLE;
            continue;
        }
        if (body->broadPhaseState != BROADPHASE_PENDING || !body->broadPhaseNode)
            continue;
        body->broadPhaseState = BROADPHASE_IDLE;
        InsertEndpoints(body, m_pending[i].hint);
        if (firstAxis == 3)
            continue;
        for (BroadPhaseBodyNode* node = m_bodyList; node; node = node->next)
        {
            PhysicsBody* other = node->body;
            if (other == body || !other->minEndpoint[firstAxis] || BothParticles(body, other))
                continue;
            FullTest(body, other);
        }
    }
    m_pendingCount = 0;
}
