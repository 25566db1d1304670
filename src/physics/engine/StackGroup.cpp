#include "physics/engine/StackGroup.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "physics/engine/AnimatedBody.h"
#include "physics/engine/ContactJoint.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Rest.h"
#include "physics/engine/RowSolver.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/Solver.h"

using namespace shapemath;

static_assert(sizeof(StackNode) <= sizeof(BodyStackRecord) && alignof(StackNode) <= alignof(BodyStackRecord),
              "stack nodes live in the per-body record pool");
static_assert(sizeof(StackGroup) <= sizeof(GroupRecord) && alignof(StackGroup) <= alignof(GroupRecord),
              "stack groups live in the group record pool");

namespace
{
// A support whose point moved this far across the normal is gone (squared).
constexpr float kRowDriftLimit = 0.025f;
constexpr float kRefreshDriftLimit = 0.001f;
constexpr float kSeparationLimit = 0.01f;
// A new contact this close to a slot's point replaces it (squared).
constexpr float kSameSlotDistance = 0.0025f;
// A support whose normal leans more than 60 degrees from straight up (its
// part against gravity below this) does not hold the body up: a box beside
// another, a car against a wall.
constexpr float kUprightSupport = 0.5f;

SolverStages* StagesOf(const PhysicsBody& body) { return body.world ? GetSolverStages(*body.world) : nullptr; }

bool OnGround(const StackNode* node) { return node && node->group && node->group->groundMarker; }

// Without gravity every support counts as upright.
bool Upright(const PhysicsWorld& world, const VECTOR3& worldNormal)
{
    const VECTOR3& down = world.GetGravityDirection();
    return LengthSq(down) == 0.0f || -Dot(worldNormal, down) >= kUprightSupport;
}

// The slot a new support contact takes (see AddSupportSlot), or -1; same:
// it is the slot of the same point.
int ChooseSupportSlot(const RigidBody& body, const StackInfo& info, const SupportContact& contact, bool& same)
{
    same = false;
    int shallowest = -1, close = -1, lastFree = -1;
    for (int i = 0; i < kSupportSlotCount; ++i)
    {
        const SupportSlot& slot = info.slots[i];
        if (slot.IsActive())
        {
            if (shallowest < 0 || slot.depth < info.slots[shallowest].depth)
                shallowest = i;
            if (LengthSq(slot.ownLocal - contact.ownLocal) < kSameSlotDistance)
            {
                close = i;
                break;
            }
        }
        else
            lastFree = i;
    }
    if (close < 0 && lastFree >= 0)
        return lastFree;
    const PhysicsWorld& world = *body.world;
    const bool upright = Upright(world, DirToWorld(BodyFrame(world, contact.supporting), contact.localNormal));
    if (close >= 0)
    {
        same = upright || !Upright(world, info.slots[close].worldNormal);
        return same ? close : -1;
    }
    // All three are taken: a contact that holds the body up takes the place
    // of one that does not, else of the shallowest; a sideways one takes
    // only the place of another sideways one. Were a box's neighbour to take
    // a support under it, it would tip on what is left, and the whole row of
    // boxes side by side would rock for a second before it came to rest.
    int shallowestSideways = -1;
    for (int i = 0; i < kSupportSlotCount; ++i)
        if (!Upright(world, info.slots[i].worldNormal) &&
            (shallowestSideways < 0 || info.slots[i].depth < info.slots[shallowestSideways].depth))
            shallowestSideways = i;
    if (upright)
        return shallowestSideways >= 0 ? shallowestSideways : shallowest;
    return shallowestSideways;
}

StackNode* TakeNode(PhysicsWorld& world, RigidBody& body)
{
    BodyStackRecord* record = world.BodyRecordsA().Take();
    if (!record)
    {
        if (world.GetErrorLevel() > 0)
            world.ReportMessage(kStackingBufferFullMessage);
        return nullptr;
    }
    StackNode* node = new (record) StackNode();
    node->body = &body;
    node->inUse = 1;
    body.stackNode = node;
    return node;
}

void GiveNode(PhysicsWorld& world, StackNode* node)
{
    if (node->group)
        node->group->Remove(node);
    node->inUse = 0;
    if (node->body && node->body->stackNode == node)
        node->body->stackNode = nullptr;
    node->body = nullptr;
    world.BodyRecordsA().Give(reinterpret_cast<BodyStackRecord*>(node));
}

// Every active slot of the body rests on something that is not a rigid
// body (the static triangles or an animated body), and it has one.
bool RestsOnGroundOnly(const RigidBody& body)
{
    return AllActiveSlots(body, [](const SupportSlot& slot) { return slot.supporting && !slot.supporting->AsRigid(); });
}

void MakeRow(RigidBody& body, SupportSlot& slot, float separation, float shift, bool forced)
{
    ContactRow row;
    row.supportSlot = &slot;
    row.kind = RestingContact;
    row.bodyA = &body;
    row.bodyB = slot.supporting;
    // In a stack's solve a supporter that stays frozen this step holds like
    // the ground: its rows are not solved, and nothing pushes it.
    if (forced)
        if (const RigidBody* below = slot.supporting ? slot.supporting->AsRigid() : nullptr; below && below->IsFrozen())
            row.bodyB = nullptr;
    row.worldPointA = slot.ownWorld;
    row.worldPointB = slot.otherWorld;
    row.pointA = slot.ownWorld - body.state.position;
    row.pointB = slot.otherWorld - Origin(BodyFrame(*body.world, slot.supporting));
    row.normal = slot.worldNormal;
    row.materialA = slot.ownMaterial;
    row.materialB = slot.otherMaterial;
    row.depth = -separation;
    row.levelShift = separation < 0.0f ? shift : 0.0f;
    row.contact = 1;
    row.Setup(false, false);
    // A stack's row starts from what its support carried last time.
    if (forced)
        row.accumulated =
            VECTOR3(Dot(slot.impulse, row.tangent1), Dot(slot.impulse, row.tangent2), Dot(slot.impulse, row.normal));
    if (forced)
    {
        AppendContactRow(*body.world, row);
        return;
    }
    // The rest-skip test reads the speed at the contact: measure it now.
    row.MeasureContactVelocity();
    if (!row.IsRestingPair())
        AppendContactRow(*body.world, row);
}
}  // namespace

