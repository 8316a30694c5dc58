; Setup program of the VEMRA2 Calculator for Windows: the calculator, its
; VEMRACore component library registered for COM clients, a Start-menu entry,
; an installed-programs entry and an uninstaller that removes all of it. The
; worksheet functions come along in the program folder: the LibreOffice
; extension vemra.oxt, with a Start-menu entry that opens it (LibreOffice's
; extension manager asks the user), and the Excel add-ins, which the user adds
; in Excel. The setup changes no setting of either program.
; ARCH x86_64 makes the setup for 64-bit Windows, which also installs the
; 32-bit library for 32-bit clients such as 32-bit spreadsheets; ARCH i686
; makes the one for 32-bit Windows.
; makensis defines: ARCH, VERSION, PUBLISHER, CALCULATOR, DLL, DLL32 (x86_64
; only), OXT (the LibreOffice extension), XLL32 and XLL64 (x86_64 only; the
; 32-bit and 64-bit Excel add-ins), REGISTRY (the generated include of registry entries), TEXTS (the
; generated include of the setup's own texts in each language), LICENCE (the
; licence text that goes with the programs), ICON (the calculator's icon, for
; the setup and the uninstaller too), OUTFILE, SETUP64 (the name of the 64-bit
; setup, which the 32-bit one points to); SIGN, where given, is a command that
; signs the file named after it in place: the uninstaller before it is packed,
; then the setup itself.
; Runs silently with /S, and so does its uninstaller.
; Its pages speak the user's language where it is one of the six below, else
; English, with no question asked: the setup system chooses the loaded
; language of the user's interface language.
Unicode true
; A text of its own missing in a language is an error.
!pragma warning error 6040
!if "${ARCH}" == "x86_64"
    Target amd64-unicode
!else if "${ARCH}" == "i686"
    Target x86-unicode
!else
    !error "ARCH is x86_64 or i686, not ${ARCH}"
!endif
ManifestSupportedOS all
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifdef SIGN
    !uninstfinalize '"${SIGN}" "%1"' = 0
    !finalize '"${SIGN}" "%1"' = 0
!endif

!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "x64.nsh"
!include "${REGISTRY}"

!define PRODUCT "VEMRA2 Calculator"
!define INSTALL_FOLDER "VEMRA"
!define PROGRAM "VEMRA2Calculator.exe"
!define LIBRARY "VEMRACore.dll"
!define SHORTCUT "VEMRA2 Calculator.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VEMRA"
!define UNINSTALLER "Uninstall VEMRA2 Calculator.exe"
!define LICENCE_FILE "LICENSE.txt"
!define EXTENSION "vemra.oxt"
!define EXTENSION_SHORTCUT "Add VEMRA functions to LibreOffice.lnk"
!define ADDIN32 "VEMRA-x86.xll"
!define ADDIN64 "VEMRA-x64.xll"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
!if "${ARCH}" == "x86_64"
    InstallDir "$PROGRAMFILES64\${INSTALL_FOLDER}"
!else
    InstallDir "$PROGRAMFILES\${INSTALL_FOLDER}"
!endif
; A setup run again offers the folder of the copy installed last.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(StartProgramText)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartCalculator
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; English first: the language of a user whose language is none of these.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "Arabic"
!include "${TEXTS}"

; The setup runs with administrator rights, which a program it starts would
; inherit. Explorer hands the start to the shell that is already running,
; which starts the calculator as the user who is signed in.
Function StartCalculator
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM}"'
FunctionEnd

!if "${ARCH}" == "x86_64"
Var Folder32

; The program files folder of 32-bit programs into $Folder32 (this program's
; own $PROGRAMFILES32 is the 64-bit one), for the setup and the uninstaller.
!macro DefineFindFolder32 un
Function ${un}FindFolder32
    ReadRegStr $Folder32 HKLM "Software\Microsoft\Windows\CurrentVersion" "ProgramFilesDir (x86)"
    ${If} $Folder32 == ""
        MessageBox MB_ICONSTOP "$(NoFolder32Text)" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    StrCpy $Folder32 "$Folder32\${INSTALL_FOLDER}"
FunctionEnd
!macroend
!insertmacro DefineFindFolder32 ""
!insertmacro DefineFindFolder32 "un."

Function .onInit
    SetRegView 64
    Call FindFolder32
FunctionEnd

; An earlier setup installed the component library alone, in folders named
; VEMRACore. Its uninstaller would remove the registration this setup makes,
; so its files and its installed-programs entry go; the registration is
; written again below with this setup's paths.
!define COMPONENT_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VEMRACore"
Function RemoveComponentSetup
    ReadRegStr $0 HKLM "${COMPONENT_UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
        Return
    ${EndIf}
    DetailPrint "$(RemovingComponentSetupText)"
    Delete "$0\VEMRACore.dll"
    Delete "$0\Uninstall VEMRACore.exe"
    RMDir "$0"
    ReadRegStr $1 HKLM "Software\Microsoft\Windows\CurrentVersion" "ProgramFilesDir (x86)"
    Delete "$1\VEMRACore\VEMRACore.dll"
    RMDir "$1\VEMRACore"
    DeleteRegKey HKLM "${COMPONENT_UNINSTALL_KEY}"
