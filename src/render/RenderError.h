#pragma once
// Reports of failed device calls in the log's fixed form, with the name and
// description of the result code.
#include "platform/system/Result.h"

void ReportDeviceError(const char* sourceFile, int line, const char* call, HRESULT result);
// "DEVICELOST", "INVALIDCALL", ... or "0x%08X" for an unknown code.
const char* DeviceResultName(HRESULT result);