// --- slots ------------------------------------------------------------------

void SupportSlot::Init(RigidBody& owner, const SupportContact& contact)
{
    ownLocal = contact.ownLocal;
    otherLocal = contact.otherLocal;
    localNormal = contact.localNormal;
    depth = contact.depth;
    ownMaterial = contact.ownMaterial;
    otherMaterial = contact.otherMaterial;
    impulse = contact.impulse;
    supporting = contact.supporting;
    own = &owner;
    creationStep = owner.world ? owner.world->GetSubStepCounter() : 0;
    state = supporting && supporting->AsRigid() ? SUPPORT_ON_RIGID : SUPPORT_ON_STATIC;
    prev = next = nullptr;
    linked = 0;
    onAnimated = supporting && owner.world && IsAnimatedRecord(*owner.world, supporting) ? 1 : 0;
    // Only bodies of the world's pools can go away; the static triangles' body stays.
    if (supporting && owner.world && owner.world->IsLiveBody(supporting))
    {
        prev = supporting->supportedLast;
        if (prev)
            prev->next = this;
        else
            supporting->supportedFirst = this;
        supporting->supportedLast = this;
        ++supporting->supportedCount;
        linked = 1;
    }
    Refresh();
}

void SupportSlot::Release()
{
    if (linked && supporting)
    {
        if (prev)
            prev->next = next;
        else
            supporting->supportedFirst = next;
        if (next)
            next->prev = prev;
        else
            supporting->supportedLast = prev;
        --supporting->supportedCount;
    }
    prev = next = nullptr;
    linked = 0;
    supporting = nullptr;
    state = SUPPORT_FREE;
}

VECTOR3 SupportSlot::OtherWorldPoint()
{
    const MATRIX frame = own && own->world ? BodyFrame(*own->world, supporting) : IdentityMatrix();
    worldNormal = DirToWorld(frame, localNormal);
    otherWorld = ToWorld(frame, otherLocal);
    return otherWorld;
}

