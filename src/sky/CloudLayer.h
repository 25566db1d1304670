#pragma once
// One cloud layer: the sets a layer file names, each read from its own set
// file, with the layer's offset and fade state. Owns its sets.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sky/CloudSet.h"

class CPSkyFiles;

class CloudLayer
{
public:
    CloudLayer() = default;
    virtual ~CloudLayer() = default;
    CloudLayer(const CloudLayer&) = delete;
    CloudLayer& operator=(const CloudLayer&) = delete;

    // Reads a layer file's lines; each set file is opened through files.
    void Read(CPSkyText& text, const CPSkyFiles& files);

    // Fading in (or out) for the layer and each of its sets; with reset the
    // sets' fade values start over: (255, 0) fading in, (0, 255) fading out.
    void SetFade(bool fadeIn, bool reset);
    // Fading out without touching the fade values (the layer going away).
    void StartFadingOut();
    // Every set back at its file position plus the layer's offset.
    void PlaceSets();

    size_t GetSetCount() const { return m_sets.size(); }
    CloudSet& GetSet(size_t index) const { return *m_sets[index]; }
    float GetEntryValue(size_t index) const { return m_entryValues[index]; }

    VECTOR3 offset;
    float value1 = 0.0f;
    int32_t value2 = 0;
    VECTOR3 vector2;
    float value3 = 0.0f;
    bool fadingIn = false;
    bool fadingOut = false;
    int32_t spare = 0;
    bool flag = false;

private:
    std::vector<std::unique_ptr<CloudSet>> m_sets;
    std::vector<float> m_entryValues;
};
