// Writes the VEMRACore type library (the platform's text form) from the one
// description of VEMRACORELib, VEMRA and IVEMRA.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "VEMRACoreDescription.h"

// The exit status tells a build step what went wrong: 2 for wrong usage, 1 for a file that could
// not be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vemra_maketypelib OUTPUT.tlb\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "VEMRA-TYPELIB 1\n"
        << "library " VEMRACORELIB_NAME " " VEMRACORELIB_LIBID " " << VEMRACORELIB_VERSION_MAJOR << '.'
        << VEMRACORELIB_VERSION_MINOR << ' ' << VEMRACORELIB_LCID << " win32 \"" VEMRACORELIB_HELPSTRING "\"\n"
        << "importlib " VEMRACORELIB_IMPORTLIB "\n"
        << "coclass " VEMRA_CLASS_NAME " " VEMRA_CLASS_CLSID " \"" VEMRA_CLASS_HELPSTRING "\" " IVEMRA_NAME "\n"
        << "interface " IVEMRA_NAME " " IVEMRA_IID " dual IDispatch \"" IVEMRA_HELPSTRING "\"\n";
    // The counter runs on through all properties, two slots each: property n, counted from 0, gets
    // IVEMRA_FIRST_SLOT + 2n for its get and one more for its put. Reordering IVEMRA_PROPERTIES
    // therefore renumbers the slots.
    int slot = IVEMRA_FIRST_SLOT;
#define WRITE_PROPERTY(Name, DispId, HelpString)                     \
    out << "propget " #Name " " << DispId << ' ' << slot++           \
        << " double " IVEMRA_PARAMETER_NAME " \"" HelpString "\"\n"; \
    out << "propput " #Name " " << DispId << ' ' << slot++ << " double " IVEMRA_PARAMETER_NAME " \"\"\n";
    IVEMRA_PROPERTIES(WRITE_PROPERTY)
#undef WRITE_PROPERTY
    out.close();
    // Stream errors persist, so this one check after close covers a failed open, write or final
    // flush.
    if (!out) {
        std::cerr << "vemra_maketypelib: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
