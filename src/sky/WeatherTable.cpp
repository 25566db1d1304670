#include "sky/WeatherTable.h"

#include "platform/system/NumberCast.h"
#include "sky/SkyText.h"

void WeatherTable::Read(CPSkyText& text)
{
    const int32_t count = text.Next().Int();
    for (int32_t i = 0; i < count && !text.AtEnd(); ++i) {
        WeatherRecord r;
        r.fadeDuration = text.Next().Float();
        r.baseDuration = text.Next().Float();
        r.jitter = text.Next().Float();
        r.layerFile = text.Next().Text();
        r.value1 = text.Next().Int();
        r.value2 = text.Next().Int();
        r.value3 = text.Next().Float();
        r.value4 = text.Next().Float();
        r.value5 = text.Next().Int();
        r.value6 = text.Next().Float();
        r.value7 = text.Next().Int();
        r.value8 = text.Next().Int();
        r.overcast = text.Next().Int();
        r.chance = text.Next().Float();
        r.value9 = text.Next().Int();
        m_records.push_back(r);
    }
}

int WeatherTable::DrawNext(int current, const SkyRandom& random) const
{
    const size_t count = m_records.size();
    if (count <= 1)
        return current;
    int draws = 0;
    while (draws < kMaxDraws) {
        size_t k = 0;
        do {
            k = size_t(unsigned(random())) % count;
            ++draws;
        } while (int(k) == current && draws < kMaxDraws);
        if (int(k) == current)
            break;
        const unsigned p = unsigned(random()) % 100u;
        ++draws;
        if (float(p) * 0.01f <= m_records[k].chance)
            return int(k);
    }
    // No record passed in time: the first one that changes the weather.
    return current == 0 ? 1 : 0;
}

float DrawWeatherPeriod(const WeatherRecord& record, const SkyRandom& random)
{
    const unsigned r = unsigned(random());
    const int32_t m = ClampToInt32(20.0f * record.jitter * record.baseDuration);
    const float spread = m > 0 ? 0.1f * float(r % unsigned(m)) : 0.0f;
    return record.baseDuration + spread - record.jitter * record.baseDuration;
}
