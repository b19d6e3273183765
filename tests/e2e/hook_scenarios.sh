# Cases of the hook library alone, with the test host standing in for the
# application.

# A word learnt and also listed is one row, and choosing keeps the user's
# capitals: a capital first, all capitals, a word typed in full as typed.
e2e_case rows_and_capitals
case_rows_and_capitals() {
  prepare rows_and_capitals line extra extract Next
  printf 'line\nlines\n' >"$work/listed.txt"
  dict build "$work/listed.db" "$work/listed.txt" >/dev/null || { fail "could not make listed.db"; return 1; }
  start_host --db-list "$(winpath "$work/listed.db")" || return 1
  start_target target || return 1
  local m
  type_text "lin"
  wait_log "CAND_PAINT sel=0 rows=1:line|2:lines" || return 1
  key ctrl+2
  expect_text "lines" || return 1
  type_text " "
  m=$(log_mark)
  type_text "Extr"
  wait_log "CAND_PAINT sel=0 rows=1:extra|2:extract" "$m" || return 1
  key ctrl+2
  expect_text "lines Extract" || return 1
  type_text " "
  m=$(log_mark)
  type_text "EXTR"
  wait_log "CAND_PAINT sel=0 rows=1:extract|2:extra" "$m" || return 1
  key Return
  expect_text "lines Extract EXTRACT" || return 1
  type_text " "
  m=$(log_mark)
  type_text "next"
  wait_log "CAND_PAINT sel=0 rows=1:Next" "$m" || return 1
  # The row would type what is held: the word, then its line break.
  key Return
  expect_text $'lines Extract EXTRACT next\r\n' || return 1
  note_check has Next
  db_keys "$work/tmp.db" | grep -qxF Next || { fail "the learnt form Next was changed"; return 1; }
}

# An Alt tap while a word is held shows the list of the new rule at once.
e2e_case alt_tap_regathers
case_alt_tap_regathers() {
  prepare alt_tap_regathers They the
  start_host || return 1
  start_target target || return 1
  type_text "Th"
  wait_log "CAND_PAINT sel=0 rows=1:They|2:the" || return 1
  local m
  m=$(log_mark)
  key alt
  wait_log "COMMAND $ID_CASE_SENSITIVE case=1" "$m" || return 1
  wait_log "CAND_PAINT sel=0 rows=1:They" "$m" || return 1
  m=$(log_mark)
  key alt
  wait_log "CAND_PAINT sel=0 rows=1:They|2:the" "$m" || return 1
  key ctrl+2
  expect_text "The"
}

# A control that draws its own caret and publishes it as its accessible
# caret: letters are held, the popups sit at the caret it reports, and the
# chosen word comes by Ctrl+V (it knows no Shift+Insert; a word it did not
# read would be typed after three seconds, so the paste is read from its log).
e2e_case own_caret_completes
case_own_caret_completes() {
  prepare own_caret_completes hello help
  start_host || return 1
  start_target target --own-caret --caret-log "$(winpath "$work/caret.log")" || return 1
  type_text "hel"
  wait_log "CAND_PAINT sel=0 rows=1:hello|2:help" || return 1
  text_now "" || return 1
  local caret x y w h r left top n=50
  caret=$(grep -E '^[0-9-]+ [0-9-]+ [0-9]+ [0-9]+$' "$work/caret.log" | tail -n 1)
  read -r x y w h <<<"$caret"
  [ -n "$h" ] || { fail "the control was never asked where its caret is"; return 1; }
  note_check popup_at "$caret"
  # Below the caret's top, by about a line, from its left edge.
  while :; do
    r=$(win rect "class:$kCompPopupClass") && read -r left top _ _ <<<"$r" &&
      [ "$left" = "$x" ] && [ "$top" -gt "$y" ] && [ "$top" -le $((y + h + 24)) ] && break
    n=$((n - 1))
    [ "$n" -gt 0 ] || { fail "the popup is at $(show "$r"), not below the caret reported at $caret"; return 1; }
    sleep 0.1
  done
  screenshot own_caret_completes
  key ctrl+2
  expect_text "help" || return 1
  grep -qxF "pasted help" "$work/caret.log" || { fail "help did not come by the control's paste key"; return 1; }
  type_text " there "
  expect_text "help there " || return 1
  wait_db has there
}

