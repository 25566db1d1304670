#pragma once
// The level's sky: a dome drawn around the scene (the sky object is itself
// the dome drawable), sky bodies on circular orbits, day-cycle states
// ("blocks") that colour the dome and set the ambient light, the sun light
// and the fog, and a weather table that switches cloud layers at random
// over time. Built from "Data\Clouds\skyscape<n>.txt" and the weather, layer
// and set files it names.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/Skyscape.h"
#include "sky/CloudLayer.h"
#include "sky/SkyBody.h"
#include "sky/SkyState.h"
#include "sky/SkyText.h"
#include "sky/VertexObject.h"
#include "sky/VolumeCloud.h"
#include "sky/WeatherTable.h"

class CPDynamicSky : public IPSkyscape, public VertexObject
{
public:
    // Every sky loads this as its alternate effect; the dome never uses it.
    static constexpr const char* kAlternateEffect = "data/effects/skyscape_light.fx";
    // Bodies past this many are read and dropped (each holds its own buffers).
    static constexpr int kMaxBodies = 32;
    // The dome's vertices are indexed with 16 bits.
    static constexpr size_t kMaxDomeVertices = 65536;

    CPDynamicSky();
    ~CPDynamicSky() override;

    // Reads the settings file "Data\Clouds\<fileName>" and builds the sky.
    void Load(const std::string& fileName) override;
    // The same with the files taken from another source.
    void Load(const std::string& fileName, const CPSkyFiles& files);
    // One frame: clocks, colours, fog, ambient light, the bodies' places and
    // the sun light.
    void Render(float deltaTime) override;
    // The frame's dome and bodies, then the block and weather changes (in
    // this order, so the bodies are drawn as the block that placed them).
    void DrawBehindScene() override;

    // The block in force becomes the current state, with the rates toward the
    // next block; each body takes the block's effect and texture step.
    void StartSegment();
    // The active layers after a new weather record was copied in.
    void StartWeather();

    // The generator of the weather draws (the program's Rand by default).
    void SetRandom(SkyRandom random) { m_random = std::move(random); }

    // --- what the sky holds ---
    float GetRadius() const { return m_radius; }
    int GetSegments() const { return m_segments; }
    float GetHeightFactor() const { return m_heightFactor; }
    const VECTOR3& GetCentre() const { return m_centre; }
    int GetRingCount() const { return m_ringCount; }
    const std::vector<SkyState>& GetBlocks() const { return m_blocks; }
    int GetColourPointCount() const { return m_colourPointCount; }
    int GetRowsPerSpan() const { return m_rowsPerSpan; }
    const SkyState& GetRateState() const { return m_rate; }
    const SkyState& GetCurrentState() const { return m_current; }
    const SkyState& GetOvercastState() const { return m_overcast; }
    int GetBlockIndex() const { return m_blockIndex; }
    float GetBlockClock() const { return m_blockClock; }
    float GetSkySpeed() const { return m_skySpeed; }
    size_t GetBodyCount() const { return m_bodies.size(); }
    SkyBody& GetBody(size_t index) const { return *m_bodies[index]; }
    const std::map<std::string, std::unique_ptr<CloudLayer>>& GetLayers() const { return m_layers; }
    CloudLayer* FindLayer(const std::string& fileName) const;
    const WeatherTable& GetWeatherTable() const { return m_weatherTable; }
    const WeatherRecord& GetWeatherRecord() const { return m_weatherRecord; }
    int GetWeatherIndex() const { return m_weatherIndex; }
    float GetWeatherClock() const { return m_weatherClock; }
    float GetWeatherPeriod() const { return m_weatherPeriod; }
    float GetWeatherFadeTimer() const { return m_weatherFadeTimer; }
    bool IsWeatherFadingIn() const { return m_weatherFadingIn; }
    const std::vector<CloudLayer*>& GetActiveLayers() const { return m_activeLayers; }
    const VolumeCloud& GetVolumeCloud() const { return m_volumeCloud; }

    // For tests: set the clocks as if time had run.
    void SetWeatherClock(float seconds) { m_weatherClock = seconds; }
    void SetBlockClock(float seconds) { m_blockClock = seconds; }

private:
    friend const VECTOR3& GetSkySunPosition();
    static VECTOR3 s_sunPosition;

    void BuildDome();
    void ReadBlock(CPSkyText& text, int bodyCount);
    void ReadBody(CPSkyText& text, bool keep);
    // Every block holds one entry per body and the colour points the dome
    // can use, so the frame indexes them freely.
    void EvenOutBlocks();
    void StartFirstWeather();
    // The overcast blend factor f: the fade timer / the fade duration, 0
    // when that is not a number.
    float OvercastFactor() const;
    void ColourDome(const std::vector<VECTOR3>& points, float alpha);

    float m_radius = 0.0f;
    int m_segments = 0;
    float m_heightFactor = 0.0f;
    VECTOR3 m_centre;
    int m_ringCount = 0;
    std::vector<SkyState> m_blocks;
    int m_colourPointCount = 0;
    int m_rowsPerSpan = 1;
    SkyState m_rate;
    SkyState m_current;
    SkyState m_overcast;
    // The dome's colour points of the frame, kept so Render allocates nothing.
    std::vector<VECTOR3> m_domePoints;
    int m_blockIndex = 0;
    float m_blockClock = 0.0f;
    float m_skySpeed = 4.0f;
    std::vector<std::unique_ptr<SkyBody>> m_bodies;
    std::map<std::string, std::unique_ptr<CloudLayer>> m_layers;
    WeatherTable m_weatherTable;
    WeatherRecord m_weatherRecord;
    float m_weatherClock = 0.0f;
    float m_weatherPeriod = 0.0f;
    int m_weatherIndex = 0;
    float m_weatherFadeTimer = 0.0f;
    bool m_weatherFadingIn = false;
    std::vector<CloudLayer*> m_activeLayers;
    VolumeCloud m_volumeCloud;
    SkyRandom m_random;
};

// The first sky body's position x 100 as the last frame left it (zero until
// a frame has set it; a new sky starts again from zero).
const VECTOR3& GetSkySunPosition();

// Makes CPRender::LoadSkyscape build CPDynamicSky skies.
void InstallDynamicSky();
