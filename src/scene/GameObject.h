#pragma once
// The scene node of the whole game: every loaded model, level object, race
// participant, shot, road spline and screen interface is a CPGameObject or
// derives from it. A node has a local transform (position and orientation),
// a world matrix derived from its parent's, a tree of named children,
// bounding volumes for culling and picking, one drawable, optional physics
// data, an optional script and an XML description. Render blocks read it
// through IPRenderTreeNode.
//
// Ownership (trees are released whole):
// - A parent owns its children and deletes them when it is destroyed; a
//   child that is destroyed first leaves its parent's children and name map.
// - An object owns its drawable (render node, light or particle system), its
//   physics data, its part animations, its enemy controller and the linked
//   objects after the first entry (its levels of detail).
// - A copy made by CopyFrom belongs to whoever made the copy object; the
//   children, drawables and physics data it builds belong to the copy.
// - The parent link, the script, the materials and the extension reference
//   are not owned. The script is held by its serial, so a script that is
//   gone reads as none.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "core/MMObject.h"
#include "core/MemoryAccount.h"
#include "core/SmartPtr.h"
#include "platform/gfx/math/Math3D.h"
#include "render/Material.h"
#include "render/RenderTreeNode.h"
#include "scene/AnimationRequest.h"
#include "scene/BoundingVolumes.h"
#include "scene/PartAnimation.h"

class CPGameObject;
class CPLight;
class CPLuaScript;
class CPMaterial;
class CPParticleSystem;
class CPRenderObject;
class IPEnemyController;
class IPPartAnimation;
class IPPhysicsData;
class IPRenderNode;
class IPTask;

// A segment query against a tree of objects (the level's ray functions).
struct RayQuery {
    // Skipped together with its subtree (the shooter); not owned.
    CPGameObject* excluded = nullptr;
    // The nearest object hit and its nearest ancestor with a script.
    CPGameObject* hitObject = nullptr;
    CPGameObject* hitOwner = nullptr;
    // Origin + direction * the length at the start; the level writes it.
    VECTOR3 endPoint;
    // The segment length in, the distance of the nearest hit out.
    float distance = 0.0f;
    // The plane of the face crossed by the nearest hit (normal not
    // normalised); untouched when the segment starts inside a part box.
    PLANE hitPlane;
    VECTOR3 origin;
    // Unit length.
    VECTOR3 direction;
};

class CPGameObject : public IPMMObject, public IPRenderTreeNode
{
public:
    // Sizes of the fixed text records names are kept within.
    static constexpr size_t kMaxNameLength = 259;
    // A flame child's emitter runs at this priority.
    static constexpr int32_t kFlamePriority = 200;

    explicit CPGameObject(const std::string& name);
    ~CPGameObject() override;
    CPGameObject(const CPGameObject&) = delete;
    CPGameObject& operator=(const CPGameObject&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    // "CPGameObject - " and the name.
    std::string GetClassName() const override;

    // --- the virtual operations subclasses override ---
    // Appends this object, then its descendants in pre-order (not the
    // linked objects).
    virtual void Collect(std::vector<CPSmartPtr<CPGameObject>>& out);
    // Once: starts the own task, a visible particle system, the children
    // and the script, and posts "add_object" to the script.
    virtual void Activate(int32_t priority);
    // Once after an Activate: stops the particle system and the own task,
    // deactivates the children and posts "delete_object" to the script.
    virtual void Deactivate();
    // Makes this object a deep copy of the prototype (see the source for
    // what is and is not copied). A null prototype changes nothing.
    virtual void CopyFrom(CPGameObject* prototype);
    // A part animation reached its last key: posts "animation_end".
    virtual void OnAnimationEnd();

    // --- access ---
    const std::string& GetName() const { return m_name; }
    VECTOR3& GetPosition() { return m_position; }
    const VECTOR3& GetPosition() const { return m_position; }
    const QUATERNION& GetOrientation() const { return m_orientation; }
    CPGameObject* GetParent() const { return m_parent; }
    // The live script, or null.
    CPLuaScript* GetScript() const;
    // A null script changes nothing; otherwise the script is stored and the
    // static flag of this object and every descendant is cleared.
    void SetScript(CPLuaScript* script);
    // Removes the script (for the callers that need "no script" again).
    void ClearScript() { m_scriptSerial = 0; }
    // The object that receives this object's events: this one when it has
    // a script or no parent, else the parent's answer.
    CPGameObject* FindScriptOwner();

    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(uint8_t visible) { m_visible = visible ? 1 : 0; }
    bool IsPickable() const { return m_pickable != 0; }
    void SetPickable(uint8_t pickable) { m_pickable = pickable ? 1 : 0; }
    bool IsStatic() const { return m_static != 0; }
    // This object and, recursively, its linked objects (not its children).
    void SetStatic(uint8_t isStatic);
    void ClearStaticInChildren();
    bool IsShadowCaster() const { return m_shadowCaster != 0; }
    // This object, its children and its linked objects, recursively.
    void SetShadowCaster(uint8_t shadowCaster);
    bool IsActive() const { return m_active != 0; }
    bool IsDirty() const { return m_dirty != 0; }
    bool IsTransformChanged() const { return m_transformChanged != 0; }
    // The mesh node consumes the mark after it rewrote its vertices.
    void SetTransformChanged(uint8_t changed) { m_transformChanged = changed ? 1 : 0; }
    void MarkDirty();

    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }

