#include "sky/DynamicSky.h"

#include <algorithm>
#include <cmath>

#include "core/MessageLog.h"
#include "core/Random.h"

namespace
{
constexpr float kDegrees = 0.017453292f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr GfxColor kDomeColour = 0x80ffffffu;

void ReportMissing(const std::string& name)
{
    GetMessageLog()->Print(0, "Sky: \"Data\\Clouds\\%s\" could not be read\n", name.c_str());
}
}

VECTOR3 CPDynamicSky::s_sunPosition;

const VECTOR3& GetSkySunPosition() { return CPDynamicSky::s_sunPosition; }

CPDynamicSky::CPDynamicSky() : m_random([] { return Rand(); })
{
    s_sunPosition = VECTOR3();
    // A change of weather holds the outgoing and the incoming layer.
    m_activeLayers.reserve(2);
}

CPDynamicSky::~CPDynamicSky()
{
    m_bodies.clear();
    m_activeLayers.clear();
    m_layers.clear();
}

CloudLayer* CPDynamicSky::FindLayer(const std::string& fileName) const
{
    const auto found = m_layers.find(fileName);
    return found == m_layers.end() ? nullptr : found->second.get();
}

void CPDynamicSky::Load(const std::string& fileName) { Load(fileName, GetDataSkyFiles()); }

void CPDynamicSky::Load(const std::string& fileName, const CPSkyFiles& files)
{
    CPSkyText text;
    if (!files.Open(SkyFileKind::Settings, fileName, text)) {
        ReportMissing(fileName);
        LoadAlternateEffect(kAlternateEffect);
        return;
    }
    m_skySpeed = text.Next().Float();
    const int32_t startBlock = text.Next().Int();
    m_radius = text.Next().Float();
    m_heightFactor = text.Next().Float();
    m_segments = text.Next().Int();
    m_centre = text.Next().Vector();
    BuildDome();
    LoadTexture(text.Next().Text());
    LoadEffect(text.Next().Text());

    m_colourPointCount = text.Next().Int();
    // Rows of dome rings per colour span; at least one, so no point count
    // or segment count can make the span step divide by zero.
    if (m_colourPointCount >= 2)
        m_rowsPerSpan = int(std::max<int64_t>(1, int64_t(m_segments) / (4 * int64_t(m_colourPointCount) - 4)));
    const int32_t blockCount = text.Next().Int();
    const int32_t bodyCount = text.Next().Int();
    const std::string firstBodyEffect = text.Next().Text();
    const std::string secondBodyEffect = text.Next().Text();
    const int32_t layerCount = text.Next().Int();
    const std::string weatherFile = text.Next().Text();

    // Counts are not checked against the lines present: a record that would
    // start past the end of the file (where it could only read zeros) is not
    // made.
    for (int32_t b = 0; b < blockCount && !text.AtEnd(); ++b)
        ReadBlock(text, bodyCount);
    for (int32_t k = 0; k < bodyCount && !text.AtEnd(); ++k) {
        const bool keep = int(m_bodies.size()) < kMaxBodies;
        if (keep) {
            m_bodies.push_back(std::make_unique<SkyBody>());
            m_bodies.back()->SetEffectNames(firstBodyEffect, secondBodyEffect);
        }
        ReadBody(text, keep);
    }
    if (bodyCount > kMaxBodies)
        GetMessageLog()->Print(0, "Sky: \"%s\" names %d sky bodies; the first %d are used\n", fileName.c_str(),
                               bodyCount, kMaxBodies);
    for (int32_t l = 0; l < layerCount && !text.AtEnd(); ++l) {
        const std::string layerFile = text.Next().Text();
        auto layer = std::make_unique<CloudLayer>();
        CPSkyText layerText;
        if (!files.Open(SkyFileKind::Layer, layerFile, layerText))
            ReportMissing(layerFile);
        layer->Read(layerText, files);
        m_layers[layerFile] = std::move(layer); // a repeated name replaces (and deletes) the earlier layer
    }

    CPSkyText weatherText;
    if (!files.Open(SkyFileKind::Weather, weatherFile, weatherText))
        ReportMissing(weatherFile);
    m_weatherTable.Read(weatherText);

    m_blockIndex = startBlock >= 0 && size_t(startBlock) < m_blocks.size() ? startBlock : 0;
    EvenOutBlocks();
    StartFirstWeather();
    if (!m_blocks.empty())
        StartSegment();
    LoadAlternateEffect(kAlternateEffect);
}