# The same control answering nothing for its caret: every key reaches it
# untouched and nothing is held, shown or learnt.
e2e_case own_caret_silent_passes
case_own_caret_silent_passes() {
  prepare own_caret_silent_passes hello help
  start_host || return 1
  start_target target --own-caret-silent || return 1
  local m
  m=$(log_mark)
  type_text "hel"
  expect_text "hel" || return 1
  type_text "lo there"
  expect_text "hello there" || return 1
  no_log "COMP_PAINT" "$m" || return 1
  no_log "CAND_PAINT" "$m" || return 1
  type_text " "
  expect_text "hello there " || return 1
  wait_db lacks there
}

# What the simulated desktop models of the real system, checked there:
# marks in the scan code, the paste key with Shift shown in the key state,
# keys sent from the hook behind queued ones, swallowed keys and key state;
# and that a multiline edit control takes no password character.
e2e_case platform_facts
case_platform_facts() {
  prepare platform_facts
  local out
  out=$(cd "$work" && timeout 60 wine "$bin/wordlark_platform_probe.exe" 2>/dev/null)
  local rc=$?
  printf '%s\n' "$out" | sed 's/^/      /'
  [ "$rc" = 0 ] || { fail "a platform fact does not hold (exit $rc)"; return 1; }
}

# Typing that must arrive exactly as without completion, each typed into a
# fresh program.
typing_case caret_moves_mid_word   notepad '--min-len 3' 'Lic{Left}Q{End}ense '                       'LiQcense '
typing_case home_mid_word          notepad '--min-len 3' 'one two thre{Home}e '                       'e one two thre'
typing_case code_page_letters      notepad '--min-len 3' $'caf\u00e9 na\u00efve r\u00e9sum\u00e9 '     $'caf\u00e9 na\u00efve r\u00e9sum\u00e9 '
typing_case fast_shifted_separator notepad '--min-len 3' '{Delay 12}word! {Delay 12}zz '               'word! zz '
typing_case fast_lines             notepad '--min-len 3' $'{Delay 12}one\ntwo\nthree '                $'one\r\ntwo\r\nthree '
typing_case delete_mid_word        notepad '--min-len 3' 'cart{Left}{Left}{Del}{End} '               'cat '
typing_case wordpad_words          wordpad '--min-len 3' 'hello there '                               'hello there '
typing_case click_mid_text         notepad '--min-len 3' 'First line here.{Enter}line{Click 0}X ' $'X First line here.\r\nline'

# The same keys typed with Wordlark not running and running must give the
# same text: letters, capitals, punctuation, digits, Backspace, Enter, arrows,
# Home, End and Ctrl+End, about a hundred words.
differential_keys() {
  local d=$1
  xdotool type --delay "$d" "Dear Mrs. Smith, thank you for the letter of May 5th! The apples, pears and plums arrived today; "
  xdotool key --delay "$d" BackSpace BackSpace
  xdotool type --delay "$d" "; all 42 boxes were fine."
  xdotool key --delay "$d" Return
  xdotool type --delay "$d" "It is a pleasure to work with you. Best regards, yours"
  xdotool key --delay "$d" Left Left Left
  xdotool type --delay "$d" "XY"
  xdotool key --delay "$d" End
  xdotool type --delay "$d" " truly, John."
  xdotool key --delay "$d" Return
  xdotool type --delay "$d" "P.S. (the invoice follows) tomorrow. Another line with words: alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu, the theory then there. "
  xdotool key --delay "$d" Home
  xdotool type --delay "$d" "Start "
  xdotool key --delay "$d" ctrl+End
  xdotool type --delay "$d" "End of the text, with some more words to make it a hundred: one two three four five six seven eight nine ten. "
}

