#include "core/Settings.h"

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "core/MessageLog.h"
#include "core/StringUtils.h"
#include "platform/system/PathResolver.h"

int screenWidth = 640;
int screenHeight = 480;
int screenBPP = 16;
int fullScreen = 0;
int weight_div = 0;
int static_ = 0;
int rolling = 0;
int texlod = -1;
int quadlevels = 0;
int bboxes = 0;
int channels = 2;
int frequency = 22050;
int bitrate = 8;
float soundVolume = 0.5f;
float musicVolume = 0.5f;
float mouse = 0.0f;
float plane = 0.5f;
int cam_speed = 0;
int distance = 200;
int startmenu = 1;
float friction = 0.2f;
float restitution = 0.0f;
int shadows = 1;
int bloom = 1;
int lensflare = 1;
int dust = 1;
int wheel = 1;
int psystems = 25;
int weather = 1;
int blur = 1;
int contrast = 1;
float aniso = 0.0f;

namespace
{
CPSettings* g_settings = nullptr;

#define INT_SETTING(key, variable, value) {key, &variable, nullptr, value}
#define FLOAT_SETTING(key, variable, value) {key, nullptr, &variable, value}

const std::vector<CPSettings::Binding> kTable = {
    INT_SETTING("screenWidth", screenWidth, 640),
    INT_SETTING("screenHeight", screenHeight, 480),
    INT_SETTING("screenBPP", screenBPP, 16),
    INT_SETTING("fullScreen", fullScreen, 0),
    INT_SETTING("weight_div", weight_div, 0),
    INT_SETTING("static", static_, 0),
    INT_SETTING("rolling", rolling, 0),
    INT_SETTING("texlod", texlod, -1),
    INT_SETTING("quadlevels", quadlevels, 0),
    INT_SETTING("bboxes", bboxes, 0),
    INT_SETTING("channels", channels, 2),
    INT_SETTING("frequency", frequency, 22050),
    INT_SETTING("bitrate", bitrate, 8),
    FLOAT_SETTING("soundVolume", soundVolume, 0.5),
    FLOAT_SETTING("musicVolume", musicVolume, 0.5),
    FLOAT_SETTING("mouse", mouse, 0.0),
    FLOAT_SETTING("plane", plane, 0.5),
    INT_SETTING("cam_speed", cam_speed, 0),
    INT_SETTING("distance", distance, 200),
    INT_SETTING("startmenu", startmenu, 1),
    FLOAT_SETTING("friction", friction, 0.2),
    FLOAT_SETTING("restitution", restitution, 0.0),
    INT_SETTING("shadows", shadows, 1),
    INT_SETTING("bloom", bloom, 1),
    INT_SETTING("lensflare", lensflare, 1),
    INT_SETTING("dust", dust, 1),
    INT_SETTING("wheel", wheel, 1),
    INT_SETTING("psystems", psystems, 25),
    INT_SETTING("weather", weather, 1),
    INT_SETTING("blur", blur, 1),
    INT_SETTING("contrast", contrast, 1),
    FLOAT_SETTING("aniso", aniso, 0.0),
};

#undef INT_SETTING
#undef FLOAT_SETTING

// One holder per setting, as long as the registry holds on to its dators.
std::vector<CPSmartPtr<CPDator>>& Holders()
{
    static std::vector<CPSmartPtr<CPDator>> holders(kTable.size());
    return holders;
}
}

CPSettings* GetSettings() { return g_settings; }

const std::vector<CPSettings::Binding>& CPSettings::GetTable() { return kTable; }

void CPSettings::RestoreDefaults()
{
    for (const Binding& row : kTable) {
        if (row.intVariable)
            *row.intVariable = static_cast<int>(row.defaultValue);
        else
            *row.floatVariable = static_cast<float>(row.defaultValue);
    }
}

CPSettings::CPSettings() : m_dators(100)
{
    g_settings = this;
    RegisterAll();
}

CPSettings::~CPSettings()
{
    ReleaseAll();
    m_dators.clear();
    m_order.clear();
    // The registry made its dators, so it deletes them; nothing holds them now.
    for (CPDator* dator : m_owned)
        delete dator;
    m_owned.clear();
    if (g_settings == this)
        g_settings = nullptr;
}