void SupportSlot::Refresh()
{
    if (!own)
        return;
    ownWorld = ToWorld(own->GetWorldMatrix(), ownLocal);
    OtherWorldPoint();
    separationVector = ownWorld - otherWorld;
    separation = Dot(separationVector, worldNormal);
    drift = LengthSq(separationVector - worldNormal * separation);
}

bool SupportSlot::IsValid() const
{
    if (state == SUPPORT_FREE || !supporting)
        return false;
    if (const RigidBody* r = supporting->AsRigid())
        return r->IsResting();
    if (onAnimated)
        return !static_cast<const AnimatedBody*>(supporting)->HasMoved();
    return true;
}

bool SupportSlot::OtherAlive(const PhysicsWorld& world) const
{
    if (!supporting)
        return false;
    const bool poolRecord = world.RigidPool().Owns(supporting) || world.ParticlePool().Owns(supporting) ||
                            world.AnimatedPool().Owns(supporting);
    if (!poolRecord)
        return true;  // the static triangles' body
    return world.IsLiveBody(supporting) && supporting->IsEnabled();
}

// --- groups -----------------------------------------------------------------

void StackGroup::Append(StackNode* node)
{
    node->group = this;
    node->next = nullptr;
    node->prev = last;
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
    ++count;
}

void StackGroup::Remove(StackNode* node)
{
    if (node->group != this)
        return;
    if (node->prev)
        node->prev->next = node->next;
    else
        first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        last = node->prev;
    node->prev = node->next = nullptr;
    node->group = nullptr;
    --count;
}

void StackGroup::MergeInto(StackGroup& target)
{
    if (&target == this || !first)
        return;
    for (StackNode* n = first; n; n = n->next)
        n->group = &target;
    first->prev = target.last;
    if (target.last)
        target.last->next = first;
    else
        target.first = first;
    target.last = last;
    target.count += count;
    first = last = nullptr;
    count = 0;
}

void StackGroup::Split()
{
    if (!world)
        return;
    PhysicsWorld& w = *world;
    SolverStages* stages = GetSolverStages(w);
    if (!stages)
        return;
    StackGroup& ground = stages->ground;
    WorkList<void*>& scratch = w.LinkedStackArray();
    scratch.Clear();
    for (StackNode* n = first; n;)
    {
        StackNode* next = n->next;
        n->group = nullptr;
        n->prev = n->next = nullptr;
        if (!scratch.Push(n))
        {
            // No room to regroup it: it leaves stacking and starts over.
            RigidBody& body = *n->body;
            ReleaseSupportSlots(body);
            GiveNode(w, n);
            WakeOutsideIsland(body);
        }
        n = next;
    }
    first = last = nullptr;
    count = 0;

    for (int32_t i = 0; i < scratch.Size(); ++i)
    {
        StackNode* node = static_cast<StackNode*>(scratch[i]);
        if (node->noSupport)
            continue;
        StackInfo* info = GetStackInfo(*node->body);
        if (!info)
            continue;
        for (SupportSlot& slot : info->slots)
        {
            if (!slot.IsActive() || !slot.supporting)
                continue;
            RigidBody* below = slot.supporting->AsRigid();
            StackNode* d = below ? below->stackNode : nullptr;
            if (!d)
                continue;
            StackGroup* e = d->group;
            if (e == &ground)
            {
                ground.Remove(d);
                e = nullptr;
            }
            if (e && !node->group)
                e->Append(node);
            else if (e && node->group && e != node->group)
            {
                e->MergeInto(*node->group);
                FreeStackGroup(w, e);
            }
            else if (!e && node->group)
                node->group->Append(d);
            else if (!e && !node->group)
            {
                if (StackGroup* g = NewStackGroup(w, node))
                {
                    g->Append(d);
                    g->handled = handled;
                }
            }
        }
    }

    for (int32_t i = 0; i < scratch.Size(); ++i)
    {
        StackNode* node = static_cast<StackNode*>(scratch[i]);
        if (node->group || !node->inUse)
            continue;
        RigidBody& body = *node->body;
        // Alone now. On supports that are all ground it is a body on the
        // ground: it keeps them, and its rest. Starting over would drop it
        // onto the road for a step and set it spinning.
        if (!node->noSupport && RestsOnGroundOnly(body))
        {
            ground.Append(node);
            continue;
        }
        // Otherwise it starts over, awake, so it finds its supports again.
        GiveNode(w, node);
        ReleaseSupportSlots(body);
        WakeOutsideIsland(body);
    }
    scratch.Clear();
}

