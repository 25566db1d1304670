#pragma once
// Reads the records of a ".lvl" file (LevelFileWriter.h gives the layout) up
// to its road splines, which their own reader takes from the same cursor.
// Every count and string length is checked against the bytes that remain
// before anything is allocated, so a truncated or damaged file fails cleanly.
#include <string>

#include "core/FileReader.h"
#include "race/LevelFileWriter.h"

// Fills header, lights and objects of out and reads the spline count. False,
// with the reason in words, when a count is negative or larger than the rest
// of the file can hold, or any read runs past the end.
bool ReadLevelRecords(CPFileReader& in, LevelFile& out, int32_t& splineCount, std::string& reason);

// Whether every number of the record is finite (a record that is not cannot
// be placed).
bool IsFiniteLevelObject(const LevelObject& object);
