#include "interface/InterfaceScripting.h"

#include "interface/Interface.h"
#include "interface/InterfaceList.h"
#include "script/ScriptObjects.h"
#include "script/ScriptTables.h"

// The interface is read through the script-object helpers: a destroyed
// interface, another object or no object at all reads as null and the
// function does nothing. A name that is not a string reads as "".

namespace
{
// LockButton(interface, button name), UnlockButton(interface, button name)
template <void (CPInterface::*Act)(const std::string&)> int WithButtonName(lua_State* L)
{
    CPInterface* interface = ToScriptObjectAs<CPInterface>(L, 1);
    const char* name = lua_tostring(L, 2);
    if (interface)
        (interface->*Act)(name ? name : "");
    return 0;
}

// In engine-table order.
const luaL_Reg kInterfaceEngineFunctions[] = {
    {"LockButton", WithButtonName<&CPInterface::LockButton>},
    {"UnlockButton", WithButtonName<&CPInterface::UnlockButton>},
    {nullptr, nullptr},
};
}

const luaL_Reg* GetInterfaceEngineFunctions() { return kInterfaceEngineFunctions; }

void InstallInterfaceScripting()
{
    RegisterScriptTable(kEngineAdditionsOrder, kInterfaceEngineFunctions);
    InstallInterfaceInput();
}
