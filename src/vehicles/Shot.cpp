#include "vehicles/Shot.h"

#include <cmath>

#include "core/StringUtils.h"
#include "core/Tokenizer.h"
#include "render/RenderTreeNode.h"
#include "scene/RenderObject.h"
#include "scene/RenderObjectManager.h"
#include "sound/Audio.h"
#include "sound/SoundBufferCache.h"

namespace
{
// Shot models are moving level objects.
constexpr int32_t kModelPassKeys = 20;
// Below this squared length a direction counts as none.
constexpr float kNoLength = 1e-12f;

CPGameObject* TopObject(CPGameObject* object)
{
    while (object && object->GetParent())
        object = object->GetParent();
    return object;
}
} // namespace

bool NormaliseShotDirection(VECTOR3& direction)
{
    const float lengthSq = Vec3LengthSq(&direction);
    if (!(lengthSq > kNoLength) || !std::isfinite(lengthSq))
        return false;
    direction = direction / std::sqrt(lengthSq);
    return true;
}

bool ShotOrientation(const VECTOR3& direction, QUATERNION& out)
{
    VECTOR3 d = direction;
    if (!NormaliseShotDirection(d))
        return false;
    const VECTOR3 axis(d.z, 0.0f, -d.x);
    if (Vec3LengthSq(&axis) <= kNoLength) {
        // Along -y nothing turns; along +y any axis in the x-z plane would do.
        out = d.y < 0.0f ? QUATERNION(0.0f, 0.0f, 0.0f, 1.0f) : QUATERNION(0.0f, 0.0f, 1.0f, 0.0f);
        return true;
    }
    QuaternionRotationAxis(&out, &axis, -ClampedAcos(-d.y));
    return true;
}

CPShot::CPShot(const std::string& prototypeName) : CPGameObject(kObjectName), m_prototypeName(prototypeName)
{
    SetStatic(0);
    SetPickable(0);
    SetShadowCaster(0);
    SetKind(kRenderNodeMesh);
    SetOwnRenderObject(new CPRenderObject(this));
}

CPShot::~CPShot() = default;

void CPShot::SetOwnRenderObject(CPRenderObject* node)
{
    SetRenderNode(node);
    m_renderObject = node;
}

CNSound* CPShot::GetSound() const { return m_soundSerial ? ObjectRegistry::FindAs<CNSound>(m_soundSerial) : nullptr; }

CPGameObject* CPShot::GetShooter() const
{
    return m_shooterSerial ? ObjectRegistry::FindAs<CPGameObject>(m_shooterSerial) : nullptr;
}

void CPShot::SetParams(const std::vector<std::string>& params)
{
    m_soundSerial = 0;
    m_sound2D = 0;
    m_soundSpec = params.empty() ? std::string() : params.back();
    const std::vector<std::string> parts = SplitTokens(m_soundSpec, ",", true);
    if (parts.empty() || parts[0].empty() || parts[0] == kNoSound)
        return;
    m_sound2D = parts.size() > 1 && parts[1] == "2d" ? 1 : 0;
    if (CPSoundBufferCache* loader = GetSoundBufferCache())
        if (CPSmartPtr<CNSound> sound = loader->LoadSound(parts[0], m_sound2D ? 0 : 1, false))
            m_soundSerial = sound->GetSerial();
}

void CPShot::Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner)
{
    m_value = value;
    m_launchPosition = position;
    m_launchDirection = direction;
    QUATERNION orientation;
    if (ShotOrientation(direction, orientation))
        SetOrientation(orientation);
    SetPosition(position);
    PlaySound();
    // Only the shooter's serial stays: the shot never keeps its owner alive.
    CPGameObject* shooter = TopObject(owner);
    m_shooterSerial = shooter ? shooter->GetSerial() : 0;
}

void CPShot::PlaySound()
{
    CNSound* sound = GetSound();
    if (!sound)
        return;
    if (!m_sound2D)
        if (CNAudio* audio = GetAudio())
            audio->SetSoundPosition(CPSmartPtr<CNSound>(sound), m_launchPosition, VECTOR3());
    sound->Stop();
    sound->Rewind();
    sound->Play(0, 0);
}

void CPShot::CopyShotInto(CPShot& clone) const
{
    clone.m_soundSerial = m_soundSerial;
    clone.m_soundSpec = m_soundSpec;
    clone.m_sound2D = m_sound2D;
    clone.TakeModelOf(const_cast<CPShot*>(this));
}

void CPShot::LoadModel(const std::string& name)
{
    CPRenderObjectManager* library = GetRenderObjectManager();
    if (!library || name.empty() || name == kNoSound)
        return;
    CPGameObject* model = library->LoadRenderObject(name, kModelPassKeys);
    if (!model)
        return;
    TakeModelOf(model);
    delete model;
}

void CPShot::TakeModelOf(CPGameObject* model)
{
    // The model's root becomes the shot itself (its drawable, boxes and
    // children), so a flying shot moves one object fewer.
    CopyFrom(model);
    Rename(kObjectName);
    m_renderObject = dynamic_cast<CPRenderObject*>(GetRenderNode());
    SetStatic(0);
    ClearStaticInChildren();
    SetPickable(0);
    SetShadowCaster(0);
}