# The text once it has stopped changing.
settled_text() {
  local last="" now n=40
  while [ "$n" -gt 0 ]; do
    now=$(read_text; printf x)
    [ "$now" = "$last" ] && break
    last=$now
    sleep 0.5
    n=$((n - 1))
  done
  printf '%s' "${now%x}"
}

differential_run() {
  local kind=$1 d off
  for d in 25 12; do
    prepare "differential_${kind}_off_$d"
    start_target notepad || return 1
    differential_keys "$d"
    off=$(settled_text; printf x)
    off=${off%x}
    stop_target
    [ -n "$off" ] || { fail "nothing arrived in $kind notepad without Wordlark"; return 1; }
    prepare "differential_${kind}_on_$d"
    start_host --min-len 3 || return 1
    start_target notepad || return 1
    differential_keys "$d"
    expect_text "$off" || { say "    $kind notepad, $d ms a key"; return 1; }
    stop_target
    stop_host
  done
}

# Runs the command in a 64-bit prefix (made at first use) with its own
# wine server; the 32-bit prefix is back afterwards.
with_win64() {
  local prefix=$WINEPREFIX arch=$WINEARCH rc
  export WINEPREFIX="$scratch/prefix64" WINEARCH=win64
  if [ ! -d "$WINEPREFIX" ] && ! wineboot -i >"$scratch/wineboot64.log" 2>&1; then
    export WINEPREFIX=$prefix WINEARCH=$arch
    fail "no 64-bit prefix (see $scratch/wineboot64.log)"
    return 1
  fi
  "$@"
  rc=$?
  stop_target
  stop_host
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  export WINEPREFIX=$prefix WINEARCH=$arch
  return "$rc"
}

e2e_case differential
case_differential() { differential_run win32; }
# 64-bit notepad, its keys handled by the 64-bit library in its own thread.
e2e_case differential_win64
case_differential_win64() { with_win64 differential_run win64; }

# There too a word is completed, learnt, and the clipboard stays the
# user's: the 64-bit library, installed by the companion, is called in
# 64-bit notepad's own thread.
complete_64() {
  prepare complete_win64 apple apply
  start_host --min-len 3 || return 1
  grep -q '^COMPANION [0-9]' "$log" || { fail "the host started no companion in a win64 prefix"; return 1; }
  start_target notepad || return 1
  set_clipboard 'IMPORTANT' || return 1
  type_text "app"
  wait_log "CAND_PAINT sel=0 rows=1:apple|2:apply" || return 1
  key ctrl+2
  expect_text "apply" || return 1
  type_text " Hello there, "
  expect_text "apply Hello there, " || return 1
  wait_db has Hello || return 1
  type_text "wor"
  click_text_start || return 1
  type_text "X "
  expect_text "X apply Hello there, wor" || return 1
  expect_clipboard IMPORTANT || return 1
}
e2e_case complete_win64
case_complete_win64() { with_win64 complete_64; }

# Every typing case again in the 64-bit prefix, in 64-bit notepad and
# WordPad: the same keys give the same text there.
typing_all() {
  local name bad=()
  for name in "${typing_names[@]}"; do
    # A fresh work folder: the 32-bit run of the case left its own there.
    rm -rf "${works:?}/$name"
    "case_$name" || bad+=("$name")
    stop_target
    stop_host
  done
  [ "${#bad[@]}" -eq 0 ] || { fail "in 64-bit programs: ${bad[*]}"; return 1; }
}
e2e_case typing_win64
case_typing_win64() { with_win64 typing_all; }

# The companion's process, as Linux sees it; empty when it is not running.
companion_pids() { pgrep -f 'wordlark64\.exe' 2>/dev/null; }

