#pragma once
// The physics task's script functions for the drop demo and its tests. They
// let a script stand up physics without a level; the game's scripts never
// see them (a level makes its own physics), so only a harness that runs the
// demo registers them:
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

// Registers the table at kEngineAdditionsOrder, once, before the scripts
// that use it load.
void InstallPhysicsScripting();
// The table, null-terminated.
const luaL_Reg* GetPhysicsScriptFunctions();
