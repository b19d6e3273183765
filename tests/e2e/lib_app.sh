# Shared by the cases of the whole application: wordlark.exe from a fresh
# copy of build/dist, its windows, ime.ini, and what the screen shows.
# Sourced by lib.sh.

dist=$root/build/dist
hl_rgb="10,36,106"     # 0x6A240A, the selected row and the completion rest
fill_rgb="212,208,200" # 0xC8D0D4, the popups' ground
app_pid=""
app_wid=""  # the toolbar's X window

# ---------------------------------------------------------------- set-up

# A work folder holding a fresh copy of build/dist, which must hold the
# binaries just built, with KEY=VALUE pairs set in its ime.ini.
prepare_app() {
  rm -rf "${works:?}/$1"
  new_work "$1"
  shift
  log=$work/app.log
  local f kv
  for f in wordlark.exe wordlark_keyhook.dll; do
    [ -f "$dist/$f" ] || { fail "missing $dist/$f (scripts/make-dist)"; return 1; }
    cmp -s "$dist/$f" "$bin/$f" || { fail "$dist/$f differs from the one built in $bin (run scripts/make-dist)"; return 1; }
  done
  cp -r "$dist"/. "$work/"
  for kv in "$@"; do ini_set "${kv%%=*}" "${kv#*=}"; done
}

ini() { printf '%s' "$work/ime.ini"; }

# The dictionary list becomes one dictionary of the case's own, $work/NAME.db,
# made of the WORDs (KEY=VALUE: a record whose value is not its key), in
# place of the shipped ones.
only_listed() {
  local name=$1 w
  shift
  rm -f "$work"/common[123].db "$work/english.db"
  : >"$work/words.txt"
  for w in "$@"; do [[ $w == *=* ]] || printf '%s\n' "$w" >>"$work/words.txt"; done
  dict build "$work/$name.db" "$work/words.txt" >/dev/null || { fail "could not make $name.db"; return 1; }
  for w in "$@"; do
    [[ $w == *=* ]] || continue
    dict add "$work/$name.db" "${w%%=*}" "${w#*=}" >/dev/null || { fail "could not add ${w%%=*} to $name.db"; return 1; }
  done
  ini_set db_list "./$name.db"
}

