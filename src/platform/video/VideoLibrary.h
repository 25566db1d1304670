#pragma once
// What the video reader and writer share of FFmpeg's libraries.
#include <string>

// The libraries report nothing on standard error: our own reasons are
// reported, and a broken file would otherwise flood it.
void SilenceVideoLibraryLog();
// The text of a library error code.
std::string VideoLibraryError(int code);