void CPDynamicSky::BuildDome()
{
    m_source.clear();
    m_indices.clear();
    m_ringCount = 0;
    const int s = m_segments;
    if (s <= 0)
        return;
    const int rings = s / 4 + 1;
    if (size_t(rings) * (size_t(s) + 1) > kMaxDomeVertices) {
        GetMessageLog()->Print(0, "Sky: a dome of %d segments has more vertices than 16-bit indices reach; no dome\n",
                               s);
        return;
    }
    const float step = (360.0f / float(s)) * kDegrees;
    const float r = m_radius, h = m_heightFactor;
    std::vector<CPVertex> vertices;
    vertices.reserve(size_t(rings) * (size_t(s) + 1));
    for (int d = 0; d < rings; ++d) {
        const float elevation = kQuarterTurn - float(d) * step;
        for (int i = 0; i <= s; ++i) {
            CPVertex v;
            v.x = std::cos(float(i) * step) * r * std::sin(elevation) + m_centre.x;
            v.y = std::sin(float(i) * step) * r * std::sin(elevation) + m_centre.y;
            v.z = std::cos(elevation) * h * r + m_centre.z;
            // The normal is the negated position itself, not its offset from the centre.
            const VECTOR3 inward(-v.x, -v.y, -v.z);
            VECTOR3 normal;
            Vec3Normalize(&normal, &inward);
            v.nx = normal.x;
            v.ny = normal.y;
            v.nz = normal.z;
            v.diffuse = kDomeColour;
            v.u0 = 2.0f * float(i) / float(s);
            v.v0 = 1.5f * float(d) / float(rings);
            vertices.push_back(v);
        }
    }
    std::vector<uint16_t> indices;
    const int w = s + 1;
    indices.reserve(size_t(s / 4) * size_t(s) * 6);
    for (int d = 0; d < s / 4; ++d)
        for (int i = 0; i < s; ++i) {
            const int a = d * w + i, b = (d + 1) * w + i;
            for (int index : {a, b, b + 1, a, b + 1, a + 1})
                indices.push_back(uint16_t(index));
        }
    m_ringCount = rings;
    SetGeometry(vertices, indices, false);
}

void CPDynamicSky::ReadBlock(CPSkyText& text, int bodyCount)
{
    SkyState block;
    block.duration = text.Next().Float();
    block.domeAlpha = text.Next().Float();
    block.domeAngle = text.Next().Float() * kDegrees;
    const int32_t channel = text.Next().Int(); // 1..3 in the file
    block.overcastChannel = channel == INT32_MIN ? channel : channel - 1;
    for (int32_t i = 0; i < m_colourPointCount && !text.AtEnd(); ++i)
        block.points.push_back(text.Next().Vector());
    block.sun = text.Next().Vector();
    block.ambient = text.Next().Vector();
    block.extra1 = text.Next().Vector();
    block.extra2 = text.Next().Vector();
    block.fog = text.Next().Vector();
    block.fogStart = text.Next().Float();
    block.fogEnd = text.Next().Float();
    block.extraValue = text.Next().Float();
    block.bright = text.Next().Int();
    if (block.bright != 0) {
        block.sun *= 2.0f;
        block.ambient *= 2.0f;
    }
    for (int k = 0; k < bodyCount && !text.AtEnd(); ++k) {
        block.orbitAngles.push_back(text.Next().Float() * kDegrees);
        block.effectIndexes.push_back(text.Next().Int());
        block.scales.push_back(text.Next().Float());
        block.textureSteps.push_back(text.Next().Int());
    }
    m_blocks.push_back(std::move(block));
}

void CPDynamicSky::ReadBody(CPSkyText& text, bool keep)
{
    const VECTOR3 axis = text.Next().Vector();
    const float halfSize = text.Next().Float();
    const float radius = text.Next().Float();
    const float phase = text.Next().Float() * kDegrees;
    const int32_t textureCount = text.Next().Int();
    std::vector<std::string> textures;
    for (int32_t t = 0; t < textureCount && !text.AtEnd(); ++t)
        textures.push_back(text.Next().Text());
    if (!keep)
        return;
    SkyBody& body = *m_bodies.back();
    body.SetAxis(axis);
    body.SetHalfSizeRadiusPhase(radius, phase);
    for (const std::string& name : textures)
        body.AppendTextureName(name);
    body.BuildQuad(halfSize);
}

void CPDynamicSky::EvenOutBlocks()
{
    // Span i colours rows from i on (a span has at least one row), so no
    // point past the ring count can colour a ring.
    const int usable = std::max(m_ringCount + 1, 1);
    const size_t points = size_t(std::clamp(m_colourPointCount, 0, usable));
    const size_t bodies = m_bodies.size();
    for (SkyState& block : m_blocks) {
        block.points.resize(points);
        block.orbitAngles.resize(bodies);
        block.scales.resize(bodies);
        block.effectIndexes.resize(bodies);
        block.textureSteps.resize(bodies);
    }
}

void CPDynamicSky::StartFirstWeather()
{
    if (m_weatherTable.Count() == 0)
        return;
    m_weatherIndex = 0;
    m_weatherRecord = m_weatherTable.Records()[0];
    m_weatherFadeTimer = 0.0f;
    m_weatherFadingIn = true;
    if (CloudLayer* layer = FindLayer(m_weatherRecord.layerFile))
        m_activeLayers.push_back(layer);
    m_weatherClock = 0.0f;
    m_weatherPeriod = DrawWeatherPeriod(m_weatherRecord, m_random);
}

namespace
{
IPSkyscape* MakeDynamicSky() { return new CPDynamicSky(); }
}

void InstallDynamicSky() { SetSkyscapeFactory(&MakeDynamicSky); }