# The companion killed while typing goes on: keys pass untouched while it
# is gone, completion comes back when the host has started it again; the
# host's end takes the companion with it, even when the host is killed.
companion_life() {
  prepare companion_life apple apply
  start_host --min-len 3 || return 1
  start_target notepad || return 1
  type_text "one two "
  expect_text "one two " || return 1
  local first
  first=$(grep '^COMPANION ' "$log" | tail -n 1)
  [ -n "$first" ] || { fail "no companion started"; return 1; }
  pkill -9 -f 'wordlark64\.exe'
  type_text "three four "
  expect_text "one two three four " || return 1
  local n=100
  while [ "$n" -gt 0 ] && [ "$(grep '^COMPANION ' "$log" | tail -n 1)" = "$first" ]; do
    sleep 0.1
    n=$((n - 1))
  done
  [ "$n" -gt 0 ] || { fail "the companion was not started again within 10 s"; return 1; }
  sleep 0.5
  type_text "app"
  wait_log "CAND_PAINT sel=0 rows=1:apple|2:apply" || return 1
  key ctrl+2
  type_text " "
  expect_text "one two three four apply " || return 1
  # Killed, the host takes the companion with it.
  end_process "$host_pid"
  host_pid=""
  n=30
  while [ "$n" -gt 0 ] && [ -n "$(companion_pids)" ]; do sleep 0.1; n=$((n - 1)); done
  [ -z "$(companion_pids)" ] || { fail "the companion outlived the killed host"; return 1; }
  # Asked to quit with a word held, the host and the companion end within
  # a second and a half, and the word is in. (A fresh notepad: one that
  # outlived a killed host keeps that host's shared data.)
  stop_target
  start_host --min-len 3 || return 1
  start_target notepad || return 1
  type_text "hel"
  wait_log "COMP_PAINT typed=hel rest=" || return 1
  local t0
  t0=$(date +%s%N)
  touch "$work/quit"
  n=50
  while [ "$n" -gt 0 ] && { alive "$host_pid" || [ -n "$(companion_pids)" ]; }; do sleep 0.05; n=$((n - 1)); done
  local ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  say "    host and companion ended $ms ms after the quit"
  [ "$n" -gt 0 ] || { fail "host or companion still running 2.5 s after the quit"; return 1; }
  expect_text "hel"
}
e2e_case companion_life_win64
case_companion_life_win64() { with_win64 companion_life; }


# A word and its space arrive as one paste, and the word is learnt; the
# clipboard holds again what the user copied before.
e2e_case paste_and_learn
case_paste_and_learn() {
  prepare paste_and_learn
  start_host --min-len 3 || return 1
  start_target notepad || return 1
  set_clipboard 'IMPORTANT' || return 1
  type_text "hell"
  wait_log "COMP_PAINT typed=hell rest=" || return 1
  local w
  for w in h he hel; do
    grep -qxF "COMP_PAINT typed=$w rest=" "$log" || { fail "no COMP_PAINT for '$w'"; return 1; }
  done
  text_now "" || return 1
  type_text "o "
  expect_text "hello " || return 1
  # The user's own paste, at once: the user's clipboard, not the word
  # lent a moment ago.
  key ctrl+v
  expect_text "hello IMPORTANT" || return 1
  expect_clipboard IMPORTANT || return 1
  wait_log "COMP_PAINT typed=hello rest=" || return 1
  wait_db has hello
}

# A program that reads the clipboard 200 ms after the paste key: each
# word still arrives, in order, and the user's clipboard comes back after.
e2e_case late_paste
case_late_paste() {
  prepare late_paste apple apply
  start_host --min-len 3 || return 1
  start_target target --late-paste 200 || return 1
  set_clipboard 'IMPORTANT' || return 1
  xdotool type --delay 25 "hello there "
  type_text "app"
  key ctrl+2
  expect_text "hello there apply" || return 1
  sleep 1
  expect_clipboard IMPORTANT || return 1
  key ctrl+v
  expect_text "hello there applyIMPORTANT"
}