void CPSettings::RegisterAll()
{
    auto& holders = Holders();
    for (size_t i = 0; i < kTable.size(); ++i) {
        const Binding& row = kTable[i];
        CPDator* dator = row.intVariable ? static_cast<CPDator*>(new CPIntDator(row.intVariable))
                                         : static_cast<CPDator*>(new CPFloatDator(row.floatVariable));
        m_owned.push_back(dator);
        holders[i] = dator;
        Set(row.key, holders[i]);
    }
}

void CPSettings::Set(const std::string& name, const CPSmartPtr<CPDator>& dator)
{
    auto [it, inserted] = m_dators.try_emplace(name);
    if (inserted)
        m_order.push_back(name);
    it->second = dator;
}

HRESULT CPSettings::Load(const std::string& path)
{
    CPFileReader reader(path);
    m_unreadable = false;
    if (FAILED(reader.Load())) {
        // A file that is there but cannot be read (no permission, a folder,
        // an I/O error) holds the player's settings: it must not be replaced
        // by the defaults at exit.
        if (PathExists(path)) {
            m_unreadable = true;
            GetMessageLog()->Print(0, "Settings file %s exists but cannot be read; the settings keep their "
                                      "values and the file will not be written\n",
                                   path.c_str());
        } else {
            GetMessageLog()->Print(1, "Settings file %s not read; the settings keep their values\n", path.c_str());
        }
        return E_FAIL;
    }
    // Whole lines, however long: a long line must never spill into a second one.
    const char* data = reader.GetData();
    size_t size = static_cast<size_t>(reader.GetDataSize());
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n')
            ++end;
        ParseLine(std::string(data + start, end - start));
        start = end + 1;
    }
    return S_OK;
}

void CPSettings::ParseLine(const std::string& line)
{
    if (line.empty())
        return;
    int mode = 0;
    std::string rest = line;
    if (rest[0] == '+' || rest[0] == '-') {
        mode = rest[0] == '+' ? 1 : -1;
        rest.erase(0, 1);
    }
    std::string name;
    std::string value;
    size_t equals = rest.find('=');
    if (!rest.empty() && equals != std::string::npos) {
        name = rest.substr(0, equals);
        value = rest.substr(equals + 1);
    } else {
        name = rest;
        value = std::to_string((mode + 1) / 2);
    }
    TrimString(name);
    TrimString(value);
    Apply(name, value, mode);
}

bool CPSettings::Apply(const std::string& name, const std::string& value, int mode)
{
    if (name.empty())
        return false;
    CPDator* dator = Find(name);
    if (!dator) {
        GetMessageLog()->Print(1, "Unknown setting %s ignored\n", name.c_str());
        return false;
    }
    // The sign only chose the value of a bare name; a given value is assigned.
    if (!dator->Assign(value)) {
        GetMessageLog()->Print(1, "Setting %s: \"%s\" is not a number; %s kept\n", name.c_str(), value.c_str(),
                               dator->ToString().c_str());
        return false;
    }
    return true;
}

HRESULT CPSettings::Save(const std::string& path) const
{
    if (m_unreadable) {
        GetMessageLog()->Print(0, "Settings file %s was not written: it could not be read at start-up and is left "
                                  "as it was\n",
                               path.c_str());
        return E_FAIL;
    }
    CPFileWriter writer(path, false);
    for (const std::string& name : m_order) {
        auto it = m_dators.find(name);
        if (it == m_dators.end() || !it->second)
            continue;
        std::string line = name + " = " + it->second->ToString() + "\r\n";
        writer.Write(line.data(), static_cast<int>(line.size()));
    }
    return writer.Save();
}

void CPSettings::ReleaseAll()
{
    for (auto& holder : Holders())
        holder = nullptr;
}

CPDator* CPSettings::Find(const std::string& name) const
{
    auto it = m_dators.find(name);
    return it == m_dators.end() ? nullptr : it->second.Get();
}
