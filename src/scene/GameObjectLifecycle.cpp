// The game object's life: activation into the kernel, the events it posts
// to its script, the deep copy from a prototype, part animations, flames,
// damage and the XML description.
#include <cstdio>
#include <filesystem>

#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "platform/system/FileIO.h"
#include "platform/system/PathResolver.h"
#include "scene/AnimatedNode.h"
#include "scene/EnemyController.h"
#include "scene/GameObject.h"
#include "scene/Light.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticlesManager.h"
#include "scene/Ownership.h"
#include "scene/PartAnimation.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"
#include "scene/Sprite.h"
#include "script/LuaScript.h"
#include "script/ScriptManager.h"

namespace
{
void AddToKernel(IPTask* task, int32_t priority)
{
    task->SetPriority(priority);
    if (CPKernel* kernel = GetKernel())
        kernel->AddTask(CPSmartPtr<IPTask>(task));
}
}

std::string CPGameObject::SerialText() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", GetSerial());
    return text;
}

void CPGameObject::PostToScript(const char* command, const std::string& params)
{
    CPLuaScript* script = GetScript();
    if (!script)
        return;
    if (CPScriptManager* manager = GetScriptManager())
        manager->PostToObject(CPSmartPtr<CPLuaScript>(script), command, params);
    else
        script->PostCommand(ScriptCommand{command, {params}});
}

void CPGameObject::Activate(int32_t priority)
{
    if (m_active)
        return;
    m_active = 1;
    if (m_ownTask)
        AddToKernel(m_ownTask.Get(), priority);
    if (m_kind == kRenderNodeParticles && m_visible)
        if (CPParticleSystem* system = GetParticleSystem(); system && !system->IsRunning())
            AddToKernel(system, priority);
    for (auto& child : m_children)
        child->Activate(priority);
    if (CPLuaScript* script = GetScript()) {
        // Start refuses a script that runs already, so it is never listed twice.
        AddToKernel(script, priority);
        AddRef();
        PostToScript("add_object", SerialText());
    }
}

void CPGameObject::Deactivate()
{
    if (!m_active)
        return;
    if (m_kind == kRenderNodeParticles)
        if (CPParticleSystem* system = GetParticleSystem())
            system->Stop();
    m_active = 0;
    if (m_ownTask)
        m_ownTask->Stop();
    for (auto& child : m_children)
        child->Deactivate();
    // The script task itself keeps running.
    PostToScript("delete_object", SerialText());
}

void CPGameObject::OnAnimationEnd() { PostToScript("animation_end", SerialText()); }

void CPGameObject::CopyFrom(CPGameObject* prototype)
{
    // Copying from itself or from an ancestor would copy into the tree being
    // read.
    if (!prototype || IsSelfOrAncestor(prototype))
        return;

    // 1. Boxes, kind, description.
    BeforeBoxesChange();
    m_boundsBox = prototype->GetBoundsBox();
    m_objectBox = prototype->GetObjectBox();
    m_kind = prototype->m_kind;
    m_description = prototype->m_description;
    m_descriptionHeldBytes = prototype->m_descriptionHeldBytes;

    // 2. A drawable of its own.
    IPMMObject* drawable = nullptr;
    switch (m_kind) {
    case kRenderNodeMesh:
        if (auto* mesh = dynamic_cast<CPRenderObject*>(prototype->m_drawable)) {
            auto* copy = new CPRenderObject(this);
            copy->CopyFrom(*mesh);
            copy->SetOwner(this);
            drawable = copy;
        }
        break;
    case kRenderNodeAnimated:
        if (auto* animated = dynamic_cast<IPAnimatedNode*>(prototype->m_drawable))
            drawable = animated->CloneForOwner(this);
        break;
    case kRenderNodeLight:
        if (CPLight* light = prototype->GetLight()) {
            auto* copy = new CPLight();
            copy->GetLight() = light->GetLight();
            copy->SetOwner(this);
            drawable = copy;
        }
        break;
    case kRenderNodeSprite:
        if (auto* sprite = dynamic_cast<CPSprite*>(prototype->m_drawable))
            drawable = sprite->CloneForOwner(this);
        break;
    case kRenderNodeParticles:
        if (CPParticleSystem* system = prototype->GetParticleSystem()) {
            CPSmartPtr<IPTask> clone = system->Clone();
            if (auto* copy = dynamic_cast<CPParticleSystem*>(clone.Get())) {
                // The copy's emitter follows the copy, not the prototype.
                copy->SetOwner(this);
                drawable = copy;
            } else {
                DeleteHeld(clone);
            }
        }
        break;
    default:
        break;
    }
    DeleteDrawable();
    HoldDrawable(drawable);

    // 3. Part boxes from centre and half-size only.
    m_partBoxes.clear();
    for (const CPBoundingBox& box : prototype->GetPartBoxes())
        m_partBoxes.emplace_back(box.GetCentre(), box.GetHalf());

    // 4. Animations of its own, moving this object.
    for (auto& [name, animation] : prototype->m_animations) {
        if (!animation)
            continue;
        IPPartAnimation* copy = animation->CloneAnimation();
        if (!copy)
            continue;
        copy->SetTarget(this);
        AddAnimation(name, copy);
    }

    // 5. Children, copied in order.
    for (auto& prototypeChild : prototype->m_children) {
        auto* child = new CPGameObject(prototypeChild->m_name);
        AddChild(child);
        child->CopyFrom(prototypeChild.Get());
    }

    // 6. Materials, flame, pose and matrices.
    m_material = prototype->m_material;
    m_nodeMaterial = prototype->m_nodeMaterial;
    m_flameType = prototype->m_flameType;
    m_position = prototype->m_position;
    m_orientation = prototype->m_orientation;
    m_parentMatrix = prototype->m_parentMatrix;
    m_localMatrix = prototype->m_localMatrix;
    m_worldMatrix = prototype->m_worldMatrix;
    MarkDirty();

    // 7. Name, flags and the shared script.
    Rename(prototype->m_name);
    m_visible = prototype->m_visible;
    m_static = prototype->m_static;
    m_shadowCaster = prototype->m_shadowCaster;
    m_scriptSerial = prototype->m_scriptSerial;

    // 8. Physics data with the template, without bodies.
    if (prototype->m_physicsData)
        SetPhysicsData(prototype->m_physicsData->CloneFor(this));

    // 9.
    UpdateTransform();
}

