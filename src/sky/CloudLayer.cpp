#include "sky/CloudLayer.h"

#include "sky/SkyText.h"

void CloudLayer::Read(CPSkyText& text, const CPSkyFiles& files)
{
    offset = text.Next().Vector();
    value1 = text.Next().Float();
    value2 = text.Next().Int();
    vector2 = text.Next().Vector();
    value3 = text.Next().Float();
    const int32_t setCount = text.Next().Int();
    for (int32_t i = 0; i < setCount && !text.AtEnd(); ++i) {
        const std::string file = text.Next().Text();
        const VECTOR3 position = text.Next().Vector();
        const float scale = text.Next().Float();
        const float angle = text.Next().Float(); // radians as written
        const float entry = text.Next().Float();

        auto set = std::make_unique<CloudSet>();
        CPSkyText setText;
        files.Open(SkyFileKind::Set, file, setText);
        set->Read(setText, scale, angle);
        set->filePosition = position;
        set->position = position + offset;
        m_sets.push_back(std::move(set));
        m_entryValues.push_back(entry);
    }
}

void CloudLayer::SetFade(bool fadeIn, bool reset)
{
    fadingIn = fadeIn;
    fadingOut = !fadeIn;
    for (const auto& set : m_sets) {
        set->fadingOut = !fadeIn;
        set->fadingIn = fadeIn;
        if (reset) {
            set->fadeValue1 = fadeIn ? 255.0f : 0.0f;
            set->fadeValue2 = fadeIn ? 0.0f : 255.0f;
        }
        set->updateFlag1 = true;
        set->updateFlag2 = true;
    }
}

void CloudLayer::StartFadingOut()
{
    fadingIn = false;
    fadingOut = true;
    for (const auto& set : m_sets) {
        set->fadingOut = true;
        set->fadingIn = false;
        set->updateFlag1 = true;
        set->updateFlag2 = true;
    }
}

void CloudLayer::PlaceSets()
{
    for (const auto& set : m_sets)
        set->position = set->filePosition + offset;
}