# The same program typed into at a person's pace, five words and more:
# every word arrives where it was typed, the last one too, and so does a
# word typed after it; the user's clipboard comes back after. Watched: a
# clipboard manager beside it reads the clipboard at every change, before
# the program does.
late_paste_words() {
  local how=$1 changes
  if [ "${2:-host}" = app ]; then
    prepare_app "late_paste_app_$how" || return 1
    start_app || return 1
  else
    prepare "late_paste_$how"
    start_host --min-len 3 || return 1
  fi
  if [ "$how" = watched ]; then start_watcher || return 1; fi
  start_target target --late-paste 200 || return 1
  set_clipboard 'CANARY 7' || return 1
  xdotool type --delay 80 "hello there friend of mine "
  expect_text "hello there friend of mine " || return 1
  xdotool type --delay 80 "zz "
  expect_text "hello there friend of mine zz " || return 1
  sleep 1
  expect_clipboard 'CANARY 7' || return 1
  key ctrl+v
  expect_text "hello there friend of mine zz CANARY 7" || return 1
  if [ "$how" = watched ]; then
    # It was there to read: at least one change a word.
    changes=$(grep -cv '^READY$' "$work/watcher.log")
    [ "$changes" -ge 6 ] || { fail "the watcher saw $changes clipboard changes"; return 1; }
  fi
}
e2e_case late_paste_alone
case_late_paste_alone() { late_paste_words alone; }
e2e_case late_paste_watched
case_late_paste_watched() { late_paste_words watched; }
e2e_case late_paste_app_alone
case_late_paste_app_alone() { late_paste_words alone app; }

# A program keeps the clipboard open as a word ends: the word arrives all
# the same, typed instead of pasted, and the clipboard keeps its text.
e2e_case clipboard_busy
case_clipboard_busy() {
  prepare clipboard_busy
  start_host --min-len 3 || return 1
  start_target notepad || return 1
  set_clipboard 'copied before' || return 1
  type_text "hello"
  wait_log "COMP_PAINT typed=hello rest=" || return 1
  wine "$win_exe" clip-hold 6000 >"$work/hold.out" 2>/dev/null &
  local holder=$! n=50
  while [ "$n" -gt 0 ] && ! grep -q held "$work/hold.out" 2>/dev/null; do
    sleep 0.1
    n=$((n - 1))
  done
  [ "$n" -gt 0 ] || { fail "the clipboard holder did not get the clipboard"; return 1; }
  type_text " "
  expect_text "hello " || return 1
  alive "$holder" || { fail "the holder let go before the word arrived"; return 1; }
  wait "$holder"
  expect_clipboard "copied before" || return 1
  wait_db has hello
}

# The application stops answering in the middle of a word: typing in
# notepad goes on (the letters held until then arrive first), and once the
# application runs again completion comes back.
e2e_case hung_app
case_hung_app() {
  prepare hung_app
  start_host --min-len 3 || return 1
  start_target notepad || return 1
  type_text "hel"
  wait_log "COMP_PAINT typed=hel rest=" || return 1
  kill -STOP "$host_pid"
  type_text "lo wo "
  local ok=0
  expect_text "hello wo " && ok=1
  kill -CONT "$host_pid"
  [ "$ok" = 1 ] || return 1
  sleep 1  # the library asks a silent application again only now and then
  local m
  m=$(log_mark)
  type_text "ok"
  wait_log "COMP_HIDE" "$m" || return 1  # the popups of the word given up
  wait_log "COMP_PAINT typed=ok rest=" "$m" || return 1
  type_text " "
  expect_text "hello wo ok "
}

# Enter without candidates delivers the word, then its line break.
e2e_case enter_alone
case_enter_alone() {
  prepare enter_alone
  start_host --min-len 2 || return 1
  start_target notepad || return 1
  type_text "zq"
  wait_log "COMP_PAINT typed=zq rest=" || return 1
  key Return
  expect_text $'zq\r\n' || return 1
  type_text "ok "
  expect_text $'zq\r\nok ' || return 1
  wait_db has zq
}