int32_t StackGroup::BuildRows()
{
    if (!world)
        return 0;
    SolverStages* stages = GetSolverStages(*world);
    if (!stages)
        return 0;
    for (StackNode* n = first; n; n = n->next)
        n->visit = n->level = 0;
    int32_t height = 0;
    for (StackNode* n = first; n; n = n->next)
    {
        if (!n->visit)
        {
            if (!n->body->island)
                stages->root.Add(*n->body);
            if (!n->noSupport)
                n->Visit(true);
        }
        height = std::max(height, n->level);
    }
    return height;
}

void StackNode::Visit(bool forced)
{
    visit = 1;
    level = 1;
    SolverStages* stages = StagesOf(*body);
    StackInfo* info = GetStackInfo(*body);
    if (!stages || !info)
        return;
    for (SupportSlot& slot : info->slots)
    {
        if (!slot.IsActive() || !slot.supporting)
            continue;
        RigidBody* below = slot.supporting->AsRigid();
        StackNode* d = below ? below->stackNode : nullptr;
        if (!d)
            continue;
        if (!d->visit)
        {
            if (forced && !below->island)
                stages->root.Add(*below);
            if (!d->noSupport)
                d->Visit(forced);
        }
        // A supporter held still this step counts as ground.
        if (!below->IsFrozen())
            level = std::max(level, d->level + 1);
    }
    // A frozen body stays where it is this step, whatever its rows would say.
    if (!(forced && body->IsFrozen()))
        BuildSupportRows(*body, forced);
}

// --- islands ----------------------------------------------------------------

void Island::Add(RigidBody& body)
{
    StackInfo* info = GetStackInfo(body);
    if (!info || body.island)
        return;
    info->islandPrev = last;
    info->islandNext = nullptr;
    if (last)
        GetStackInfo(*last)->islandNext = &body;
    else
        first = &body;
    last = &body;
    body.island = this;
    ++count;
}

void Island::Remove(RigidBody& body)
{
    StackInfo* info = GetStackInfo(body);
    if (!info || body.island != this)
        return;
    if (info->islandPrev)
        GetStackInfo(*info->islandPrev)->islandNext = info->islandNext;
    else
        first = info->islandNext;
    if (info->islandNext)
        GetStackInfo(*info->islandNext)->islandPrev = info->islandPrev;
    else
        last = info->islandPrev;
    info->islandPrev = info->islandNext = nullptr;
    body.island = nullptr;
    --count;
}

bool Island::AllSettled() const
{
    for (RigidBody* b = first; b; b = GetStackInfo(*b)->islandNext)
        if (!WindowCheck(*b))
            return false;
    return true;
}

bool Island::AllStill()
{
    bool all = true;
    for (RigidBody* b = first; b; b = GetStackInfo(*b)->islandNext)
    {
        CountStill(*b);
        all = all && StoodStill(*b) && (b->IsResting() || SupportsStable(*b));
    }
    return all;
}

void Island::PutToRest(bool check)
{
    for (RigidBody* b = first; b; b = GetStackInfo(*b)->islandNext)
        if (!check || SupportsStable(*b))
        {
            b->PutToRest();
            // A stack puts its members to rest once they have stood still or
            // stayed calm through their windows: each is held where it lies,
            // on its supports, even where its centre is off them (a box
            // leaning on another). Else such a member would take up the
            // whole stack's solve every step, only to be put to rest again.
            b->heldStill = StoodStill(*b) || check ? 1 : b->heldStill;
        }
}