# Sets KEY to VALUE in ime.ini, keeping its CRLF line ends.
ini_set() {
  local v=${2//\\/\\\\}
  sed -i "s|^$1=.*|$1=${v//&/\\&}\r|" "$(ini)"
}

# The value of KEY in ime.ini; fails when the key is not there.
ini_get() { tr -d '\r' <"$(ini)" | awk -F= -v k="$1" '$1 == k { sub(/^[^=]*=/, ""); print; f = 1; exit } END { exit !f }'; }

# Sections and keys of ime.ini in file order, on one line.
ini_layout() { tr -d '\r' <"$(ini)" | sed 's/=.*//' | tr '\n' ' '; }

# Waits up to 5 s for KEY to hold VALUE in ime.ini.
wait_ini() {
  local n=50 seen
  while [ "$n" -gt 0 ]; do
    seen=$(ini_get "$1") && [ "$seen" = "$2" ] && return 0
    sleep 0.1
    n=$((n - 1))
  done
  fail "expected $1=$(show "$2") in ime.ini within 5 s; saw $(ini_get "$1" || printf 'no such key')"
}

# Waits up to $2 tenths of a second for a visible window of class $1
# (or, with --title, of that title), leaving its "window" line in $winline.
winline=""
wait_window() {
  local how=class:
  if [ "$1" = --title ]; then how=""; shift; fi
  local want=$1 n=${2:-100}
  while [ "$n" -gt 0 ]; do
    winline=$(win info "$how$want" | grep '^window ')
    [ "$(wf 5)" = 1 ] && return 0
    sleep 0.1
    n=$((n - 1))
  done
  fail "expected a visible window (${how:-title:}$want) within $(( ${2:-100} / 10 )) s; saw ${winline:-none}"
}

# Field $1 of the last "window X Y W H VISIBLE CX CY CW CH" line.
wf() { printf '%s' "$winline" | cut -d' ' -f$(( $1 + 1 )); }

# Visible: 1 or 0, of a window of class $1 now.
visible() { win shown "class:$1"; }

# Starts wordlark.exe in the work folder, with any VAR=VALUE given, and
# waits for its toolbar and popups.
start_app() {
  # A second instance would only say that one is running.
  win_wait 0 5000 shown "class:$kMainWindowClass" || return 1
  (cd "$work" && exec env "$@" wine "$work/wordlark.exe" >>"$work/app.out" 2>&1) &
  app_pid=$!
  pids+=("$app_pid")
  # The hook is installed right after the popups are made, before notepad starts.
  wait_window "$kMainWindowClass" 300 || return 1
  win --timeout 5000 info "class:$kCandPopupClass" >/dev/null ||
    { fail "the popups were not created"; return 1; }
  app_wid=$(xdotool search --onlyvisible --name '^Wordlark$' 2>/dev/null | head -n 1)
  [ -n "$app_wid" ] || { fail "no X window named Wordlark"; return 1; }
}

# Menu commands of the running program: app_command ID_ENABLED.
app_command() { win command "class:$kMainWindowClass" "${!1}"; }

stop_app() {
  [ -n "$app_pid" ] || return 0
  if alive "$app_pid"; then
    app_command ID_EXIT >/dev/null
    wait_gone 100 "$app_pid" || say "    note: the application did not leave on Exit"
  fi
  end_process "$app_pid"
  app_pid=""
}

# After a failure: whether wordlark.exe still runs and answers, and the end
# of what Wine printed for it, so that a failure on a machine we cannot
# look at says why.
report_app() {
  local state=gone
  if [ -n "$app_pid" ] && alive "$app_pid"; then
    state="running, answering: $(win --timeout 3000 responsive "class:$kMainWindowClass")"
  fi
  say "    wordlark.exe: $state; the end of its output:"
  tail -n 8 "$work/app.out" 2>/dev/null | cut -c1-200 | sed 's/^/      /'
}

# ------------------------------------------------------------- the screen

# A real click on notepad's page: back to typing after a menu or a box.
click_notepad() {
  local x y
  read -r x y _ < <(x_geometry "$notepad_title") || { fail "no notepad window to click"; return 1; }
  xdotool mousemove $((x + 300)) $((y + 300)) click 1
  sleep 0.2  # the click reaches Wine before the keys that follow
}

# Clicks the middle of the visible control $2 of window $1.
click_control() {
  local r
  r=$(win --timeout 3000 rect "$1" "$2") || { fail "no visible control $2 in '$1'"; return 1; }
  set -- $r
  xdotool mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) click 1
}

# The text of the message box titled $1, now.
box_text() {
  win info "$1" |
    awk -v id="$IDC_STATIC" '$1 == "child" && $2 == "Static" && $3 == id { $1 = $2 = $3 = $4 = $5 = $6 = $7 = ""; sub(/^ +/, ""); print }'
}

# A real click on the button of the box or dialog titled $1; waits up to
# 5 s for it to go.
click_button() {
  local at
  at=$(win info "$1" | awk -v b="${2:-}" '$1 == "child" && $2 == "Button" && (b == "" || $3 == b) { print $4 + int($6 / 2), $5 + int($7 / 2); exit }')
  [ -n "$at" ] || { fail "no button in the window '$1'"; return 1; }
  xdotool mousemove ${at% *} ${at#* } click 1
  local n=50
  while [ "$n" -gt 0 ] && win info "$1" >/dev/null; do sleep 0.1; n=$((n - 1)); done
  [ "$n" -gt 0 ] || fail "the window '$1' stayed after a click on its button"
}

# Pixels of colour R,G,B in the W x H region at X,Y of an image.
count_colour() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- 2>/dev/null | grep -c ": ($6) "
  return 0
}

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null | tr -d 'srgba()'; }

# "X Y W H" of the X window titled $1 (its first visible one).
x_geometry() {
  local id X Y WIDTH HEIGHT SCREEN WINDOW
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  printf '%s %s %s %s\n' "$X" "$Y" "$WIDTH" "$HEIGHT"
}
