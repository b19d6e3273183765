# Shared by every case file and by the scripts that run Wine programs on a
# screen (scripts/demo, bench-wine, bench-latency): the X server, the
# prefix, processes, the cases and their listing, waiting on observable
# conditions, typing, reading what arrived. The caller sets $root.

build=$root/build/win32
bin=$build/bin
bin64=$root/build/win64/bin
works=$build/e2e-work
shots=$build/e2e-screenshots
native_dict=$root/build/native/tools/wordlark_dict/wordlark-dict
win_dict=$build/tools/wordlark_dict/wordlark-dict.exe

notepad_title="Untitled - Notepad"
wordpad_title="Document - Wine Wordpad"
wordpad_exe='C:\Program Files\Windows NT\Accessories\wordpad.exe'
edit_class=Edit
target_title="Wordlark Target"

started=$(date +%s)
scratch=""
xvfb_pid=""
pids=()      # every Wine process this run started, ended by id
passed=0
failed=0
failed_names=()

say() { printf '%s\n' "$*"; }

# The listing of what the suite checks: one line per expected text or
# learnt word, "CASE<TAB>KIND<TAB>VALUE", as each check runs (the value
# written as wordlark-dict writes it: \\, \t, \n, \r). It documents the
# suite, and two runs' listings show whether a change moved any assertion.
checks_file=$root/build/e2e/cases.txt
case_name=""
mkdir -p "${checks_file%/*}"
note_check() {
  local v=$2
  v=${v//\\/\\\\}
  v=${v//$'\t'/\\t}
  v=${v//$'\n'/\\n}
  v=${v//$'\r'/\\r}
  printf '%s\t%s\t%s\n' "$case_name" "$1" "$v" >>"$checks_file"
}
die() { say "e2e: $*" >&2; exit 1; }

for t in Xvfb xdpyinfo xdotool wine wineboot wineserver import; do
  command -v "$t" >/dev/null || die "missing tool: $t"
done

# ----------------------------------------------------------------- cases

# A case is a function case_NAME, registered by "e2e_case NAME" right
# above it; cases run in the order registered, each from a fresh work
# folder and fresh programs (a process keeps the DLL it loaded first).
cases=()
e2e_case() { cases+=("$1"); }

# ---------------------------------------------------------------- set-up

alive() { kill -0 "$1" 2>/dev/null; }

# Waits up to $1 tenths of a second for process $2 to end.
wait_gone() {
  local n=$1 pid=$2
  while [ "$n" -gt 0 ] && alive "$pid"; do sleep 0.1; n=$((n - 1)); done
  ! alive "$pid"
}

end_process() {
  local pid=$1
  alive "$pid" || return 0
  kill "$pid" 2>/dev/null
  wait_gone 50 "$pid" || kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  local p
  for p in "${pids[@]}"; do end_process "$p"; done
  if [ -n "$scratch" ] && [ -d "$scratch/prefix" ]; then
    # The prefix's own services leave by themselves once our programs are gone.
    timeout 30 wineserver -w >/dev/null 2>&1
  fi
  [ -n "$xvfb_pid" ] && end_process "$xvfb_pid"
  [ -n "$scratch" ] && rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The folder that holds the X server's log, the prefix and whatever else
# goes when the script ends.
make_scratch() { [ -n "$scratch" ] || scratch=$(mktemp -d "/tmp/wordlark-$1.XXXXXX"); }

# A private X server, on the first free display from :90; sets $DISPLAY.
start_xvfb() {
  local n i
  make_scratch run
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for i in $(seq 50); do
      # The answer must come from our server, not from one that took the
      # number first: its lock file holds the owner's process id.
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 &&
        [ "$(tr -dc 0-9 <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      alive "$xvfb_pid" || break
      sleep 0.1
    done
    end_process "$xvfb_pid"
    xvfb_pid=""
  done
  return 1
}

# A fresh 32-bit prefix in the scratch folder, ready for programs.
# WORDLARK_PREFIX_ARCH=win64 makes it a 64-bit prefix (for the benchmarks
# of 64-bit programs). Without winemenubuilder, neither making the prefix
# nor the installer's shortcuts write menu entries or file associations
# into the Linux desktop; mshtml is off, so no Gecko is asked for.
start_prefix() {
  export WINEPREFIX="$scratch/prefix" WINEARCH=${WORDLARK_PREFIX_ARCH:-win32} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wineboot -i >"$scratch/wineboot.log" 2>&1 || die "wineboot failed (see $scratch/wineboot.log)"
}

# ---------------------------------------------------- the helper program

win_exe=$bin/wordlark_win.exe

# wordlark_win.exe (tests/e2e/win/main.cpp): reads and drives windows and
# the clipboard. Its answers come byte for byte.
win() { wine "$win_exe" "$@" 2>/dev/null; }

# Polls the helper until its answer is $1: win_wait WANT TIMEOUT_MS ARGS...
win_wait() {
  local want=$1 ms=$2 seen
  shift 2
  seen=$(win --expect "$want" --timeout "$ms" "$@") && return 0
  [ $? = 2 ] && seen="(window or control not found)"
  fail "expected $(show "$want") from '$*' within $((ms / 1000)) s; saw $(show "$seen")"
}

# The product's identifiers and window classes by their names in its
# headers (ID_EXIT, IDC_DICT_LIST, kMainWindowClass...), from the helper,
# once a prefix is there.
load_names() {
  local names
  names=$(win names) && [ -n "$names" ] || die "could not read the names from $win_exe"
  eval "$names"
}

# ------------------------------------------------------------- utilities

winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

dict() {
  if [ -x "$native_dict" ]; then
    "$native_dict" "$@"
  else
    wine "$win_dict" "$@"
  fi
}

# The keys of a dictionary, one a line.
db_keys() { dict list "$1" 2>/dev/null | cut -f1; }

fail() {
  say "    FAIL: $*"
  return 1
}

# Polls the host log for a line equal to $1, among the lines after line
# $2 (0: all), for up to $3 tenths of a second.
wait_log() {
  local line=$1 after=${2:-0} n=${3:-100}
  while [ "$n" -gt 0 ]; do
    tail -n +$((after + 1)) "$log" 2>/dev/null | grep -qxF -- "$line" && return 0
    sleep 0.1
    n=$((n - 1))
  done
  local seen
  seen=$(tail -n +$((after + 1)) "$log" | tail -n 12)
  fail "expected host log line '$line' within $(( ${3:-100} / 10 )) s; the log after line $after ${seen:+ends with:}${seen:-has no lines}"
  [ -n "$seen" ] && printf '%s\n' "$seen" | sed 's/^/        | /'
  return 1
}

log_mark() { wc -l <"$log"; }

# No line after line $2 starts with $1.
no_log() {
  local prefix=$1 after=${2:-0} hits
  hits=$(tail -n +$((after + 1)) "$log" | awk -v p="$prefix" 'index($0, p) == 1')
  [ -z "$hits" ] && return 0
  fail "expected no host log line starting '$prefix' after line $after; saw:"
  printf '%s\n' "$hits" | head -n 5 | sed 's/^/        | /'
  return 1
}

show() { printf '%q' "$1"; }

# The text of the n-th edit ($2, default 1) of the current target, now.
read_text() {
  local out="$work/seen.txt"
  rm -f "$out"
  win --out "$(winpath "$out")" text "$title" "$edit_class#${1:-1}" >/dev/null || return 1
  cat "$out"
}

# Waits for the n-th edit ($2, default 1) to hold exactly $1.
expect_text() {
  local want=$1 index=${2:-1} out="$work/seen.txt" seen
  note_check "text${2:+:$2}" "$want"
  rm -f "$out"
  if win --expect "$want" --timeout 8000 --out "$(winpath "$out")" \
    text "$title" "$edit_class#$index" >/dev/null; then
    return 0
  fi
  seen=$(cat "$out" 2>/dev/null; printf x)
  seen=${seen%x}
  fail "expected text $(show "$want") in edit $index of '$title'; saw $(show "$seen")"
}

# The text is $1 right now (for checks that something was held back).
text_now() {
  local seen
  note_check "text_now${2:+:$2}" "$1"
  seen=$(read_text "${2:-1}" && printf x) || { fail "could not read edit ${2:-1} of '$title'"; return 1; }
  seen=${seen%x}
  [ "$seen" = "$1" ] && return 0
  fail "expected text $(show "$1") at this point; saw $(show "$seen")"
}

wait_db() {  # has|lacks WORD
  local mode=$1 word=$2 n=50 keys
  note_check "$mode" "$word"
  while [ "$n" -gt 0 ]; do
    keys=$(dict list "$work/tmp.db" 2>&1) || { fail "cannot list tmp.db: $keys"; return 1; }
    if printf '%s\n' "$keys" | cut -f1 | grep -qxF -- "$word"; then
      [ "$mode" = has ] && return 0
    else
      [ "$mode" = lacks ] && return 0
    fi
    sleep 0.1
    n=$((n - 1))
  done
  fail "expected tmp.db to $mode '$word'; its keys: $(db_keys "$work/tmp.db" | tr '\n' ' ')"
}

type_text() { xdotool type --delay 60 -- "$1"; }
key() { xdotool key --delay 60 "$@"; }

# A real click at the start of the first line of the target's text
# control: the caret goes before the first character.
click_text_start() {
  local x y
  read -r x y < <(win info "$title" | awk -v c="$edit_class" '$1 == "child" && $2 == c { print $4, $5; exit }')
  [ -n "$x" ] || { fail "no $edit_class in '$title' to click"; return 1; }
  xdotool mousemove $((x + 3)) $((y + 8)) click 1
}

screenshot() {
  import -window root "$shots/$1.png" 2>/dev/null || say "    (screenshot $1 failed)"
}

# ------------------------------------------------- hosts and target programs

host_pid=""
target_pid=""
title=""
log=""
work=""

# Starts the host with the work folder's tmp.db unless the options name
# another (--tmp-db) or none (--no-tmp-db).
start_host() {
  local args=() opt use_tmp=1
  for opt in "$@"; do
    case $opt in
      --no-tmp-db) use_tmp=0 ;;
      --tmp-db) use_tmp=0; args+=("$opt") ;;
      *) args+=("$opt") ;;
    esac
  done
  [ "$use_tmp" = 1 ] && args+=(--tmp-db "$(winpath "$work/tmp.db")")
  (cd "$work" && exec wine "$work/wordlark_test_host.exe" --log "$(winpath "$log")" \
    --quit-file "$(winpath "$work/quit")" --freq "$(winpath "$work/recent.dat")" \
    "${args[@]}" >>"$work/host.out" 2>&1) &
  host_pid=$!
  pids+=("$host_pid")
  local n=300
  while [ "$n" -gt 0 ]; do
    grep -qx READY "$log" 2>/dev/null && break
    grep -qx HOOK_FAILED "$log" 2>/dev/null && { fail "host: $(tr '\n' ' ' <"$log")"; return 1; }
    alive "$host_pid" || { fail "host exited before READY"; return 1; }
    sleep 0.1
    n=$((n - 1))
  done
  [ "$n" -gt 0 ] || { fail "host not READY within 30 s"; return 1; }
  if grep -q '^STALE' "$log"; then
    say "    note: $(grep '^STALE' "$log") (a library instance outlived the last scenario)"
  fi
}

stop_host() {
  [ -n "$host_pid" ] || return 0
  touch "$work/quit"
  wait_gone 100 "$host_pid" || say "    note: host did not leave on its quit file"
  end_process "$host_pid"
  host_pid=""
}

# Starts a target: "notepad" or "target [--password]", waits for its window
# and gives it the keyboard focus.
start_target() {
  local kind=$1
  shift
  edit_class=Edit
  if [ "$kind" = notepad ]; then
    title=$notepad_title
    # In a 64-bit prefix the 32-bit loader would run syswow64's notepad.
    local loader=wine
    [ "${WINEARCH:-}" = win64 ] && loader=/usr/lib/wine/wine64
    (cd "$work" && exec "$loader" notepad >>"$work/target.out" 2>&1) &
  elif [ "$kind" = wordpad ]; then
    title=$wordpad_title
    edit_class=RichEdit20W
    local loader=wine
    [ "${WINEARCH:-}" = win64 ] && loader=/usr/lib/wine/wine64
    (cd "$work" && exec "$loader" "$wordpad_exe" >>"$work/target.out" 2>&1) &
  else
    title=$target_title
    # Its control that draws its own caret holds the text.
    case " $* " in *" --own-caret"*) edit_class=WordlarkOwnCaret ;; esac
    (cd "$work" && exec wine "$bin/wordlark_target.exe" "$@" >>"$work/target.out" 2>&1) &
  fi
  target_pid=$!
  pids+=("$target_pid")
  local wid="" n=200
  while [ "$n" -gt 0 ]; do
    wid=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    alive "$target_pid" || { fail "$kind exited before its window came"; return 1; }
    sleep 0.1
    n=$((n - 1))
  done
  [ -n "$wid" ] || { fail "no window '$title' within 20 s"; return 1; }
  timeout 10 xdotool windowfocus --sync "$wid" >/dev/null 2>&1 || { fail "could not focus '$title'"; return 1; }
  # The edit must exist before typing starts.
  read_text >/dev/null || { fail "no edit found in '$title'"; return 1; }
}

# Gives the keyboard back to the window titled $1 (the X focus and Wine's
# foreground both, see the notes on focus between programs).
focus_window() {
  local wid
  wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$wid" ] || { fail "no window '$1' to focus"; return 1; }
  timeout 10 xdotool windowfocus --sync "$wid" >/dev/null 2>&1 || { fail "could not focus '$1'"; return 1; }
  win activate "$1" >/dev/null
}

# Ends the target; a graceful close lets the library save the recent words.
stop_target() {
  [ -n "$target_pid" ] || return 0
  if alive "$target_pid" && [ "$title" = "$target_title" ]; then
    win --timeout 2000 close "$title" >/dev/null
    wait_gone 100 "$target_pid"
  fi
  end_process "$target_pid"
  target_pid=""
}

# The case's work folder, $works/NAME, where its files and logs stay.
new_work() {
  work=$works/$1
  mkdir -p "$work"
}

# A fresh work folder with the DLL, the host and a tmp.db of the given words.
prepare() {
  new_work "$1"
  shift
  log=$work/host.log
  cp "$bin/wordlark_keyhook.dll" "$bin/wordlark_test_host.exe" "$work/"
  # The 64-bit companion beside them: the host starts it on 64-bit Windows
  # (a win64 prefix) only.
  cp "$bin64/wordlark_keyhook64.dll" "$bin64/wordlark64.exe" "$work/"
  if [ "$#" -gt 0 ]; then
    printf '%s\n' "$@" >"$work/words.txt"
    dict build "$work/tmp.db" "$work/words.txt" >/dev/null
  else
    dict create "$work/tmp.db" >/dev/null
  fi
}


# ------------------------------------------------------------- clipboard

# Puts text $1 on the clipboard, as a user's copy would.
set_clipboard() {
  printf '%s' "$1" >"$work/clip.txt"
  win clip-set "$(winpath "$work/clip.txt")" || { fail "could not set the clipboard"; return 1; }
}

clipboard_text() { win clip-get; }

# A clipboard manager beside the target (tests/e2e/watcher): it reads the
# text at every change; its lines go to $work/watcher.log.
watcher_pid=""
start_watcher() {
  local n=100
  (cd "$work" && exec wine "$bin/wordlark_clip_watcher.exe" --log "$(winpath "$work/watcher.log")" \
    >>"$work/watcher.out" 2>&1) &
  watcher_pid=$!
  pids+=("$watcher_pid")
  while [ "$n" -gt 0 ] && ! grep -qx READY "$work/watcher.log" 2>/dev/null; do
    alive "$watcher_pid" || { fail "the clipboard watcher ended before READY"; return 1; }
    sleep 0.1
    n=$((n - 1))
  done
  [ "$n" -gt 0 ] || { fail "the clipboard watcher not READY within 10 s"; return 1; }
}

stop_watcher() {
  [ -n "$watcher_pid" ] || return 0
  end_process "$watcher_pid"
  watcher_pid=""
}

# The clipboard holds $1 again, what the user copied.
expect_clipboard() {
  local now
  now=$(clipboard_text)
  [ "$now" = "$1" ] || fail "the clipboard holds $(show "$now"), not what was copied"
}

# ---------------------------------------------------------- typing cases

# The X key name of a key in the typing tables' notation (Ctrl, Enter,
# Back, PgDn, F3, a, 7, ...); fails for a name the tables do not know.
x_key_name() {
  case $1 in
    Ctrl) echo ctrl ;; Shift) echo shift ;; RShift) echo Shift_R ;; Alt) echo alt ;;
    Enter) echo Return ;; Tab) echo Tab ;; Back) echo BackSpace ;; Esc) echo Escape ;;
    PgUp) echo Prior ;; PgDn) echo Next ;; Up | Down | Left | Right | Home | End) echo "$1" ;;
    Del) echo Delete ;; Ins) echo Insert ;;
    F[1-9] | F10) echo "$1" ;;
    [a-z0-9]) echo "$1" ;;
    [A-Z]) echo "${1,,}" ;;
    *) fail "no key named $(show "$1") in the typing notation"; return 1 ;;
  esac
}