uint64_t CPGameObject::GetNodeHeldBytes() { return sizeof(CPGameObject) + sizeof(CPRenderObject); }

uint64_t CPGameObject::GetCopyHeldBytes() const
{
    uint64_t bytes = GetNodeHeldBytes() + m_descriptionHeldBytes;
    if (auto* mesh = m_kind == kRenderNodeMesh ? dynamic_cast<const CPRenderObject*>(m_drawable) : nullptr)
        bytes += mesh->GetHeldBytes();
    for (const auto& entry : m_animations)
        if (entry.second)
            bytes += entry.second->GetKeyBytes();
    for (const auto& child : m_children)
        bytes += child->GetCopyHeldBytes();
    return bytes;
}

void CPGameObject::AddAnimation(const std::string& name, IPPartAnimation* animation)
{
    if (!animation)
        return;
    m_hasAnimations = 1;
    m_static = 0;
    CPSmartPtr<IPPartAnimation>& slot = m_animations[name];
    if (slot.Get() != animation) {
        if (m_ownTask.Get() == slot.Get())
            m_ownTask = nullptr;
        DeleteHeld(slot);
        slot = animation;
    }
    if (name == "idle") {
        m_ownTask = animation;
        animation->SetLoop(true);
    }
}

IPPartAnimation* CPGameObject::GetAnimation(const std::string& name) const
{
    auto it = m_animations.find(name);
    return it != m_animations.end() ? it->second.Get() : nullptr;
}

IPTask* CPGameObject::GetOwnTask() const { return m_ownTask.Get(); }

void CPGameObject::StartAnimation(const AnimationRequest& request, bool restart)
{
    if (m_kind == kRenderNodeAnimated)
        if (auto* animated = dynamic_cast<IPAnimatedNode*>(m_drawable))
            animated->StartAnimation(request, restart);
    for (auto& child : m_children)
        child->StartAnimation(request, restart);
}

void CPGameObject::AttachFlame(uint8_t strength)
{
    if (m_flameType >= 0) {
        // The flame type comes from data: an unknown one attaches nothing.
        CPParticlesManager* manager = GetParticlesManager();
        CPParticleSystem* flame = manager ? manager->GetFlame(m_flameType) : nullptr;
        CPSmartPtr<IPTask> clone = flame ? flame->Clone() : CPSmartPtr<IPTask>();
        if (auto* system = dynamic_cast<CPParticleSystem*>(clone.Get())) {
            AddToKernel(system, kFlamePriority);
            auto* child = new CPGameObject("flame");
            child->SetKind(kRenderNodeParticles);
            child->SetParticleSystem(system);
            system->SetOwner(child);
            // Marked active, so the flame stops when this object is
            // deactivated or destroyed.
            child->m_active = 1;
            AddChild(child);
            SetPosition(m_position);
            UpdateTransform();
        } else {
            DeleteHeld(clone);
        }
        m_flameType = -1;
    }
    const size_t count = m_children.size();
    for (size_t i = 0; i < count && i < m_children.size(); ++i)
        m_children[i]->AttachFlame(strength);
}