    // The memory this tree holds on someone's account (a script's load or
    // copy); given back when the object goes.
    CPHeldMemory& GetHeldMemory() { return m_heldMemory; }
    // What a copy of this tree (CopyFrom) holds of its own: every node and
    // its drawable, the meshes' arrays, the part animations' keys and the
    // description; what the caches share is not counted.
    uint64_t GetCopyHeldBytes() const;
    // The part of that for one node, whatever it holds.
    static uint64_t GetNodeHeldBytes();

    // The drawable: one of a render node (kinds 0, 1, 3), a light (kind 2)
    // or a particle system (kind 4). Each setter hands ownership to the
    // object and deletes the drawable held before.
    IPRenderNode* GetRenderNode() const;
    void SetRenderNode(IPRenderNode* node);
    CPLight* GetLight() const;
    void SetLight(CPLight* light);
    CPParticleSystem* GetParticleSystem() const;
    void SetParticleSystem(CPParticleSystem* system);

    IPPhysicsData* GetPhysicsData() const { return m_physicsData; }
    // Takes ownership; deletes the data held before.
    void SetPhysicsData(IPPhysicsData* data);
    // New scene-side physics data for this object (through the installed
    // factory), replacing any held before.
    IPPhysicsData* CreatePhysicsData();

    IPEnemyController* GetEnemyController() const { return m_enemyController; }
    // Takes ownership; deletes the controller held before.
    void SetEnemyController(IPEnemyController* controller);

    IPMMObject* GetExtension() const { return m_extension.Get(); }
    void SetExtension(IPMMObject* extension) { m_extension = extension; }

    // --- the tree ---
    // The child becomes this object's (parent link, children, name map; the
    // last child added under a name wins the map). Null, this object, an
    // ancestor and an object that belongs to another tree (as a child or a
    // level of detail) are refused.
    bool AddChild(CPGameObject* child);
    // The child-name map first, then each child's own search in order; the
    // object's own name is not compared; null entries count as absent.
    CPGameObject* FindChild(const std::string& name) const;
    // The map entry of the name, inserting an empty one when it is new.
    CPGameObject* GetChildSlot(const std::string& name);
    const std::vector<CPSmartPtr<CPGameObject>>& GetChildren() const { return m_children; }
    size_t GetChildCount() const { return m_children.size(); }
    CPGameObject* GetChild(size_t index) const;

    // --- levels of detail: entry 0 is the object itself ---
    // Appends (object, distance). A first entry that is not this object is
    // preceded by (this, 0). The object owns the entries after the first.
    void AddLinkedObject(CPGameObject* object, int32_t distance);
    const std::vector<std::pair<CPSmartPtr<CPGameObject>, int32_t>>& GetLinkedObjects() const
    {
        return m_linkedObjects;
    }

