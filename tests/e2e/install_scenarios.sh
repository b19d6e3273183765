# Cases of the Windows package made by scripts/make-package: the
# installer, used silently in the run's throwaway prefix, and the portable zip.

inst_package=$root/build/package
inst_dist=$root/build/dist
# The installer installs for the user who runs it: their registry, their
# Start menu, their folder.
inst_uninst_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Wordlark'
inst_menu="Microsoft/Windows/Start Menu/Programs/Wordlark"

# The one file of build/package matching $1, printed.
inst_package_file() {
  local found=("$inst_package"/$1)
  if [ "${#found[@]}" -ne 1 ] || [ ! -f "${found[0]}" ]; then
    fail "expected one $inst_package/$1 (scripts/make-package makes it); found: ${found[*]}"
    return 1
  fi
  printf '%s' "${found[0]}"
}

# The folder C:\$1 of the prefix, as a Unix path.
inst_unix() { printf '%s/drive_c/%s' "$WINEPREFIX" "${1//\\//}"; }

# A folder of the prefix's user by its environment variable (LOCALAPPDATA,
# APPDATA), as a Unix path.
inst_user_folder() {
  local win
  win=$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')
  case $win in
    [Cc]:\\*) inst_unix "${win#?:\\}" ;;
    *) fail "%$1% is '$win', not a folder on C:"; return 1 ;;
  esac
}

