#pragma once
// Reports of the image and effect loaders. The platform layer sits below the
// message log, so it reports through a sink that the program installs (the
// core connects it to the message log); without one, reports go to standard
// error, so a failure is never silent.
#include <string>

using GfxReportSink = void (*)(int level, const std::string& text);

// Null restores the standard-error sink. Returns the previous sink.
GfxReportSink GfxSetReportSink(GfxReportSink sink);

void GfxReport(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
