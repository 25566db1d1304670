#pragma once
// The sky's weather: records read from a weather file, the random draw of
// the next record and of how long it lasts.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPSkyText;

struct WeatherRecord {
    float fadeDuration = 0.0f;
    float baseDuration = 0.0f;
    float jitter = 0.0f;
    std::string layerFile;
    int32_t value1 = 0;
    int32_t value2 = 0;
    float value3 = 0.0f;
    float value4 = 0.0f;
    int32_t value5 = 0;
    float value6 = 0.0f;
    int32_t value7 = 0;
    int32_t value8 = 0;
    int32_t overcast = 0;
    float chance = 0.0f;
    int32_t value9 = 0;
};

// The generator the draws use: results 0..32767.
using SkyRandom = std::function<int()>;

class WeatherTable
{
public:
    // Draws spent on the record draw before it settles for the first record
    // other than the current one (when no record passes its chance).
    static constexpr int kMaxDraws = 1000;

    virtual ~WeatherTable() = default;

    // Reads a weather file's lines: the count, then 15 lines per record.
    void Read(CPSkyText& text);

    const std::vector<WeatherRecord>& Records() const { return m_records; }
    size_t Count() const { return m_records.size(); }

    // The next record's index: k = r mod N, drawn again while it is the
    // current one; accepted when (r mod 100) * 0.01 is at most its chance.
    // With one record or none the current index stays.
    int DrawNext(int current, const SkyRandom& random) const;

private:
    std::vector<WeatherRecord> m_records;
};

// How long a record lasts: base + 0.1 * (r mod m) - jitter * base, with
// m = 20 * jitter * base truncated; m of 0 or less gives no random term.
float DrawWeatherPeriod(const WeatherRecord& record, const SkyRandom& random);