# Polls a command for up to $1 tenths of a second.
inst_wait() {
  local n=$1
  shift
  while [ "$n" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    n=$((n - 1))
  done
  "$@"
}

inst_registered() { wine reg query "$inst_uninst_key" /v UninstallString >/dev/null 2>&1; }
inst_unregistered() { ! inst_registered; }
inst_gone() { [ ! -e "$1" ]; }
inst_has() { [ -e "$1" ]; }

# The names in a folder, one line, sorted.
inst_names() { (cd "$1" 2>/dev/null && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' '); }

# The files the package was made of: the dist folder but its recent words.
inst_dist_names() { (cd "$inst_dist" && find . -mindepth 1 ! -name recent.dat -printf '%P\n' | LC_ALL=C sort | tr '\n' ' '); }

inst_newer() { [ "$1" -nt "$2" ] && inst_registered; }

# Installs silently into C:\$1 (none: the default folder, the user's
# LOCALAPPDATA\Programs\Wordlark), waiting until the uninstaller there is new
# and registered.
inst_install() {
  local setup line dir
  setup=$(inst_package_file 'wordlark-*-setup.exe') || return 1
  line="$(winpath "$setup") /S"
  if [ -n "${1:-}" ]; then
    line+=" /D=C:\\$1"
    dir=$(inst_unix "$1")
  else
    dir=$(inst_user_folder LOCALAPPDATA)/Programs/Wordlark
  fi
  touch "$work/before-install"
  # cmd hands the line over as it is: /D= takes the rest, spaces and all.
  wine cmd /c "$line" >>"$work/install.out" 2>&1
  inst_wait 300 inst_newer "$dir/uninstall.exe" "$work/before-install" ||
    { fail "no new $dir/uninstall.exe and Add/Remove Programs entry after '$line'"; return 1; }
}

# Runs the installed uninstaller silently with the options given and waits
# until it has removed itself and its entry.
inst_uninstall() {
  local dir=$1
  shift
  inst_has "$dir/uninstall.exe" || { fail "no $dir/uninstall.exe"; return 1; }
  wine "$(winpath "$dir/uninstall.exe")" /S "$@" >>"$work/install.out" 2>&1
  inst_wait 300 inst_gone "$dir/uninstall.exe" || { fail "uninstall.exe $* still there after 30 s"; return 1; }
  inst_wait 100 inst_unregistered || { fail "the Add/Remove Programs entry survived uninstall.exe $*"; return 1; }
}

# Every file of the dist folder is in $1 byte for byte.
inst_same_as_dist() {
  local f
  for f in $(inst_dist_names); do
    cmp -s "$inst_dist/$f" "$1/$f" || { fail "$1/$f differs from $inst_dist/$f"; return 1; }
  done
}

inst_learnt_has() { db_keys "$1/learnt.db" | grep -qxF -- "$2"; }

# Installed into a folder with spaces: the files, the shortcut and the entry;
# Wordlark from there completes and learns in Notepad; the silent uninstall
# closes it, removes the program and keeps the user's data.
e2e_case install_use_uninstall
case_install_use_uninstall() {
  new_work install_use_uninstall
  local sub='Program Files\Wordlark Test' dir names want
  dir=$(inst_unix "$sub")
  inst_install "$sub" || return 1

  names=$(inst_names "$dir")
  want=$(printf '%s\n' $(inst_dist_names) recent.dat uninstall.exe | LC_ALL=C sort | tr '\n' ' ')
  [ "$names" = "$want" ] || { fail "installed files: expected '$want'; saw '$names'"; return 1; }
  inst_same_as_dist "$dir" || return 1
  local menu
  menu=$(inst_user_folder APPDATA)/$inst_menu
  inst_has "$menu/Wordlark.lnk" ||
    { fail "no Start-menu shortcut in the user's menu; $menu has: $(ls "$menu" 2>&1)"; return 1; }
  local uninst
  uninst=$(wine reg query "$inst_uninst_key" /v UninstallString 2>/dev/null | tr -d '\r' | grep UninstallString)
  case $uninst in
    *"\"C:\\$sub\\uninstall.exe\""*) ;;
    *) fail "UninstallString: expected \"C:\\$sub\\uninstall.exe\"; saw '$uninst'"; return 1 ;;
  esac

  # A setting of the user's own, to be found again after the uninstall.
  sed -i 's/^min_word_len=.*/min_word_len=5\r/' "$dir/ime.ini"
  (cd "$dir" && exec wine "$dir/wordlark.exe" >>"$work/app.out" 2>&1) &
  app_pid=$!
  pids+=("$app_pid")
  inst_wait 300 xdotool search --onlyvisible --name '^Wordlark$' >/dev/null 2>&1 ||
    { fail "no Wordlark window within 30 s"; return 1; }
  start_target notepad || return 1
  # The first candidate of english.db for the prefix, chosen by Ctrl+1.
  type_text "xylophon"
  key ctrl+1
  expect_text "xylophone" || return 1
  # Common words come first: beautiful before beauteous and beautician.
  type_text " beaut"
  key ctrl+1
  expect_text "xylophone beautiful" || return 1
  type_text " zqxjkw "
  expect_text "xylophone beautiful zqxjkw " || return 1
  note_check learnt.db_has zqxjkw
  inst_wait 50 inst_learnt_has "$dir" zqxjkw ||
    { fail "the installed learnt.db lacks 'zqxjkw'; its keys: $(db_keys "$dir/learnt.db" | tr '\n' ' ')"; return 1; }
  screenshot installed-notepad
  stop_target

  local learnt recent pairs
  learnt=$(cksum <"$dir/learnt.db")
  recent=$(cksum <"$dir/recent.dat")
  pairs=$(cksum <"$dir/pairs.db")
  inst_uninstall "$dir" || return 1
  wait_gone 100 "$app_pid" || { fail "Wordlark still runs after the uninstall"; return 1; }

  names=$(inst_names "$dir")
  [ "$names" = "ime.ini learnt.db pairs.db recent.dat " ] ||
    { fail "after the uninstall expected 'ime.ini learnt.db pairs.db recent.dat '; saw '$names'"; return 1; }
  [ "$(cksum <"$dir/learnt.db")" = "$learnt" ] || { fail "learnt.db changed in the uninstall"; return 1; }
  [ "$(cksum <"$dir/recent.dat")" = "$recent" ] || { fail "recent.dat changed in the uninstall"; return 1; }
  [ "$(cksum <"$dir/pairs.db")" = "$pairs" ] || { fail "pairs.db changed in the uninstall"; return 1; }
  tr -d '\r' <"$dir/ime.ini" | grep -qx 'min_word_len=5' ||
    { fail "ime.ini lost its settings: $(tr '\r\n' '  ' <"$dir/ime.ini")"; return 1; }
  inst_gone "$menu" || { fail "the Start-menu folder survived"; return 1; }
}

# An installation over an earlier one into the default folder, the user's
# own, keeps the user's words and settings; /REMOVEDATA removes them and the
# folder.
e2e_case reinstall_remove_data
case_reinstall_remove_data() {
  new_work reinstall_remove_data
  local dir
  dir=$(inst_user_folder LOCALAPPDATA)/Programs/Wordlark
  # An installation left by a failed scenario would be the default.
  wine reg delete 'HKCU\Software\Wordlark' /f >/dev/null 2>&1
  inst_install || return 1
  inst_has "$dir/wordlark.exe" || { fail "nothing in the default folder $dir: $(ls "$(dirname "$dir")")"; return 1; }
  dict add "$dir/learnt.db" keepme "kept text" >/dev/null || { fail "dict add to the installed learnt.db"; return 1; }
  sed -i 's/^min_word_len=.*/min_word_len=7\r/' "$dir/ime.ini"
  # Settings of a version before the common-word tiers, with a dictionary
  # of the user's own.
  sed -i 's|^db_list=.*|db_list=./mine.db,./english.db\r|' "$dir/ime.ini"
  printf 'f=keepme\0\314' >"$dir/recent.dat"
  local recent
  recent=$(cksum <"$dir/recent.dat")

  inst_install || return 1
  note_check learnt.db_has keepme
  inst_learnt_has "$dir" keepme || { fail "the second installation replaced learnt.db"; return 1; }
  tr -d '\r' <"$dir/ime.ini" | grep -qx 'min_word_len=7' || { fail "the second installation replaced ime.ini"; return 1; }
  local list
  list=$(tr -d '\r' <"$dir/ime.ini" | sed -n 's/^db_list=//p')
  [ "$list" = "./mine.db,./common1.db,./common2.db,./common3.db,./english.db" ] ||
    { fail "the upgrade did not put the tiers before english.db: db_list=$list"; return 1; }
  [ "$(cksum <"$dir/recent.dat")" = "$recent" ] || { fail "the second installation replaced recent.dat"; return 1; }

  inst_uninstall "$dir" /REMOVEDATA || return 1
  inst_wait 50 inst_gone "$dir" || { fail "$dir survived uninstall /REMOVEDATA with: $(inst_names "$dir")"; return 1; }
}