    // --- transform ---
    void SetPosition(const VECTOR3& position);
    void SetOrientation(const QUATERNION& orientation);
    // Recomputes the matrices of a dirty object and all its children; nothing
    // when clean. Their boxes follow the matrices of this update: each is
    // worked out when it is first asked for (most moving parts' boxes are
    // never read before the next move), from what held at this update.
    void UpdateTransform();
    const MATRIX& GetParentMatrix() const { return m_parentMatrix; }
    void SetParentMatrix(const MATRIX& matrix) { m_parentMatrix = matrix; }
    const MATRIX& GetLocalMatrix() const { return m_localMatrix; }
    const MATRIX& GetWorldMatrix() const { return m_worldMatrix; }
    // The mesh vertices of kind-0 objects and their levels of detail, then
    // the children's.
    void BakeVertices(const MATRIX& matrix);

    // --- bounds and picking ---
    // The union of the part boxes' world bounds of this subtree.
    const CPAxisBox& GetPickBox() const
    {
        if (m_stale & kStalePick)
            SettlePick();
        return m_pickBox;
    }
    // The object box's world bounds with the children's, grown by the level's
    // shadow projection where the object casts a shadow.
    const CPAxisBox& GetBoundsBox() const
    {
        if (m_stale & kStaleBounds)
            SettleBounds();
        return m_boundsBox;
    }
    const CPBoundingBox& GetObjectBox() const
    {
        if (m_stale & kStaleObjectBox)
            SettleObjectBox();
        return m_objectBox;
    }
    // Copies the box whole and rebuilds the bounds box from its bounds.
    void SetObjectBox(const CPBoundingBox& box);
    // While the bounds box (or the pick box) is still to be worked out: a box
    // sure to hold it, with room to spare, that costs next to nothing, for
    // tests that can answer "no" without the box itself. False when there is
    // none (the box is worked out already, or an object of the subtree moves
    // by a matrix that is not affine): then ask for the box itself.
    bool GetLooseBoundsBox(CPAxisBox& out) const;
    bool GetLoosePickBox(CPAxisBox& out) const;
    const std::vector<CPBoundingBox>& GetPartBoxes() const
    {
        if (m_stale & kStalePartBoxes)
            SettlePartBoxes();
        return m_partBoxes;
    }
    std::vector<CPBoundingBox>& GetPartBoxes()
    {
        BeforeBoxesChange();
        return m_partBoxes;
    }
    void AddPartBox(const CPBoundingBox& box)
    {
        BeforeBoxesChange();
        m_partBoxes.push_back(box);
    }
    // The nearest part-box hit in this subtree; see RayQuery.
    bool IntersectRay(RayQuery& query);

    // --- lifecycle and events ---
    // Stores the animation under the name (replacing and deleting an
    // earlier one); "idle" becomes the looping own task. The object owns it.
    void AddAnimation(const std::string& name, IPPartAnimation* animation);
    IPPartAnimation* GetAnimation(const std::string& name) const;
    bool HasAnimations() const { return m_hasAnimations != 0; }
    IPTask* GetOwnTask() const;
    // The animated node of kind 1 plays the request; then every child.
    void StartAnimation(const AnimationRequest& request, bool restart);
    // With a flame type: a "flame" child whose emitter is a clone of that
    // flame template, started at priority 200; the type then becomes -1.
    // Then every child. The strength is only handed down.
    void AttachFlame(uint8_t strength);
    // Hands the fire material to a kind-0 or kind-1 node, then the children.
    void ApplyMaterial();
    // Posts "damage" ("%.2f") to the script unless quiet, and forwards to the
    // enemy controller.
    void SendDamage(const VECTOR3& position, const VECTOR3& direction, float amount, IPMMObject* source = nullptr,
                    uint8_t quiet = 0);
    void EnemyThink();
    void EnemyAttack();
    // "Data\Descriptions\<description name>" into the description document.
    // A file that is not well-formed or has no root element is reported and
    // leaves the document empty; a missing file is silent. What the document
    // may hold is charged before it is read (core/MemoryAccount.h); false,
    // nothing read, when the charge is refused.
    bool LoadDescription();
    TiXmlDocument& GetDescription() { return m_description; }
    // The element of the description with this name: a top-level element
    // first, else a child of the document's one root element (descriptions
    // come both ways). Null when neither holds it.
    const TiXmlElement* FindDescriptionElement(const char* name) const;

