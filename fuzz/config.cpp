// Fuzz target: config.cfg as the settings registry reads it. Whatever it
// holds, what the registry then saves reads back to the same values.
#include "FuzzSupport.h"

#include "core/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FuzzEnterGameFolder();
    static CPSettings* settings = [] {
        auto* registry = new CPSettings;
        registry->RegisterAll();
        return registry;
    }();
    CPSettings::RestoreDefaults();
    FuzzWriteFile("config.cfg", data, size);
    FUZZ_CHECK(settings->Load("config.cfg") == S_OK);
    FUZZ_CHECK(settings->Save("config.cfg") == S_OK);
    std::vector<std::string> first;
    for (const std::string& name : settings->GetNames())
        first.push_back(settings->Find(name)->ToString());
    CPSettings::RestoreDefaults();
    FUZZ_CHECK(settings->Load("config.cfg") == S_OK);
    size_t i = 0;
    for (const std::string& name : settings->GetNames())
        FUZZ_CHECK(settings->Find(name)->ToString() == first[i++]);
    return 0;
}
