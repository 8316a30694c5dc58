// Where this platform keeps HKEY_CLASSES_ROOT: the user's own registry file,
// read over a machine-wide one that serves every user of the machine, as
// Windows serves a class from the machine's classes unless the user's own
// registration overrides it. Changes go to the user's file.
#pragma once

#include <string>

#include <windef.h>

namespace vemra::platform {

// $VEMRA_REGISTRY, else $XDG_DATA_HOME/vemra/registry.reg, else
// ~/.local/share/vemra/registry.reg.
std::string RegistryFilePath();

// $VEMRA_MACHINE_REGISTRY, else the file named when the platform was built
// (/var/lib/vemra/registry.reg).
std::string MachineRegistryFilePath();

// Makes every registry change this process makes while the object lives one
// change of the file: the file's lock is held from the start to the end, the
// changes go to the registry as read at the start (and reads see them), and
// Commit writes the file once. Another process's changes then come wholly
// before or wholly after, so that registrations and unregistrations that run
// at the same time leave the file as one of their orders would. Without
// Commit nothing is written. One at a time in a process.
class RegistryTransaction {
public:
    RegistryTransaction();
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    // ERROR_SUCCESS when the transaction holds the file; else the error of the
    // lock or of reading the file (reported as any read reports it), and each
    // change then goes to the file by itself, as without a transaction.
    LONG Begun() const { return begun_; }
    // Writes the changes; a Win32 error code. Nothing is written when nothing changed.
    LONG Commit();

private:
    bool holding_ = false;  // this object opened the transaction, which is still open
    LONG begun_;
};

}  // namespace vemra::platform
