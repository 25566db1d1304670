#include "vehicles/Lightning.h"

#include <cmath>

#include "core/GlobalTimer.h"
#include "race/Level.h"
#include "race/TextNumbers.h"
#include "render/Camera.h"
#include "render/MaterialManager.h"
#include "scene/RenderObject.h"
#include "vehicles/ShotManager.h"

namespace
{
const std::vector<uint16_t> kQuadIndices = {0, 1, 2, 0, 2, 3};

std::string Entry(const std::vector<std::string>& params, size_t number)
{
    return number >= 1 && number <= params.size() ? params[number - 1] : std::string();
}

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }
} // namespace

CPLightning::CPLightning(const std::string& name) : CPShot(name)
{
    // The beam's corners are world positions: the object itself stays put.
    for (size_t i = 0; i < m_corners.size(); ++i) {
        m_corners[i].diffuse = 0xffffffff;
        m_corners[i].nz = 1.0f;
        m_corners[i].v0 = i < 2 ? 0.0f : 1.0f;
    }
}

void CPLightning::SetParams(const std::vector<std::string>& params)
{
    m_speed = FiniteOrZero(TextToFloat(Entry(params, 2)));
    m_halfWidth = FiniteOrZero(TextToFloat(Entry(params, 4)));
    m_textureName = Entry(params, 5);
    m_effectName = Entry(params, 6);
    m_passKey = TextToInt(Entry(params, 7));
    m_hitShotName = Entry(params, 8);

    m_beam = new CPRenderObject(this);
    SetOwnRenderObject(m_beam);
    SetKind(kRenderNodeMesh);
    if (CPMaterialManager* materials = GetMaterialManager())
        m_beam->SetMaterial(materials->GetMaterial(m_passKey, m_effectName, {m_textureName}));
    BuildBeam();
}

void CPLightning::Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner)
{
    CPShot::Launch(position, direction, value, owner);
    SetPosition(VECTOR3());
    SetOrientation(QUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
    UpdateTransform();
    m_travelled = 0.0f;
    m_start = position;
    m_direction = direction;
    if (!NormaliseShotDirection(m_direction))
        m_direction = VECTOR3();
    m_corners[1].u0 = m_corners[2].u0 = 1.0f;
    m_strikeFrame = -1;
    m_strikeResult = 1;
    m_strikeHitSerial = 0;
    BuildBeam();
}

bool CPLightning::Update()
{
    CPSmartPtr<CPGameObject> hit;
    return Strike(hit) >= 1;
}

int32_t CPLightning::Strike(CPSmartPtr<CPGameObject>& hit)
{
    if (m_strikeFrame != g_FrameCount) {
        m_strikeFrame = g_FrameCount;
        // A strike that is over stays over.
        if (m_strikeResult >= 1) {
            CPSmartPtr<CPGameObject> struck;
            m_strikeResult = Advance(struck);
            m_strikeHitSerial = struck ? struck->GetSerial() : 0;
        } else {
            m_strikeResult = -1;
            m_strikeHitSerial = 0;
        }
    }
    hit = m_strikeHitSerial ? ObjectRegistry::FindAs<CPGameObject>(m_strikeHitSerial) : nullptr;
    return m_strikeResult;
}

int32_t CPLightning::Advance(CPSmartPtr<CPGameObject>& hit)
{
    const float a = g_DeltaTime * m_speed;
    m_travelled += a;
    if (m_travelled > kMaxTravel)
        return -1;
    CPLevel* level = GetLevel();
    if (level && a > 0.0f && m_direction != VECTOR3()) {
        RayQuery query;
        query.origin = GetLaunchPosition();
        query.direction = m_direction;
        query.distance = a;
        if (level->HitsAnyParticipant(query)) {
            VECTOR3 normal(query.hitPlane.a, query.hitPlane.b, query.hitPlane.c);
            // From inside a participant's box no face was crossed: the sparks
            // fly back the way the beam came.
            if (!NormaliseShotDirection(normal))
                normal = -m_direction;
            if (CPShotManager* shots = GetShotManager())
                shots->FireShot(m_hitShotName, GetLaunchPosition(), normal, -1.0f, nullptr);
            hit = query.hitOwner;
            return 0;
        }
    }
    SetLaunchPosition(GetLaunchPosition() + m_direction * a);
    BuildBeam();
    return 1;
}

void CPLightning::BuildBeam()
{
    if (!m_beam)
        return;
    const VECTOR3& tip = GetLaunchPosition();
    const VECTOR3 along = tip - m_start;
    VECTOR3 eye = m_start + VECTOR3(0.0f, 0.0f, 1.0f);
    if (CPPerspectiveCamera* camera = GetCurrentCamera())
        eye = camera->GetEye();
    const VECTOR3 toEye = eye - m_start;
    VECTOR3 side;
    Vec3Cross(&side, &along, &toEye);
    if (!NormaliseShotDirection(side))
        side = VECTOR3();
    side *= m_halfWidth;
    const VECTOR3 corners[4] = {m_start + side, tip + side, tip - side, m_start - side};
    std::vector<CPVertex> vertices(4);
    for (size_t i = 0; i < 4; ++i) {
        m_corners[i].x = corners[i].x;
        m_corners[i].y = corners[i].y;
        m_corners[i].z = corners[i].z;
        vertices[i] = m_corners[i];
    }
    m_beam->SetMesh(std::move(vertices), kQuadIndices);
    // The beam's corners changed: its world copy must be made again.
    SetTransformChanged(1);
}