FunctionEnd

Function un.onInit
    SetRegView 64
    Call un.FindFolder32
FunctionEnd
!else
; On 64-bit Windows the 64-bit setup installs both libraries; two setups that
; register the same classes would undo each other's registration.
Function .onInit
    ${If} ${RunningX64}
        MessageBox MB_ICONSTOP "$(Only32BitText)" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd
!endif

Section "${PRODUCT}"
!if "${ARCH}" == "x86_64"
    Call RemoveComponentSetup
!endif
    ; The library of this setup's architecture registers itself.
    SetOutPath "$INSTDIR"
    File "/oname=${PROGRAM}" "${CALCULATOR}"
    File "/oname=${LIBRARY}" "${DLL}"
    File "/oname=${LICENCE_FILE}" "${LICENCE}"
    File "/oname=${EXTENSION}" "${OXT}"
    File "/oname=${ADDIN32}" "${XLL32}"
!if "${ARCH}" == "x86_64"
    File "/oname=${ADDIN64}" "${XLL64}"
!endif
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    ClearErrors
    RegDLL "$INSTDIR\${LIBRARY}"
    ${If} ${Errors}
        DetailPrint "$(RegisteringFailedText)"
        SetErrorLevel 3
    ${EndIf}

!if "${ARCH}" == "x86_64"
    ; A 32-bit library cannot be loaded by this program: its entries go into
    ; the 32-bit registry view from the library's own table.
    SetOutPath "$Folder32"
    File "/oname=${LIBRARY}" "${DLL32}"
    SetRegView 32
    !insertmacro VEMRACoreWriteEntries32 "$Folder32\${LIBRARY}" "$Folder32"
    SetRegView 64
    SetOutPath "$INSTDIR"
!endif

    ; For every user of the machine.
    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
    ; Opening the extension hands it to LibreOffice, which offers to add it.
    CreateShortcut "$SMPROGRAMS\${EXTENSION_SHORTCUT}" "$INSTDIR\${EXTENSION}"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${PROGRAM}",0'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Whether the installed-programs entry names this uninstaller's folder, in
; $Owner ("1" or ""). A copy installed later into another folder takes over the
; entry, the Start-menu entry, the registration and the 32-bit library's folder;
; an older copy's uninstaller then leaves them to it. With no entry at all,
; nothing else claims them.
Var Owner
Function un.FindOwner
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $Owner ""
    ${If} $0 == ""
    ${OrIf} $0 == $INSTDIR
        StrCpy $Owner 1
    ${EndIf}
FunctionEnd

; Removes the library's registration in the registry view chosen, where it
; names MODULE or no file at all (then only what a failed or missing library
; left behind goes); another copy's registration stays.
!macro RemoveRegistration MODULE
    ReadRegStr $0 HKLM "${VEMRACORE_MODULE_KEY}" ""
    ${If} $0 == ""
    ${OrIf} $0 == "${MODULE}"
        !insertmacro VEMRACoreDeleteEntries
    ${Else}
        DetailPrint "$(StaysRegisteredText)"
    ${EndIf}
!macroend

Section "Uninstall"
    Call un.FindOwner
    ; The library removes its own entries, where they are its own.
    ReadRegStr $0 HKLM "${VEMRACORE_MODULE_KEY}" ""
    ${If} $0 == "$INSTDIR\${LIBRARY}"
        UnRegDLL "$INSTDIR\${LIBRARY}"
    ${EndIf}
    !insertmacro RemoveRegistration "$INSTDIR\${LIBRARY}"
!if "${ARCH}" == "x86_64"
    ${If} $Owner == 1
        SetRegView 32
        !insertmacro RemoveRegistration "$Folder32\${LIBRARY}"
        SetRegView 64
        Delete "$Folder32\${LIBRARY}"
        RMDir "$Folder32"
    ${EndIf}
!endif

    Delete "$INSTDIR\${PROGRAM}"
    Delete "$INSTDIR\${LIBRARY}"
    Delete "$INSTDIR\${LICENCE_FILE}"
    Delete "$INSTDIR\${EXTENSION}"
    Delete "$INSTDIR\${ADDIN32}"
    Delete "$INSTDIR\${ADDIN64}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ${If} $Owner == 1
        SetShellVarContext all
        Delete "$SMPROGRAMS\${SHORTCUT}"
        Delete "$SMPROGRAMS\${EXTENSION_SHORTCUT}"
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${EndIf}
SectionEnd
