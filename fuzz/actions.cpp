// Fuzz target: the key bindings file "Actions.cfg", read and written back.
#include "ActionsRoundTrip.h"
#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FUZZ_CHECK(actions_fuzz::CheckRoundTrip(reinterpret_cast<const char*>(data), size).empty());
    return 0;
}