    // --- what the loaders set ---
    int32_t GetFlameType() const { return m_flameType; }
    void SetFlameType(int32_t type) { m_flameType = type; }
    const std::string& GetDescriptionName() const { return m_descriptionName; }
    void SetDescriptionName(const std::string& name);
    const std::string& GetTextField() const { return m_textField; }
    void SetTextField(const std::string& text) { m_textField = text; }
    const std::string& GetTextField2() const { return m_textField2; }
    void SetTextField2(const std::string& text) { m_textField2 = text; }
    std::vector<VECTOR3>& GetPointList() { return m_pointList; }
    GfxColor GetColour() const { return m_colour; }
    void SetColour(GfxColor colour) { m_colour = colour; }
    // The shadow material the level draws for shadow casters.
    const CPSmartPtr<CPMaterial>& GetMaterial() const { return m_material; }
    void SetMaterial(const CPSmartPtr<CPMaterial>& material) { m_material = material; }
    // The fire material ApplyMaterial hands to the node.
    const CPSmartPtr<CPMaterial>& GetNodeMaterial() const { return m_nodeMaterial; }
    void SetNodeMaterial(const CPSmartPtr<CPMaterial>& material) { m_nodeMaterial = material; }

    // --- IPRenderTreeNode ---
    bool IsVisibleNode() const override { return IsVisible(); }
    bool IsStaticNode() const override { return IsStatic(); }
    int32_t GetNodeKind() const override { return m_kind; }
    IPRenderNode* GetDrawable() const override;
    IPLightSource* GetLightSource() const override;
    size_t GetChildNodeCount() const override { return m_children.size(); }
    IPRenderTreeNode* GetChildNode(size_t index) const override { return GetChild(index); }
    size_t GetLinkedNodeCount() const override;
    IPRenderTreeNode* GetLinkedNode(size_t index) const override;

protected:
    // A new name, kept within the record and known to the parent's map.
    void Rename(const std::string& name);

private:
    // What an update left to be worked out when asked for.
    enum : uint8_t {
        kStaleObjectBox = 1,
        kStaleBounds = 2,
        kStalePartBoxes = 4,
        kStalePick = 8,
        kStaleAll = 15,
    };
    // The matrices of this object and its subtree; every box is left stale.
    void UpdateMatrices();
    // Each works out what it names from the matrices and boxes of the last
    // update (the bounds and the pick box from the whole subtree's).
    void SettleObjectBox() const;
    void SettleBounds() const;
    void SettlePartBoxes() const;
    void SettlePick() const;
    // This object's boxes, flags or children are about to change: what is
    // still to be worked out from them, here and above, is worked out first.
    void BeforeBoxesChange() const;
    // The same for what lies above this object only.
    void SettleAncestors() const;
    // This object is about to move while its parent's boxes are still to be
    // worked out: its boxes as they are go aside for the parent's.
    void FreezeForParent();
    // Forgets what went aside for the parent.
    void DropFrozen();
    // The loose bounds box of the last update, grown by the shadow.
    bool GrowLooseBounds(CPAxisBox& out) const;
    // The spheres round this object's boxes in its own space.
    void MeasureSpheres();
    // The loose boxes of this object's own boxes and its children's.
    void UpdateLooseBoxes();

    void DeleteDrawable();
    // Every change of the drawable goes through here, so the mesh view of it
    // stays true.
    void HoldDrawable(IPMMObject* drawable);
    // Takes the child out of the children and the name map (the map entry
    // then names the last other child of that name, if any).
    void DetachChild(CPGameObject* child);
    // Takes every name-map entry off the child (names it shared with other
    // children then name the last of those).
    void ForgetName(CPGameObject* child);
    bool IsSelfOrAncestor(const CPGameObject* object) const;
    void PostToScript(const char* command, const std::string& params);
    std::string SerialText() const;
    // Calls fn on the objects of the linked entries after the first.
    template <class Fn> void ForEachLinked(Fn fn) const;

