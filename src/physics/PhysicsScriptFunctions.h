#pragma once
// The physics task's engine functions for scripts. They let a script stand
// up a level's physics without the level loader:
//   CreatePhysicsWorld()            a new world; the physics task joins the
//                                   kernel (priority 400) when it is not
//                                   running. true when the world exists.
//   BuildLevelCollision(object)     the level grid from the object's mesh,
//                                   placed as the object is. true when the
//                                   grid holds triangles.
//   AddPhysicsObject(object, x, y, z)
//                                   places the object, makes its body from its
//                                   physics data (material 0) and lets its
//                                   pose follow the body. true when it has a
//                                   body.
//   GetPhysicsBodyPosition(object)  x, y, z of its rigid body; nothing
//                                   without one.
//   GetGroundHeight(x, y, z)        the level's ground height near the point.
#include <lua5.1/lua.hpp>

// Registers the table at kEngineAdditionsOrder, once. Call at start-up,
// before the scripts load.
void InstallPhysicsScripting();
// The table, null-terminated.
const luaL_Reg* GetPhysicsScriptFunctions();