# Sends keys in the notation of the simulated desktop's typing tables (one
# parser's rules, tests/sim/sim_keys.h): plain text is typed, {Name} taps
# a key, {Mod+Key} presses a combination ({Ctrl+2}, {Enter}, {Left}),
# {Click 0} clicks before the first character of the text control, and
# {Delay MS} sets the time between the keys that follow (default 60 ms;
# the simulation has no time). Each run of text is one xdotool call.
send_keys() {
  local rest=$1 delay=60 token part keys
  while [ -n "$rest" ]; do
    if [ "${rest:0:1}" != "{" ]; then
      xdotool type --delay "$delay" -- "${rest%%\{*}"
      [[ $rest == *"{"* ]] && rest="{${rest#*\{}" || rest=""
      continue
    fi
    token=${rest%%\}*}
    token=${token#\{}
    rest=${rest#*\}}
    case $token in
      "Delay "*) delay=${token#Delay } ;;
      "Click 0") click_text_start || return 1 ;;
      "Click "*) fail "the screen's typing clicks only at offset 0: {$token}"; return 1 ;;
      *)
        keys=""
        local IFS=+
        for part in $token; do keys+=${keys:++}$(x_key_name "$part") || return 1; done
        unset IFS
        xdotool key --delay "$delay" "$keys"
        ;;
    esac
  done
}

