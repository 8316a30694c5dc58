// The one description of the VEMRACore type library: the library, the class
// VEMRA and its dual interface IVEMRA (names, DISPIDs, help strings and slot
// order). The client header, the type library built into VEMRACore and its
// .tlb file are all produced from this file, so they cannot disagree.
#pragma once

// Library VEMRACORELib.
#define VEMRACORELIB_NAME "VEMRACORELib"
#define VEMRACORELIB_LIBID "{0D071355-A55A-422E-B1E8-3C5069F12E41}"
#define VEMRACORELIB_HELPSTRING "VEMRACore 2.1 Type Library"
#define VEMRACORELIB_VERSION_MAJOR 2
#define VEMRACORELIB_VERSION_MINOR 1
#define VEMRACORELIB_LCID 0
#define VEMRACORELIB_IMPORTLIB "stdole2.tlb"

// Class VEMRA, whose one and default interface is IVEMRA.
#define VEMRA_CLASS_NAME "VEMRA"
#define VEMRA_CLASS_CLSID "{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}"
#define VEMRA_CLASS_HELPSTRING "VEMRA Class"

// Interface IVEMRA: dual, derived from IDispatch.
#define IVEMRA_NAME "IVEMRA"
#define IVEMRA_IID "{9E533CFE-A962-45F7-AABF-CF2378EC8958}"
#define IVEMRA_HELPSTRING "IVEMRA Interface"
#define IVEMRA_PARAMETER_NAME "pVal"
// Slots of IUnknown (3) and IDispatch (4) come first.
#define IVEMRA_FIRST_SLOT 7

// The six double properties in slot order: each has a get slot and then a
// put slot, both under the property's DISPID. Only the get carries the help string.
#define IVEMRA_PROPERTIES(X)                          \
    X(Glucose, 1, "property Glucose")                 \
    X(Insulin, 2, "property Insulin")                 \
    X(SpecificInsulin, 3, "property SpecificInsulin") \
    X(CPeptide, 4, "property CPeptide")               \
    X(PercentB, 5, "property PercentB")               \
    X(PercentS, 6, "property PercentS")
