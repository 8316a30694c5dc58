#pragma once

#include <windows.h>

namespace vemra::server {

// Hands the thread an Automation error record (source: the ProgID registered
// for CLSID_VEMRA; description: `message`, a text in the system code page)
// and returns CTL_E_INVALIDPROPERTYVALUE (0x800A017C, error 380).
HRESULT ReportError(const char* message);

}  // namespace vemra::server
