// Writes the setup program's include file of registry entries from the
// library's own registration tables: a macro that writes the class and type
// library entries into the registry view the script has chosen, and one that
// removes them, and the key whose default value names the library file that
// the class is registered with. Usage: vemra_makensis OUTPUT.nsh
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "VEMRACoreRegistry.h"

namespace {

using vemra::server::RegistryEntry;

// Machine-wide classes, as HKEY_CLASSES_ROOT shows them.
constexpr std::string_view ClassesRoot = "HKLM";
constexpr std::string_view ClassesPrefix = "Software\\Classes\\";
// A value written and deleted again: the only way the script language has to
// create a key without a value.
constexpr std::string_view PlaceholderValue = "VEMRACoreKey";

// A double-quoted string of the script language: '$' and '"' escaped.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '$')
            out += "$$";
        else if (c == '"')
            out += "$\\\"";
        else
            out += c;
    }
    return out + "\"";
}

// Entry data with the markers replaced by the macro's parameters.
std::string DataArgument(const char* data) {
    const std::string_view text = data;
    if (text == vemra::server::ModulePathMarker) return "\"${MODULE}\"";
    if (text == vemra::server::ModuleFolderMarker) return "\"${FOLDER}\"";
    return Quoted(text);
}

std::string KeyArgument(std::string_view key) {
    return Quoted(std::string(ClassesPrefix) + std::string(key));
}

void WriteEntries(std::ostream& out, std::span<const RegistryEntry> entries) {
    for (const RegistryEntry& entry : entries) {
        const std::string key = KeyArgument(entry.key);
        const std::string name = Quoted(entry.valueName ? entry.valueName : "");
        if (entry.data) {
            out << "    WriteRegStr " << ClassesRoot << ' ' << key << ' ' << name << ' ' << DataArgument(entry.data)
                << "\n";
        } else {
            out << "    WriteRegNone " << ClassesRoot << ' ' << key << ' ' << Quoted(PlaceholderValue) << "\n";
            out << "    DeleteRegValue " << ClassesRoot << ' ' << key << ' ' << Quoted(PlaceholderValue) << "\n";
        }
    }
}

// The key of the class entry that names the library file.
std::string_view ModuleKey(std::span<const RegistryEntry> entries) {
    for (const RegistryEntry& entry : entries)
        if (entry.data && std::string_view(entry.data) == vemra::server::ModulePathMarker && !entry.valueName)
            return entry.key;
    return {};
}

void WriteDeletions(std::ostream& out, std::span<const char* const> trees) {
    for (const char* tree : trees) out << "    DeleteRegKey " << ClassesRoot << ' ' << KeyArgument(tree) << "\n";
}

void WriteInclude(std::ostream& out) {
    out << "; VEMRACore's registry entries, written by vemra_makensis from the library's own\n"
           "; registration tables. Generated at build time: do not edit.\n"
           "; Use after SetRegView. MODULE is the library file, FOLDER the folder that holds it.\n\n";
    out << "; The key whose default value names the library file the class is registered with.\n";
    out << "!define VEMRACORE_MODULE_KEY " << KeyArgument(ModuleKey(vemra::server::ClassEntries)) << "\n\n";
    out << "!macro VEMRACoreWriteEntries32 MODULE FOLDER\n";
    WriteEntries(out, vemra::server::ClassEntries);
    WriteEntries(out, vemra::server::TypeLibEntries32);
    out << "!macroend\n\n";
    out << "!macro VEMRACoreDeleteEntries\n";
    WriteDeletions(out, vemra::server::ClassTrees);
    WriteDeletions(out, vemra::server::TypeLibTrees);
    out << "    DeleteRegKey /ifempty " << ClassesRoot << ' ' << KeyArgument(vemra::server::TypeLibKey) << "\n";
    out << "!macroend\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vemra_makensis OUTPUT.nsh\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    WriteInclude(out);
    out.close();
    if (!out) {
        std::cerr << "vemra_makensis: cannot write " << argv[1] << "\n";
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