void Island::SettleUnfrozen()
{
    for (RigidBody* b = first; b; b = GetStackInfo(*b)->islandNext)
        if (b->IsResting() && !b->IsFrozen())
        {
            if (IsMoving(*b))
                b->Wake();
            else if (SupportsStillHold(*b))
            {
                // All it rests on rests: it stays, held where it is.
                b->PutToRest();
                b->heldStill = 1;
            }
            // Otherwise something under it moves: it keeps the speed the
            // solve left it, and wakes once that is a speed.
        }
}

void Island::ClearRest()
{
    for (RigidBody* b = first; b; b = GetStackInfo(*b)->islandNext)
        b->restState = kRestAwake;
}

void Island::Clear()
{
    for (RigidBody* b = first; b;)
    {
        StackInfo* info = GetStackInfo(*b);
        RigidBody* next = info->islandNext;
        info->islandPrev = info->islandNext = nullptr;
        b->island = nullptr;
        b = next;
    }
    first = last = nullptr;
    count = 0;
}

// --- per body ---------------------------------------------------------------

StackInfo* GetStackInfo(const RigidBody& body)
{
    SolverStages* s = StagesOf(body);
    if (!s || !s->info)
        return nullptr;
    // A pool record keeps its place, so its record is found once per solver.
    if (body.stackInfoOwner == s)
        return body.stackInfo;
    const PhysicsWorld& w = *body.world;
    StackInfo* info = nullptr;
    int32_t i = w.RigidPool().IndexOf(&body);
    if (i >= 0 && i < s->rigidCount)
        info = &s->info[i];
    else if ((i = w.ParticlePool().IndexOf(&body)) >= 0 && i < s->particleCount)
        info = &s->info[s->rigidCount + i];
    body.stackInfo = info;
    body.stackInfoOwner = s;
    return info;
}

void WakeOutsideIsland(RigidBody& body)
{
    if (!body.island)
        body.Wake();
}

bool JoinGroup(RigidBody& body, StackGroup& group)
{
    if (body.stackNode)
        return true;
    if (!body.world)
        return false;
    StackNode* node = TakeNode(*body.world, body);
    if (!node)
        return false;
    node->noSupport = 1;
    group.Append(node);
    return true;
}

bool JoinGround(RigidBody& body, const SupportContact& contact)
{
    SolverStages* s = StagesOf(body);
    if (!s)
        return false;
    PhysicsWorld& w = *body.world;
    StackNode* node = TakeNode(w, body);
    if (!node)
        return false;
    if (!AddSupportSlot(body, contact))
    {
        // A contact that finds no slot changes nothing.
        GiveNode(w, node);
        return true;
    }
    RigidBody* below = contact.supporting ? contact.supporting->AsRigid() : nullptr;
    if (!below)
    {
        s->ground.Append(node);
        return true;
    }
    StackNode* d = below->stackNode;
    if (!d)
    {
        StackGroup* g = NewStackGroup(w, node);
        if (!g)
        {
            s->ground.Append(node);
            return false;
        }
        return JoinGroup(*below, *g);
    }
    if (OnGround(d) || !d->group)
    {
        StackGroup* g = NewStackGroup(w, node);
        if (!g)
        {
            s->ground.Append(node);
            return false;
        }
        if (d->group)
            d->group->Remove(d);
        g->Append(d);
    }
    else
        d->group->Append(node);
    WakeOutsideIsland(*below);
    return true;
}