# Ctrl+2 chooses the second candidate; the hook stays enabled afterwards.
e2e_case choose_ctrl2
case_choose_ctrl2() {
  prepare choose_ctrl2 apple apply
  start_host || return 1
  start_target target || return 1
  type_text "app"
  wait_log "CAND_PAINT sel=0 rows=1:apple|2:apply" || return 1
  wait_log "CAND_INDEX 0 2" || return 1
  screenshot candidates
  local m
  m=$(log_mark)
  key ctrl+2
  expect_text "apply" || return 1
  wait_log "COMP_HIDE" "$m" || return 1
  m=$(log_mark)
  type_text "ok"
  if ! wait_log "COMP_PAINT typed=ok rest=" "$m" 50; then
    no_log "COMMAND" 0
    return 1
  fi
  type_text " "
  expect_text "applyok "
}

# Down then Enter chooses the second row; the chosen word then comes first
# and Enter takes it.
e2e_case choose_enter
case_choose_enter() {
  prepare choose_enter apple apply
  start_host || return 1
  start_target target || return 1
  type_text "app"
  wait_log "CAND_PAINT sel=0 rows=1:apple|2:apply" || return 1
  local m
  m=$(log_mark)
  key Down
  wait_log "CAND_PAINT sel=1 rows=1:apple|2:apply" "$m" || return 1
  wait_log "CAND_INDEX 1 2" "$m" || return 1
  key Return
  expect_text "apply" || return 1
  m=$(log_mark)
  type_text "app"
  wait_log "CAND_PAINT sel=0 rows=1:apply|2:apple" "$m" || return 1
  key Return
  expect_text "applyapply"
}

# Tab completes to the current candidate; its value shows as a tip.
e2e_case tab_completion
case_tab_completion() {
  prepare tab_completion
  dict add "$work/tmp.db" banana "banana split" >/dev/null || { fail "dict add"; return 1; }
  start_host || return 1
  start_target target || return 1
  type_text "ban"
  wait_log "COMP_PAINT typed=ban rest=ana" || return 1
  wait_log "CANDTIP_PAINT 1:banana split" || return 1
  screenshot tab-tip
  local m
  m=$(log_mark)
  key Tab
  wait_log "COMP_PAINT typed=banana rest=" "$m" || return 1
  text_now "" || return 1
  type_text " "
  expect_text "banana "
}

# Backspace back to nothing hides the popups and delivers nothing.
e2e_case backspace_to_empty
case_backspace_to_empty() {
  prepare backspace_to_empty
  start_host || return 1
  start_target target || return 1
  type_text "xyw"
  wait_log "COMP_PAINT typed=xyw rest=" || return 1
  local m
  m=$(log_mark)
  key BackSpace BackSpace
  wait_log "COMP_PAINT typed=x rest=" "$m" || return 1
  m=$(log_mark)
  key BackSpace
  wait_log "COMP_HIDE" "$m" || return 1
  text_now "" || return 1
  type_text "ok "
  expect_text "ok " || return 1
  wait_db lacks xyw
}

# A lone Ctrl tap delivers the partial word and disables; a second enables.
e2e_case ctrl_tap
case_ctrl_tap() {
  prepare ctrl_tap
  start_host || return 1
  start_target target || return 1
  type_text "par"
  wait_log "COMP_PAINT typed=par rest=" || return 1
  local m
  m=$(log_mark)
  key ctrl
  wait_log "COMMAND $ID_ENABLED enabled=0" "$m" || return 1
  expect_text "par" || return 1
  m=$(log_mark)
  type_text "xyz"
  expect_text "parxyz" || return 1
  no_log "COMP_PAINT" "$m" || return 1
  key ctrl
  wait_log "COMMAND $ID_ENABLED enabled=1" "$m" || return 1
  m=$(log_mark)
  type_text "ab"
  wait_log "COMP_PAINT typed=ab rest=" "$m" || return 1
  type_text " "
  expect_text "parxyzab "
}

