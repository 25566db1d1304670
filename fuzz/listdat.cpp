// Fuzz target: the script list "Data\Scripts\list.dat" (names, kinds and
// subscriptions) as the script manager reads it. One script of the folder
// exists, so names that reach it load a real state.
#include "FuzzSupport.h"

#include <sys/stat.h>

#include "script/ScriptManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FuzzEnterGameFolder();
    static const bool folders = [] {
        ::mkdir("Data", 0755);
        ::mkdir("Data/Scripts", 0755);
        const std::string script = "Update()\n";
        FuzzWriteFile("Data/Scripts/a.lua", reinterpret_cast<const uint8_t*>(script.data()), script.size());
        return true;
    }();
    (void)folders;
    FuzzWriteFile("Data/Scripts/list.dat", data, size);
    CPScriptManager manager;
    manager.LoadScriptList();
    FUZZ_CHECK(manager.GetScriptCount() <= size);
    return 0;
}