# The portable zip holds the dist folder, byte for byte, in a folder Wordlark.
e2e_case portable_zip
case_portable_zip() {
  new_work portable_zip
  local zip out names
  zip=$(inst_package_file 'wordlark-*-portable.zip') || return 1
  out=$work/unzipped
  python3 -m zipfile -e "$zip" "$out" || { fail "could not unpack $zip"; return 1; }
  names=$(inst_names "$out")
  [ "$names" = "Wordlark " ] || { fail "the zip's top level: expected 'Wordlark '; saw '$names'"; return 1; }
  names=$(inst_names "$out/Wordlark")
  [ "$names" = "$(inst_dist_names)" ] || { fail "zip files: expected '$(inst_dist_names)'; saw '$names'"; return 1; }
  inst_same_as_dist "$out/Wordlark"
}

# The package installed and used by a user without administrator rights,
# in a prefix of that user's own (a run as root switches to nobody; any
# other user is one already): it installs into the user's folder, and
# Wordlark from there completes and learns.
e2e_case install_unprivileged
case_install_unprivileged() {
  new_work install_unprivileged
  local home=$work/home as_user=()
  mkdir -p "$home"
  chmod 777 "$work"
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  local env=(env HOME="$home" WINEPREFIX="$home/prefix" WINEARCH=win32 WINEDEBUG=-all
    DISPLAY="$DISPLAY" WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
  (
    export WINEPREFIX=$home/prefix
    wine() { "${as_user[@]}" "${env[@]}" /usr/bin/wine "$@"; }
    "${as_user[@]}" "${env[@]}" wineboot -i >"$work/wineboot.log" 2>&1 ||
      { fail "wineboot as an ordinary user failed (see $work/wineboot.log)"; exit 1; }
    inst_install || exit 1
    # The prefix and the installer's shortcuts wrote nothing into the
    # user's Linux desktop (winemenubuilder is off).
    local written
    written=$(find "$home/.config/menus" "$home/.local/share/applications" -type f 2>/dev/null | head -n 3)
    [ -z "$written" ] || { fail "Linux menu entries were written: $written"; exit 1; }
    local dir
    dir=$(inst_user_folder LOCALAPPDATA)/Programs/Wordlark
    [ "$(stat -c %u "$dir/learnt.db")" = "$(stat -c %u "$home")" ] ||
      { fail "learnt.db is not the user's own: $(stat -c '%U %a' "$dir/learnt.db")"; exit 1; }
    (cd "$dir" && wine "$dir/wordlark.exe" >>"$work/app.out" 2>&1) &
    inst_wait 300 xdotool search --onlyvisible --name '^Wordlark$' >/dev/null 2>&1 ||
      { fail "no Wordlark window within 30 s"; exit 1; }
    (cd "$work" && wine notepad >>"$work/target.out" 2>&1) &
    title=$notepad_title
    edit_class=Edit
    local wid
    inst_wait 200 xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 ||
      { fail "no notepad window within 20 s"; exit 1; }
    wid=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
    timeout 10 xdotool windowfocus --sync "$wid" >/dev/null 2>&1
    inst_wait 50 read_text >/dev/null || { fail "no edit found in notepad"; exit 1; }
    type_text "beaut"
    key ctrl+1
    type_text " zqxjkw "
    expect_text "beautiful zqxjkw " || exit 1
    note_check learnt.db_has zqxjkw
    inst_wait 50 inst_learnt_has "$dir" zqxjkw ||
      { fail "the user's learnt.db lacks 'zqxjkw'; its keys: $(db_keys "$dir/learnt.db" | tr '\n' ' ')"; exit 1; }
  )
  local r=$?
  "${as_user[@]}" "${env[@]}" wineserver -k >/dev/null 2>&1
  return "$r"
}
