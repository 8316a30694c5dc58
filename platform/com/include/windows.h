// The Windows API as far as this system uses it, implemented for Linux by
// the vemra_com library.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "guiddef.h"
#include "unknwn.h"
#include "oaidl.h"
#include "objbase.h"
#include "oleauto.h"