bool RegisterSupport(RigidBody& body, const SupportContact& contact)
{
    StackNode* node = body.stackNode;
    if (!node)
        return JoinGround(body, contact);
    SolverStages* s = StagesOf(body);
    if (!s)
        return false;
    PhysicsWorld& w = *body.world;
    // A contact that finds no slot joins nothing either.
    if (!AddSupportSlot(body, contact))
        return true;
    node->noSupport = 0;
    RigidBody* below = contact.supporting ? contact.supporting->AsRigid() : nullptr;
    if (!below)
        return true;
    StackNode* d = below->stackNode;
    StackGroup* g = node->group;
    const bool groundOrNone = !g || g->groundMarker;
    if (!d)
    {
        if (groundOrNone)
        {
            StackGroup* made = NewStackGroup(w, nullptr);
            if (!made)
                return false;  // the body stays where it was
            if (g)
                g->Remove(node);
            made->Append(node);
            g = made;
        }
        return JoinGroup(*below, *g);
    }
    if (!d->group || d->group->groundMarker)
    {
        if (groundOrNone)
        {
            StackGroup* made = NewStackGroup(w, nullptr);
            if (!made)
                return false;
            if (g)
                g->Remove(node);
            if (d->group)
                d->group->Remove(d);
            made->Append(node);
            made->Append(d);
        }
        else
        {
            if (d->group)
                d->group->Remove(d);
            g->Append(d);
        }
        return true;
    }
    StackGroup* h = d->group;
    if (groundOrNone)
    {
        if (g)
            g->Remove(node);
        h->Append(node);
    }
    else if (g != h)
    {
        h->MergeInto(*g);
        FreeStackGroup(w, h);
    }
    return true;
}

void FreeStackNode(RigidBody& body)
{
    if (body.stackNode && body.world)
        GiveNode(*body.world, body.stackNode);
}

bool AddSupportSlot(RigidBody& body, const SupportContact& contact)
{
    StackInfo* info = GetStackInfo(body);
    if (!info || !body.world)
        return false;
    bool same = false;
    const int use = ChooseSupportSlot(body, *info, contact, same);
    if (use < 0)
        return false;
    // The same point found again carries on with what it carried.
    SupportContact taken = contact;
    if (same && AllBelow(taken.impulse, 1e-12f))
        taken.impulse = info->slots[use].impulse;
    info->slots[use].Release();
    info->slots[use].Init(body, taken);
    return true;
}

void ReleaseSupportSlots(RigidBody& body)
{
    StackInfo* info = GetStackInfo(body);
    if (!info)
        return;
    for (SupportSlot& slot : info->slots)
        slot.Release();
    info->supportMode = 0;
}

VECTOR3 ReleaseSupportsOn(RigidBody& body, const PhysicsBody& supporting)
{
    VECTOR3 carried;
    StackInfo* info = GetStackInfo(body);
    if (!info)
        return carried;
    for (SupportSlot& slot : info->slots)
        if (slot.IsActive() && slot.supporting == &supporting)
        {
            carried += slot.impulse;
            slot.Release();
            info->supportMode = 0;
        }
    return carried;
}

int32_t RefreshSupports(RigidBody& body)
{
    StackNode* node = body.stackNode;
    StackInfo* info = GetStackInfo(body);
    if (!node || !info || !body.world)
        return 0;
    if (body.IsResting() && !body.pushed)
    {
        int32_t active = 0;
        bool valid = true;
        for (const SupportSlot& slot : info->slots)
            if (slot.IsActive())
            {
                ++active;
                valid = valid && slot.IsValid();
            }
        if (valid)
            return active;
    }
    const VECTOR3& down = body.world->GetGravityDirection();
    int32_t kept = 0;
    for (SupportSlot& slot : info->slots)
    {
        if (!slot.IsActive())
            continue;
        slot.Refresh();
        if (Dot(slot.worldNormal, down) > 0.0f || slot.separation > kSeparationLimit ||
            slot.drift > kRefreshDriftLimit)
        {
            slot.Release();
            info->supportMode = 0;
        }
        else
            ++kept;
    }
    node->noSupport = kept > 0 ? 0 : 1;
    return kept;
}

