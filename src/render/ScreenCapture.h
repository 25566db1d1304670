#pragma once
// Saving what the screen shows, for whole-program tests: the environment
// names when ("<number>:<path.png>", several separated by ";") and the
// renderer writes the back buffer there as a PNG.
//   KOVRANT_TEST_SAVE_LOADING: the loading screen at that percent.
//   KOVRANT_TEST_SAVE_FRAME:   the frame drawn in that kernel pass.
#include <string>

class GfxDevice;

// The path the variable gives for that number; false when it names none.
bool FindScreenCaptureRequest(const char* variable, int number, std::string& path);
// The back buffer as a PNG at the path; false (reported) when it cannot be
// read back or written. what names the picture in the report.
bool SaveBackBuffer(GfxDevice* device, const std::string& path, const char* what);