void CPGameObject::ApplyMaterial()
{
    if (m_nodeMaterial) {
        if (m_kind == kRenderNodeMesh) {
            if (auto* mesh = dynamic_cast<CPRenderObject*>(m_drawable))
                mesh->SetMaterial(m_nodeMaterial);
        } else if (m_kind == kRenderNodeAnimated) {
            if (auto* animated = dynamic_cast<IPAnimatedNode*>(m_drawable))
                animated->SetMaterial(m_nodeMaterial);
        }
    }
    for (auto& child : m_children)
        child->ApplyMaterial();
}

void CPGameObject::SendDamage(const VECTOR3& position, const VECTOR3& direction, float amount, IPMMObject* source,
                              uint8_t quiet)
{
    if (!quiet && GetScript()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", amount);
        PostToScript("damage", text);
    }
    if (m_enemyController)
        m_enemyController->OnDamage(position, direction, amount * 1.0f, source, quiet);
}

void CPGameObject::EnemyThink()
{
    if (m_enemyController)
        m_enemyController->Think();
}

void CPGameObject::EnemyAttack()
{
    if (m_enemyController)
        m_enemyController->Attack();
}

namespace
{
// Descriptions larger than this are refused unread.
constexpr int64_t kMaxDescriptionBytes = 16 << 20;

// Reads and parses an XML file as TinyXML's LoadFile would, but from a buffer
// of our own ending in several zero bytes: TinyXML's UTF-8 handling steps a
// whole multi-byte character at a time and can step over a single closing
// zero when a file ends inside a character, then reads past the buffer.
bool ParseDescription(const std::string& path, TiXmlDocument& document, std::string* reason)
{
    document.Clear();
    document.SetValue(path);
    const int64_t size = GetRegularFileSize(path);
    std::vector<char> bytes;
    std::string error;
    if (size > kMaxDescriptionBytes) {
        *reason = "is larger than " + std::to_string(kMaxDescriptionBytes) + " bytes";
        return false;
    }
    if (FAILED(ReadWholeFile(path, bytes, &error))) {
        *reason = "could not be read: " + error;
        return false;
    }
    // Line ends become "\n" as LoadFile makes them: "\r\n" and a lone "\r".
    std::string text;
    text.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    text.append(8, '\0');  // more zeros than the longest character TinyXML steps over
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) {
        *reason = std::string("is not well-formed XML: ") + document.ErrorDesc();
        return false;
    }
    if (!document.RootElement()) {
        *reason = "has no root element";
        return false;
    }
    return true;
}
}

const TiXmlElement* CPGameObject::FindDescriptionElement(const char* name) const
{
    if (!name)
        return nullptr;
    if (const TiXmlElement* top = m_description.FirstChildElement(name))
        return top;
    const TiXmlElement* root = m_description.RootElement();
    if (!root || root->NextSiblingElement())
        return nullptr;  // only one root element counts as "the" root
    return root->FirstChildElement(name);
}

bool CPGameObject::LoadDescription()
{
    const std::string gamePath = "Data\\Descriptions\\" + m_descriptionName;
    std::string path;
    if (m_descriptionName.empty() || !ResolveExistingPath(gamePath, &path))
        return false;
    // The document takes many times its text: an element of 216 bytes for
    // each "<a/>" of four.
    constexpr uint64_t kHeldBytesPerFileByte = 64;
    std::error_code ec;
    const uint64_t fileBytes = std::filesystem::file_size(path, ec);
    m_descriptionHeldBytes = ec ? 0 : fileBytes * kHeldBytesPerFileByte;
    if (!HoldBuiltMemory(m_descriptionHeldBytes) || !ChargeHostWork(fileBytes)) {
        m_descriptionHeldBytes = 0;
        return false;
    }
    std::string reason;
    if (ParseDescription(path, m_description, &reason))
        return true;
    // Nothing half-read stays behind for the callers to find.
    GetMessageLog()->Print(0, "Description \"%s\" of \"%s\" %s\n", gamePath.c_str(), m_name.c_str(), reason.c_str());
    m_description.Clear();
    return false;
}
