; Setup program of the VEMRACore component library for 64-bit Windows: both
; library files, each in the program files folder of its architecture, and
; registered so that 32-bit and 64-bit clients create the class by its ProgID.
; makensis defines: VERSION, PUBLISHER, DLL64, DLL32, REGISTRY (the generated
; include of registry entries), OUTFILE. Runs silently with /S.
Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "${REGISTRY}"

!define PRODUCT "VEMRACore"
!define INSTALL_FOLDER "VEMRACore"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VEMRACore"
!define UNINSTALLER "Uninstall VEMRACore.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${INSTALL_FOLDER}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Folder32

; The program files folder of 32-bit programs into $Folder32 (this program's
; own $PROGRAMFILES32 is the 64-bit one), for the setup and the uninstaller.
!macro DefineFindFolder32 un
Function ${un}FindFolder32
    ReadRegStr $Folder32 HKLM "Software\Microsoft\Windows\CurrentVersion" "ProgramFilesDir (x86)"
    StrCmp $Folder32 "" 0 +4
        MessageBox MB_ICONSTOP "The program files folder of 32-bit programs is not known." /SD IDOK
        SetErrorLevel 2
        Quit
    StrCpy $Folder32 "$Folder32\${INSTALL_FOLDER}"
FunctionEnd
!macroend
!insertmacro DefineFindFolder32 ""
!insertmacro DefineFindFolder32 "un."

Function .onInit
    SetRegView 64
    Call FindFolder32
FunctionEnd

Function un.onInit
    SetRegView 64
    Call un.FindFolder32
FunctionEnd

Section "VEMRACore"
    ; The 64-bit library registers itself.
    SetOutPath "$INSTDIR"
    File "/oname=VEMRACore.dll" "${DLL64}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    ClearErrors
    RegDLL "$INSTDIR\VEMRACore.dll"
    IfErrors 0 +3
        DetailPrint "Registering $INSTDIR\VEMRACore.dll failed"
        SetErrorLevel 3

    ; A 32-bit library cannot be loaded by this program: its entries go into
    ; the 32-bit registry view from the library's own table.
    SetOutPath "$Folder32"
    File "/oname=VEMRACore.dll" "${DLL32}"
    SetRegView 32
    !insertmacro VEMRACoreWriteEntries32 "$Folder32\VEMRACore.dll" "$Folder32"
    SetRegView 64

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; The 64-bit library removes its own entries; whatever a failed or
    ; missing library left behind goes as well, in both views.
    UnRegDLL "$INSTDIR\VEMRACore.dll"
    !insertmacro VEMRACoreDeleteEntries
    SetRegView 32
    !insertmacro VEMRACoreDeleteEntries
    SetRegView 64

    Delete "$INSTDIR\VEMRACore.dll"
    Delete "$Folder32\VEMRACore.dll"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$Folder32"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
