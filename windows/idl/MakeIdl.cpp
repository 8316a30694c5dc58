// Writes the interface-definition text of VEMRACORELib, VEMRA and IVEMRA for
// the Windows interface compiler, from the same one description that the
// platform's own type library is written from. Usage: vemra_makeidl OUTPUT.idl
#include <fstream>
#include <iostream>
#include <string>

#include "VEMRACoreDescription.h"

namespace {

// "{XXXXXXXX-...}" -> "XXXXXXXX-...": the interface language writes GUIDs bare.
std::string Bare(const std::string& braced) {
    return braced.substr(1, braced.size() - 2);
}

void WriteInterface(std::ostream& out) {
    out << "[\n"
           "    object,\n"
           "    uuid("
        << Bare(IVEMRA_IID)
        << "),\n"
           "    dual,\n"
           "    oleautomation,\n"
           "    helpstring(\"" IVEMRA_HELPSTRING
           "\"),\n"
           "    pointer_default(unique)\n"
           "]\n"
           "interface " IVEMRA_NAME " : IDispatch\n{\n";
    // One get and one put per property, in slot order.
#define WRITE_PROPERTY(Name, DispId, HelpString)                                                                      \
    out << "    [propget, id(" << DispId                                                                              \
        << "), helpstring(\"" HelpString "\")] HRESULT " #Name "([out, retval] double* " IVEMRA_PARAMETER_NAME ");\n" \
        << "    [propput, id(" << DispId << ")] HRESULT " #Name "([in] double " IVEMRA_PARAMETER_NAME ");\n";
    IVEMRA_PROPERTIES(WRITE_PROPERTY)
#undef WRITE_PROPERTY
    out << "};\n\n";
}

void WriteLibrary(std::ostream& out) {
    out << "[\n"
           "    uuid("
        << Bare(VEMRACORELIB_LIBID)
        << "),\n"
           "    version("
        << VEMRACORELIB_VERSION_MAJOR << '.' << VEMRACORELIB_VERSION_MINOR
        << "),\n"
           "    lcid("
        << VEMRACORELIB_LCID
        << "),\n"
           "    helpstring(\"" VEMRACORELIB_HELPSTRING
           "\")\n"
           "]\n"
           "library " VEMRACORELIB_NAME
           "\n{\n"
           "    importlib(\"" VEMRACORELIB_IMPORTLIB
           "\");\n\n"
           "    [\n"
           "        uuid("
        << Bare(VEMRA_CLASS_CLSID)
        << "),\n"
           "        helpstring(\"" VEMRA_CLASS_HELPSTRING
           "\")\n"
           "    ]\n"
           "    coclass " VEMRA_CLASS_NAME
           "\n    {\n"
           "        [default] interface " IVEMRA_NAME
           ";\n"
           "    };\n"
           "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vemra_makeidl OUTPUT.idl\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// VEMRACore type library. Written by vemra_makeidl from the interface\n"
           "// description of the component server; do not edit.\n"
           "import \"oaidl.idl\";\n"
           "import \"ocidl.idl\";\n\n";
    WriteInterface(out);
    WriteLibrary(out);
    out.close();
    if (!out) {
        std::cerr << "vemra_makeidl: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