int32_t BuildSupportRows(RigidBody& body, bool forced)
{
    StackInfo* info = GetStackInfo(body);
    if (!info || !body.world)
        return 0;
    int kept[kSupportSlotCount];
    float gap[kSupportSlotCount];
    int keptCount = 0;
    for (int i = 0; i < kSupportSlotCount; ++i)
    {
        SupportSlot& slot = info->slots[i];
        if (!slot.IsActive())
            continue;
        if (!slot.OtherAlive(*body.world))
        {
            slot.Release();
            continue;
        }
        slot.Refresh();
        const VECTOR3 d = slot.ownWorld - slot.otherWorld;
        const float s = Dot(d, slot.worldNormal);
        if (LengthSq(d - slot.worldNormal * s) > kRowDriftLimit)
        {
            slot.Release();
            info->supportMode = 0;
            continue;
        }
        kept[keptCount] = i;
        gap[keptCount] = s;
        ++keptCount;
    }
    if (keptCount == 0)
    {
        info->supportMode = 0;
        return 0;
    }
    // In a stack's solve the points that press count as deep as the allowed
    // slop at least on average: the rows then even out how deep each point
    // lies (a leaning body turns level) while the body as a whole sinks no
    // further than before.
    float pressing = 0.0f;
    int pressingCount = 0;
    for (int k = 0; k < keptCount; ++k)
        if (gap[k] < 0.0f)
        {
            pressing -= gap[k];
            ++pressingCount;
        }
    float shift = 0.0f;
    if (pressingCount > 0)
        shift = std::fmax(0.0f, kRestingSlopPerGravity * body.world->GetGravityMagnitude() -
                                    pressing / float(pressingCount));
    if (keptCount == 1 && gap[0] < 0.0f)
    {
        // One point of contact cannot hold a body still.
        MakeRow(body, info->slots[kept[0]], gap[0], shift, forced);
        info->supportMode = 0;
        return 1;
    }
    int32_t rows = 0;
    for (int k = 0; k < keptCount; ++k)
        if (gap[k] <= kSeparationLimit)
        {
            MakeRow(body, info->slots[kept[k]], gap[k], shift, forced);
            info->usedSlots[rows++] = kept[k];
        }
        else
            info->slots[kept[k]].impulse = VECTOR3();  // apart: it carries nothing
    info->supportMode = rows;
    return rows;
}

// --- per world --------------------------------------------------------------

StackGroup* NewStackGroup(PhysicsWorld& world, StackNode* first)
{
    SolverStages* s = GetSolverStages(world);
    if (!s)
        return nullptr;
    GroupRecord* record = world.GroupPool().Take();
    if (!record)
    {
        world.ReportMessage(kNoStackGroupsMessage);
        return nullptr;
    }
    StackGroup* g = new (record) StackGroup();
    g->world = &world;
    g->inUse = 1;
    g->prev = s->groupsLast;
    if (s->groupsLast)
        s->groupsLast->next = g;
    else
        s->groupsFirst = g;
    s->groupsLast = g;
    ++s->groupCount;
    if (first)
        g->Append(first);
    return g;
}

void FreeStackGroup(PhysicsWorld& world, StackGroup* g)
{
    SolverStages* s = GetSolverStages(world);
    if (!s || !g || !g->inUse || g->groundMarker)
        return;
    for (StackNode* n = g->first; n;)
    {
        StackNode* next = n->next;
        n->group = nullptr;
        n->prev = n->next = nullptr;
        n = next;
    }
    g->first = g->last = nullptr;
    g->count = 0;
    if (g->prev)
        g->prev->next = g->next;
    else
        s->groupsFirst = g->next;
    if (g->next)
        g->next->prev = g->prev;
    else
        s->groupsLast = g->prev;
    g->prev = g->next = nullptr;
    g->inUse = 0;
    --s->groupCount;
    world.GroupPool().Give(reinterpret_cast<GroupRecord*>(g));
}

void ResetStackGroupMarks(PhysicsWorld& world)
{
    if (SolverStages* s = GetSolverStages(world))
        for (StackGroup* g = s->groupsFirst; g; g = g->next)
            g->handled = 0;
}

void ReleaseBodyStacking(PhysicsBody& body)
{
    SolverStages* s = StagesOf(body);
    if (!s)
        return;
    if (RigidBody* r = body.AsRigid())
    {
        ReleaseSupportSlots(*r);
        FreeStackNode(*r);
        if (r->island == &s->root)
            s->root.Remove(*r);
    }
    // Whatever rested on it has lost that support and must not float asleep.
    while (SupportSlot* slot = body.supportedFirst)
    {
        RigidBody* owner = slot->own;
        slot->Release();
        if (owner)
            owner->WakeGroup();
    }
}
