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
const char* NameArgument(lua_State* L, int index)
{
    const char* name = lua_tostring(L, index);
    return name ? name : "";
}

// LockButton(interface, button name)
int LockButton(lua_State* L)
{
    CPInterface* interface = ToScriptObjectAs<CPInterface>(L, 1);
    const char* name = NameArgument(L, 2);
    if (interface)
        interface->LockButton(name);
    return 0;
}

// UnlockButton(interface, button name)
int UnlockButton(lua_State* L)
{
    CPInterface* interface = ToScriptObjectAs<CPInterface>(L, 1);
    const char* name = NameArgument(L, 2);
    if (interface)
        interface->UnlockButton(name);
    return 0;
}

// In engine-table order.
const luaL_Reg kInterfaceEngineFunctions[] = {
    {"LockButton", LockButton},
    {"UnlockButton", UnlockButton},
    {nullptr, nullptr},
};
}

const luaL_Reg* GetInterfaceEngineFunctions() { return kInterfaceEngineFunctions; }

void InstallInterfaceScripting()
{
    RegisterScriptTable(kEngineAdditionsOrder, kInterfaceEngineFunctions);
    InstallInterfaceInput();
}
