; The Wordlark installer: the folder made by scripts/make-dist, installed for
; the user who runs it, without an administrator, into a folder of theirs
; (by default %LOCALAPPDATA%\Programs\Wordlark), with a Start-menu folder and
; an uninstaller registered in their Add/Remove Programs. The learnt words,
; the recent words and ime.ini, which every program the user types in
; writes, so stay in a folder the user owns. Built by scripts/make-package:
;
;   makensis -DDIST_DIR=DIR -DVERSION=X.Y.Z -DOUT_FILE=FILE -DFILE_LIST=NSH
;            [-DICON=ICO] wordlark.nsi
;
; FILE_LIST defines the macros WORDLARK_INSTALL_PROGRAM and
; WORDLARK_DELETE_PROGRAM for the program files, so that the uninstaller
; removes exactly what was installed. The user's data (ime.ini, learnt.db,
; recent.dat) is handled here: never replaced by an installation, kept by
; the uninstaller unless the user asks (the section "Your words and
; settings", or /REMOVEDATA with /S).

Unicode true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinMessages.nsh
!include WordFunc.nsh

!ifndef DIST_DIR | VERSION | OUT_FILE | FILE_LIST
  !error "define DIST_DIR, VERSION, OUT_FILE and FILE_LIST (scripts/make-package does)"
!endif
!include "${FILE_LIST}"

!define PRODUCT "Wordlark"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wordlark"
!define PRODUCT_KEY "Software\Wordlark"
!define MAIN_CLASS "wordlark_mainwindow_class"
; Owned by wordlark64.exe while it runs (app/companion/companion_main.cpp).
!define COMPANION_MUTEX "Local\wordlark64_companion"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Wordlark"
InstallDirRegKey HKCU "${PRODUCT_KEY}" "InstallDir"
; The user's own folders and registry: no administrator prompt.
RequestExecutionLevel user
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "The Wordlark developers"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, word completion for every Windows program.$\r$\n$\r$\nIt is installed for you alone, in a folder of yours, and needs no administrator. If ${PRODUCT} is running, it is closed first. Your learnt words, recent words and settings from an earlier installation are kept.$\r$\n$\r$\nClick Next to continue."
!if /FileExists "${DIST_DIR}/wordlark.chm"
  !define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\wordlark.chm"
  !define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the help"
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!endif
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed. Start it from the Start menu: a small toolbar appears and words are completed in every program."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "${PRODUCT} is removed. Your words and settings stay in the folder for a later installation unless you tick them here."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Asks a running Wordlark to exit and waits up to 10 s for its process to
; end (its window goes first, its files are free only after), so that the
; files can be replaced or removed and its settings are written first.
; Then waits up to 10 s more for the 64-bit companion, wordlark64.exe,
; which ends with it: the mutex it owns while it runs is ours once it has.
!macro CLOSE_WORDLARK un
  Function ${un}CloseWordlark
    Push $0
    Push $1
    Push $2
    FindWindow $0 "${MAIN_CLASS}"
    ${If} $0 <> 0
      DetailPrint "Closing the running ${PRODUCT}"
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
      ; SYNCHRONIZE: enough to wait for the process.
      System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
      ${If} $2 <> 0
        System::Call 'kernel32::WaitForSingleObject(p r2, i 10000)'
        System::Call 'kernel32::CloseHandle(p r2)'
      ${Else}
        StrCpy $1 0
        ${Do}
          FindWindow $0 "${MAIN_CLASS}"
          ${If} $0 = 0
          ${OrIf} $1 >= 100
            ${Break}
          ${EndIf}
          Sleep 100
          IntOp $1 $1 + 1
        ${Loop}
      ${EndIf}
    ${EndIf}
    ; SYNCHRONIZE: enough to wait for the mutex.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${COMPANION_MUTEX}") p .r2'
    ${If} $2 <> 0
      DetailPrint "Waiting for the ${PRODUCT} 64-bit companion to end"
      System::Call 'kernel32::WaitForSingleObject(p r2, i 10000) i .r1'
      ; WAIT_OBJECT_0, or WAIT_ABANDONED when its process ended holding it.
      ${If} $1 = 0
      ${OrIf} $1 = 0x80
        System::Call 'kernel32::ReleaseMutex(p r2)'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro CLOSE_WORDLARK ""
!insertmacro CLOSE_WORDLARK "un."

; Settings of an earlier installation whose db_list names the shipped
; english.db, without the common-word tiers: the tiers go right before it,
; in the same form of path, so that common words come first.
Function AddCommonTiers
  Push $0
  Push $1
  Push $2
  ReadINIStr $0 "$INSTDIR\ime.ini" "DBFile" "db_list"
  ${WordReplace} "$0" "common1.db" "" "+" $2
  ${If} $2 == $0
    StrCpy $1 ",$0,"
    ${WordReplace} "$1" ",./english.db," ",./common1.db,./common2.db,./common3.db,./english.db," "+" $1
    ${WordReplace} "$1" ",.\english.db," ",.\common1.db,.\common2.db,.\common3.db,.\english.db," "+" $1
    ${WordReplace} "$1" ",$INSTDIR\english.db," ",$INSTDIR\common1.db,$INSTDIR\common2.db,$INSTDIR\common3.db,$INSTDIR\english.db," "+" $1
    StrCpy $1 $1 -1 1
    ${If} $1 != $0
      DetailPrint "Adding the common-word dictionaries to db_list"
      WriteINIStr "$INSTDIR\ime.ini" "DBFile" "db_list" $1
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  Call CloseWordlark
  SetOutPath "$INSTDIR"
  !insertmacro WORDLARK_INSTALL_PROGRAM

  ; The user's data: installed only where there is none yet.
  SetOverwrite off
  File "${DIST_DIR}/ime.ini"
  File "${DIST_DIR}/learnt.db"
  File "${DIST_DIR}/pairs.db"
  SetOverwrite on
  Call AddCommonTiers
  ${IfNot} ${FileExists} "$INSTDIR\recent.dat"
    ; An empty file reads as no recent words; with it, every data file is
    ; there from the start, with the rights of the folder the user owns.
    FileOpen $0 "$INSTDIR\recent.dat" w
    FileClose $0
  ${EndIf}

  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext current
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\wordlark.exe" "" \
      "$INSTDIR\wordlark.exe" 0 SW_SHOWNORMAL "" "Word completion for every program"
  !if /FileExists "${DIST_DIR}/wordlark.chm"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk" "$INSTDIR\wordlark.chm"
  !endif
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "The Wordlark developers"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\wordlark.exe"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.${PRODUCT}" UnSecProgram
  SectionIn RO
  Call un.CloseWordlark
  ; A program the user typed in may still hold the hook library: then it
  ; goes at the next restart.
  !insertmacro WORDLARK_DELETE_PROGRAM
  Delete "$INSTDIR\uninstall.exe"

  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKCU "${UNINST_KEY}"
  DeleteRegKey HKCU "${PRODUCT_KEY}"
SectionEnd

Section /o "un.Your words and settings" UnSecData
  Delete "$INSTDIR\learnt.db"
  Delete "$INSTDIR\pairs.db"
  Delete "$INSTDIR\recent.dat"
  Delete "$INSTDIR\ime.ini"
SectionEnd

Section "-un.Folder"
  ; Only an empty folder goes: the user's data or dictionaries of their own
  ; keep it.
  RMDir "$INSTDIR"
  ${If} ${RebootFlag}
    RMDir /REBOOTOK "$INSTDIR"
  ${EndIf}
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecProgram} "The program, its help and the English dictionaries."
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecData} "Your learnt dictionary (learnt.db), which word followed which (pairs.db), your recent words (recent.dat) and your settings (ime.ini). Leave unticked to keep them for a later installation."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
  ; /REMOVEDATA removes the user's data too, for a silent uninstall.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecData}
  ${EndIf}
FunctionEnd