    // What every update reads and writes comes first and together: the
    // trees of parts are walked every frame.
    MATRIX m_parentMatrix;
    MATRIX m_localMatrix;
    MATRIX m_worldMatrix;
    VECTOR3 m_position;
    QUATERNION m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
    // The pose m_localMatrix was built from.
    VECTOR3 m_localPosition;
    QUATERNION m_localOrientation;
    std::vector<CPSmartPtr<CPGameObject>> m_children;                        // owned
    std::vector<std::pair<CPSmartPtr<CPGameObject>, int32_t>> m_linkedObjects;
    CPRenderObject* m_meshDrawable = nullptr; // m_drawable when it is a mesh
    int32_t m_kind = kRenderNodeGroup;
    // The shadow projection in force at the last update.
    uint32_t m_shadowGeneration = 0;
    bool m_localMatrixValid = false;
    uint8_t m_dirty = 1;
    uint8_t m_transformChanged = 1;
    mutable uint8_t m_stale = 0;
    // Which of this object's boxes went aside for its parent (kStaleBounds,
    // kStalePick).
    mutable uint8_t m_frozen = 0;
    // The levels of the subtree at the last update (each may grow the bounds
    // by the shadow projection once more).
    uint8_t m_height = 1;
    // Which loose boxes are known (kStaleBounds, kStalePick).
    uint8_t m_looseKnown = 0;
    // The unions of the world boxes round the subtree's object boxes and part
    // boxes at the last update, before any shadow (see GetLooseBoundsBox).
    // x, y, z and a fourth value that means nothing, for whole-register work.
    alignas(16) float m_looseObjectMin[4] = {}, m_looseObjectMax[4] = {};
    alignas(16) float m_loosePartMin[4] = {}, m_loosePartMax[4] = {};
    // Spheres round the object box and round the part boxes (radius below 0:
    // none) in this object's own space, measured again after the boxes change.
    static constexpr uint8_t kSpheresMeasured = 128;
    mutable uint8_t m_spheresKnown = 0; // kSpheresMeasured, and which are usable
    VECTOR3 m_objectSphereCentre, m_partSphereCentre;
    float m_objectSphereRadius = 0.0f, m_partSphereRadius = -1.0f;
    // The loose bounds box as GetLooseBoundsBox last grew it, this update.
    enum : uint8_t { kLooseUnknown, kLooseHeld, kLooseNone };
    mutable uint8_t m_looseBoundsState = kLooseUnknown;
    mutable CPAxisBox m_looseBounds;
    TiXmlDocument m_description;
    // What the document was charged as when it was read.
    uint64_t m_descriptionHeldBytes = 0;
    int32_t m_flameType = -1;
    uint8_t m_active = 0;
    uint8_t m_hasAnimations = 0;
    std::unordered_map<std::string, CPSmartPtr<IPPartAnimation>> m_animations; // owned
    CPSmartPtr<IPPartAnimation> m_ownTask;                                    // one of m_animations
    // Worked out when asked for (see UpdateTransform), hence mutable.
    mutable CPAxisBox m_pickBox;
    mutable CPAxisBox m_boundsBox;
    mutable CPBoundingBox m_objectBox;
    mutable std::vector<CPBoundingBox> m_partBoxes;
    std::unordered_map<std::string, CPSmartPtr<CPGameObject>> m_childNames; // entries of m_children
    CPGameObject* m_parent = nullptr;                                         // not owned
    // The object whose linked-object list owns this one, if any.
    CPGameObject* m_linkOwner = nullptr;
    std::string m_name;
    uint8_t m_visible = 1;
    uint8_t m_static = 1;
    int32_t m_scriptSerial = 0;
    uint8_t m_pickable = 1;
    std::string m_textField;
    std::string m_descriptionName;
    IPEnemyController* m_enemyController = nullptr; // owned
    CPSmartPtr<CPMaterial> m_material;
    CPSmartPtr<CPMaterial> m_nodeMaterial;
    std::vector<VECTOR3> m_pointList;
    GfxColor m_colour = 0xff4e4e4e;
    std::string m_textField2;
    uint8_t m_shadowCaster = 1;
    IPMMObject* m_drawable = nullptr; // owned: render node, light or particle system
    IPRenderNode* m_renderNode = nullptr; // m_drawable as a render node, when it is one
    IPPhysicsData* m_physicsData = nullptr; // owned
    CPSmartPtr<IPMMObject> m_extension;     // not owned
    // Last: given back once everything above has gone.
    CPHeldMemory m_heldMemory;
};