# A lone Alt tap toggles case sensitivity, which decides the candidates.
e2e_case alt_tap_case
case_alt_tap_case() {
  prepare alt_tap_case apple
  start_host || return 1
  start_target target || return 1
  type_text "Ap"
  wait_log "COMP_PAINT typed=Ap rest=ple" || return 1
  type_text " "
  expect_text "Ap " || return 1
  local m
  m=$(log_mark)
  key alt
  wait_log "COMMAND $ID_CASE_SENSITIVE case=1" "$m" || return 1
  m=$(log_mark)
  type_text "Ap"
  wait_log "COMP_PAINT typed=Ap rest=" "$m" || return 1
  type_text " "
  expect_text "Ap Ap " || return 1
  m=$(log_mark)
  key alt
  wait_log "COMMAND $ID_CASE_SENSITIVE case=0" "$m" || return 1
  m=$(log_mark)
  type_text "Ap"
  wait_log "COMP_PAINT typed=Ap rest=ple" "$m"
}

# Ctrl+D deletes a learnt word from tmp.db.
e2e_case ctrl_d_delete
case_ctrl_d_delete() {
  prepare ctrl_d_delete
  start_host || return 1
  start_target target || return 1
  type_text "zebra "
  expect_text "zebra " || return 1
  wait_db has zebra || return 1
  local m
  m=$(log_mark)
  type_text "zeb"
  wait_log "CAND_PAINT sel=0 rows=1:zebra" "$m" || return 1
  m=$(log_mark)
  key ctrl+d
  wait_db lacks zebra || return 1
  wait_log "COMP_PAINT typed=zeb rest=" "$m" || return 1
  no_log "COMMAND" 0 || return 1
  type_text " "
  expect_text "zebra zeb "
}

# The words used in a process are in the recent-words file once it exits.
e2e_case recent_file
case_recent_file() {
  prepare recent_file apple apply
  start_host || return 1
  start_target target || return 1
  type_text "kiwi "
  expect_text "kiwi " || return 1
  type_text "app"
  wait_log "CAND_PAINT sel=0 rows=1:apple|2:apply" || return 1
  key Down Return
  expect_text "kiwi apply" || return 1
  local pid=$target_pid
  stop_target
  alive "$pid" && { fail "target still running"; return 1; }
  [ -f "$work/recent.dat" ] || { fail "no recent-words file after the target exited"; return 1; }
  local lead words
  lead=$(head -c 2 "$work/recent.dat")
  words=$(tail -c +3 "$work/recent.dat" | tr '\0\314' '\n\n' | grep -v '^$' | tr '\n' ' ')
  [ "$lead" = "f=" ] || { fail "recent file starts with $(show "$lead"), expected 'f='"; return 1; }
  [ "$words" = "kiwi apply " ] && return 0
  fail "expected recent words 'kiwi apply '; saw '$words' ($(od -An -c "$work/recent.dat" | tr -s ' '))"
}

# Nothing is held back, shown or learnt in a password edit.
e2e_case password
case_password() {
  prepare password
  start_host --min-len 3 || return 1
  start_target target --password || return 1
  type_text "secret"
  expect_text "secret" 2 || return 1
  type_text " "
  expect_text "secret " 2 || return 1
  no_log "COMP_PAINT" 0 || return 1
  text_now "" 1 || return 1
  wait_db lacks secret
}

# Nor in a rich edit that shows '*' for each character, a password
# character set by message and not by style.
e2e_case rich_password
case_rich_password() {
  prepare rich_password
  start_host --min-len 3 || return 1
  start_target target --rich-password || return 1
  edit_class=RichEdit20A
  type_text "secret"
  expect_text "secret" 1 || return 1
  type_text " "
  expect_text "secret " 1 || return 1
  no_log "COMP_PAINT" 0 || return 1
  edit_class=Edit
  text_now "" 1 || return 1
  wait_db lacks secret
}

# Nor anything in a program on the excluded list, named by its executable
# and in another case.
e2e_case excluded_program
case_excluded_program() {
  prepare excluded_program secretive
  start_host --min-len 3 --exclude "Vault.exe; WORDLARK_TARGET.EXE" || return 1
  start_target target || return 1
  type_text "secre"
  expect_text "secre" || return 1
  type_text "t "
  expect_text "secret " || return 1
  no_log "COMP_PAINT" 0 || return 1
  wait_db lacks secret
}

