// Fuzz target: Actions.cfg as the input task reads it, and the text it
// would write back, read once more.
#include "FuzzSupport.h"

#include "input/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FuzzEnterGameFolder();
    FuzzWriteFile("Actions.cfg", data, size);
    CNInput input;
    FUZZ_CHECK(input.LoadActionBindings("Actions.cfg") == S_OK);
    const std::string text = input.FormatActionBindings();
    FuzzWriteFile("Actions.cfg", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    CNInput again;
    FUZZ_CHECK(again.LoadActionBindings("Actions.cfg") == S_OK);
    return 0;
}