# A typing case in one line: the keys typed into a fresh PROGRAM (notepad,
# wordpad, target) with the host started with OPTIONS (tmp=WORD,WORD...
# fills tmp.db first), then the text that must arrive, then the words that
# must be learnt into tmp.db (!WORD: must not be).
#
#   typing_case NAME PROGRAM OPTIONS KEYS ARRIVED [WORD|!WORD...]
typing_names=()
typing_case() {
  local name=$1
  shift
  e2e_case "$name"
  typing_names+=("$name")
  eval "case_$name() { run_typing_case $(printf '%q ' "$name" "$@"); }"
}

run_typing_case() {
  local name=$1 program=$2 options=$3 keys=$4 arrived=$5 host=() words=() opt w
  shift 5
  for opt in $options; do
    case $opt in
      tmp=*) IFS=, read -r -a words <<<"${opt#tmp=}" ;;
      *) host+=("$opt") ;;
    esac
  done
  prepare "$name" "${words[@]}"
  start_host "${host[@]}" || return 1
  start_target "$program" || return 1
  send_keys "$keys" || return 1
  expect_text "$arrived" || return 1
  for w in "$@"; do
    if [ "${w:0:1}" = "!" ]; then
      wait_db lacks "${w:1}" || return 1
    else
      wait_db has "$w" || return 1
    fi
  done
}

# shellcheck source=lib_app.sh
. "$root/tests/e2e/lib_app.sh"