# With no tmp_db set, words are still held back and committed.
e2e_case empty_tmp_db
case_empty_tmp_db() {
  prepare empty_tmp_db
  start_host --no-tmp-db || return 1
  start_target target || return 1
  type_text "hi"
  wait_log "COMP_PAINT typed=hi rest=" || return 1
  text_now "" || return 1
  type_text " "
  expect_text "hi " || return 1
  no_log "CAND_PAINT" 0
}

# A tmp_db file that does not exist keeps the library out: typing is untouched.
e2e_case missing_tmp_db
case_missing_tmp_db() {
  prepare missing_tmp_db
  rm -f "$work/tmp.db"
  start_host --tmp-db "$(winpath "$work/missing.db")" || return 1
  start_target target || return 1
  type_text "hey"
  expect_text "hey" || return 1
  no_log "COMP_PAINT" 0
}

# 10,000 keystrokes at about 100 a second into notepad: what arrives is
# exactly what was typed, in order, with the completions chosen, and every
# word of three letters or more is learnt. Words repeat, so candidates come
# and go all the while; every few hundred keys "zq" is completed by Ctrl+1
# to its only candidate. About two minutes: under Wine the target falls
# behind the typist within each stretch, so dozens of pastes wait behind the
# typed-ahead keys.
e2e_case load_10k
case_load_10k() {
  prepare load_10k zqx
  start_host --min-len 3 || return 1
  start_target notepad || return 1
  local parts=() part text=""
  mapfile -t parts < <(python3 -c '
import random
r = random.Random(10000)
vocab = ["".join(r.choice("abcdefghiklmnoprstu") for _ in range(r.randint(2, 8))) for _ in range(300)]
words = []
while sum(len(w) + 1 for w in words) < 9860:
    words.append(r.choice(vocab))
for i in range(0, len(words), 40):
    print(" ".join(words[i:i + 40]))')
  [ "${#parts[@]}" -ge 30 ] || { fail "the paragraph was not made"; return 1; }
  # A target a minute behind the typist has been seen to get phantom Ctrl
  # keys around a chord (Wine matches its modifier state to the X server's,
  # which is the typist's present, when the pointer or the focus moves over
  # the target). So the pointer stays out of the way of the popups, and each
  # chord waits until the target has caught up with the letters before it.
  xdotool mousemove 1023 767
  local m
  for part in "${parts[@]}"; do
    m=$(log_mark)
    xdotool type --delay 10 -- "$part zq"
    wait_log "COMP_PAINT typed=zq rest=x" "$m" 1200 || return 1
    xdotool key --delay 10 ctrl+1
    xdotool type --delay 10 -- " "
    text+="$part zqx "
  done
  # Under Wine every keystroke costs the target milliseconds in the hook:
  # it catches up well after the last key.
  local out="$work/seen.txt" seen
  note_check text "$text"
  if ! win --expect "$text" --timeout 240000 --out "$(winpath "$out")" \
      text "$title" Edit >/dev/null; then
    seen=$(cat "$out" 2>/dev/null)
    local at
    at=$(cmp "$out" <(printf '%s' "$text") 2>/dev/null | sed -n 's/.*byte \([0-9]*\).*/\1/p')
    at=${at:-$(( ${#seen} < ${#text} ? ${#seen} + 1 : ${#text} + 1 ))}
    local from=$(( at > 40 ? at - 41 : 0 ))
    fail "the text that arrived differs from the typed (${#seen} of ${#text} bytes; first difference at byte $at): typed $(show "${text:$from:80}"), arrived $(show "${seen:$from:80}")"
    return 1
  fi
  local want have
  want=$(printf '%s' "$text" | tr ' ' '\n' | awk 'length >= 3' | sort -u)
  have=$(dict list "$work/tmp.db" | cut -f1 | sort -u)
  note_check learnt_exactly "$want"
  [ "$want" = "$have" ] ||
    fail "learnt $(printf '%s\n' "$have" | grep -c .) words, typed $(printf '%s\n' "$want" | grep -c .); missing: $(comm -23 <(printf '%s\n' "$want") <(printf '%s\n' "$have") | head -n 5 | tr '\n' ' ')"
}
