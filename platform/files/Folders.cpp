#include "Folders.h"

#include <cerrno>

#include <sys/stat.h>

#include "AtomicFile.h"

namespace vemra::files {
namespace {

// 0 when `path` is a folder (a link to one counts), ENOTDIR when it is
// something else, else the errno of looking.
int FolderState(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

int MakeFolders(const std::string& folder, mode_t mode) {
    if (folder.empty() || folder == "/" || folder == ".") return 0;
    if (const int state = FolderState(folder); state != ENOENT) return state;
    if (const int error = MakeFolders(ParentFolder(folder), mode); error != 0) return error;
    // The mode is set again after making the folder: the process's umask
    // cuts it at mkdir, and a machine-wide folder made under umask 077 would
    // lock every other user out.
    if (mkdir(folder.c_str(), mode) == 0) return chmod(folder.c_str(), mode) == 0 ? 0 : errno;
    // Made by someone else meanwhile: fine if it is a folder.
    return errno == EEXIST ? FolderState(folder) : errno;
}

}  // namespace vemra::files
