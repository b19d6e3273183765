# Cases of the whole application: wordlark.exe from a fresh copy of
# build/dist, its toolbar window, popups, menu, hot keys, message boxes and
# ime.ini, with notepad as the program typed in.

# Opens "Main Menu" with a click on the menu bar and clicks item $1 among
#   Words Paragraph - Help Keyboard About - Enabled Case Fixed - Option - Exit
# Items are 1/10 of what is left of the menu's height after its 3-pixel
# frame and 9-pixel separators. $2: a screenshot name, taken while open.
menu_click() {
  local item=$1 shot=${2:-}
  wait_window "$kMainWindowClass" || return 1
  local cx cy
  cx=$(wf 6) cy=$(wf 7)
  xdotool mousemove $((cx + 20)) $((cy - 10)) click 1
  local menu="" n=50
  while [ "$n" -gt 0 ]; do
    menu=$(win rect "class:$kMenuClass")
    [ -n "$menu" ] && break
    sleep 0.1
    n=$((n - 1))
  done
  [ -n "$menu" ] || { screenshot app-menu-failed; fail "no menu opened on a click at the menu bar ($((cx + 20)),$((cy - 10)))"; return 1; }
  local mx my mr mb
  read -r mx my mr mb <<<"$menu"
  local mh=$((mb - my))
  local t=$(( (mh - 6 - 4 * 9) / 10 ))
  [ $(( 6 + 4 * 9 + 10 * t )) -eq "$mh" ] || { fail "a menu $mh high does not split into 10 rows and 4 separators"; return 1; }
  [ -n "$shot" ] && screenshot "$shot"
  local y=$((my + 3)) e
  for e in Words Paragraph - Help Keyboard About - Enabled Case Fixed - Option - Exit; do
    if [ "$e" = "$item" ]; then
      menu_top=$y menu_row=$t menu_left=$mx
      xdotool mousemove $((mx + 40)) $((y + t / 2)) click 1
      return 0
    fi
    if [ "$e" = - ]; then y=$((y + 9)); else y=$((y + t)); fi
  done
  fail "no menu item $item"
}

# Waits up to 8 s for the popup of class $1 to be visible and its client
# area, on a screenshot, to equal a reference drawing of the texts (the
# wordlark_win render items after $2). Leaves the screenshot in
# $work/$2.png, its window line in $winline and the client crop in $crop.
crop=""
expect_popup() {
  local cls=$1 name=$2
  shift 2
  local shot=$work/$name.png ref=$work/$name-ref.bmp diff=$work/$name-diff.png
  crop=$work/$name-crop.png
  local n=16 ae="" x y w h
  while [ "$n" -gt 0 ]; do
    winline=$(win info "class:$cls" | grep '^window ')
    if [ "$(wf 5)" = 1 ]; then
      x=$(wf 6) y=$(wf 7) w=$(wf 8) h=$(wf 9)
      import -window root "$shot" 2>/dev/null
      win render --width "$w" --height "$h" --out "$(winpath "$ref")" "$@"
      convert "$shot" -crop "${w}x$h+$x+$y" +repage "$crop"
      ae=$(compare -metric AE "$ref" "$crop" "$diff" 2>&1 >/dev/null)
      [ "$ae" = 0 ] && return 0
    fi
    sleep 0.5
    n=$((n - 1))
  done
  fail "expected popup $cls to show $(printf '[%s]' "$@"); ${ae:+$ae pixels differ (see $diff)}${ae:-it is not visible ($winline)}"
}

# ----------------------------------------------------------------- cases

# Exit with a word held in notepad ends the program within a second and
# saves what it saves: the settings and the recent words.
e2e_case app_exit_time
case_app_exit_time() {
  prepare_app exit_time || return 1
  start_app || return 1
  start_target notepad || return 1
  type_text "hello "
  expect_text "hello " || return 1
  type_text "hel"
  wait_window "$kCompPopupClass" 80 || return 1
  ini_set toolbar_x_pos 5
  xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1 ||
    { fail "no tray window while the program runs"; return 1; }
  local t0 t1
  t0=$(date +%s%N)
  app_command ID_EXIT >/dev/null
  wait_gone 100 "$app_pid" || { fail "the application did not end after Exit"; return 1; }
  t1=$(date +%s%N)
  local ms=$(( (t1 - t0) / 1000000 ))
  say "    Exit took $ms ms"
  [ "$ms" -lt 1000 ] || { fail "Exit took $ms ms"; return 1; }
  # The word held at Exit went in where it was typed.
  expect_text "hello hel" || return 1
  [ "$(ini_get toolbar_x_pos)" != 5 ] || { fail "the toolbar's place was not saved"; return 1; }
  [ "$(ini_get ime_enabled)" = 1 ] || { fail "ime_enabled was not saved"; return 1; }
  # The tray icon went too: Wine's tray hides its window with its last icon.
  local n=50
  while [ "$n" -gt 0 ] && xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1; do
    sleep 0.1
    n=$((n - 1))
  done
  [ "$n" -gt 0 ] || { fail "the tray icon stayed after Exit"; return 1; }
}

# Exit from the menu with words held in two programs: each arrives where it
# was typed before the keyboard is let go, and typing after it goes on
# plainly in both.
e2e_case app_exit_delivers
case_app_exit_delivers() {
  prepare_app exit_delivers || return 1
  start_app || return 1
  start_target notepad || return 1
  local notepad_pid=$target_pid
  type_text "first words hel"
  wait_window "$kCompPopupClass" 80 || return 1
  text_now "first words " || return 1
  start_target target || return 1
  type_text "wor"
  wait_window "$kCompPopupClass" 80 || return 1
  text_now "" || return 1
  menu_click Exit app-menu-exit-held || return 1
  wait_gone 100 "$app_pid" || { fail "the application did not end after Exit"; return 1; }
  expect_text "wor" || return 1
  focus_window "$title" || return 1
  type_text "ld "
  expect_text "world " || return 1
  stop_target
  title=$notepad_title edit_class=Edit
  expect_text "first words hel" || { end_process "$notepad_pid"; return 1; }
  focus_window "$title" || { end_process "$notepad_pid"; return 1; }
  type_text "lo there "
  expect_text "first words hello there "
  local rc=$?
  end_process "$notepad_pid"
  return "$rc"
}

# The toolbar comes up where ime.ini puts it; a second start only says
# that the program is loaded and changes nothing.
e2e_case app_start_twice
case_app_start_twice() {
  prepare_app start_twice || return 1
  ini_set toolbar_x_pos 300
  ini_set toolbar_y_pos 200
  start_app || return 1
  local id geo
  id=$(xdotool search --onlyvisible --name '^Wordlark$' 2>/dev/null | head -n 1)
  [ -n "$id" ] || { fail "no X window named Wordlark"; return 1; }
  geo=$(xdotool getwindowgeometry "$id" | awk '/Position/ { print $2 }')
  [ "$geo" = 300,200 ] || { fail "expected the toolbar at 300,200 (ime.ini); xdotool sees it at $geo"; return 1; }
  [ "$(wf 1),$(wf 2)" = 300,200 ] || { fail "expected the toolbar window at 300,200; saw $winline"; return 1; }
  screenshot app-toolbar
  cp "$(ini)" "$work/ime.before"
  local first=$app_pid
  (cd "$work" && exec wine "$work/wordlark.exe" >>"$work/app2.out" 2>&1) &
  local second=$!
  pids+=("$second")
  wait_window --title Hint 200 || return 1
  local text
  text=$(box_text Hint)
  [ "$text" = "The program already loaded!" ] ||
    { fail "expected the box Hint to say 'The program already loaded!'; it says $(show "$text")"; return 1; }
  screenshot app-second-start
  click_button Hint || return 1
  wait_gone 100 "$second" || { fail "the second start did not end after OK"; return 1; }
  alive "$first" || { fail "the first instance ended"; return 1; }
  cmp -s "$work/ime.before" "$(ini)" || { fail "the second start changed ime.ini: $(diff "$work/ime.before" "$(ini)" | tr '\n' ' ')"; return 1; }
  local mains
  mains=$(win windows | grep -c " $kMainWindowClass ")
  [ "$mains" = 1 ] || { fail "expected one toolbar window after the second start; saw $mains"; return 1; }
  wait_window "$kMainWindowClass" || return 1
  [ "$(wf 1),$(wf 2)" = 300,200 ] || { fail "the toolbar moved: $winline"; return 1; }
}

# Typing shows the composition, the candidates with the selected row in
# the highlight colour and a tip beside the row whose value is not its
# key; Down moves the highlight and Enter types the value.
e2e_case app_popups
case_app_popups() {
  prepare_app popups || return 1
  only_listed tips adder address "addr=221B Baker Street" || return 1
  start_app || return 1
  start_target notepad || return 1
  type_text "add"
  local index_line=' *Ctrl+1...9* '
  expect_popup "$kCompPopupClass" comp-1 --text add --hl er || return 1
  local comp_win=$winline comp_crop=$crop
  expect_popup "$kCandPopupClass" cand-1 --hl 1:adder --newline --text 2:addr --newline \
    --text 3:address --newline --text "${index_line}1/3" || return 1
  local cand_win=$winline cand_crop=$crop
  expect_popup "${kTipPopupClassStem}1" tip-1 --text "221B Baker Street" || return 1
  local tip_win=$winline tip_crop=$crop
  cp "$work/cand-1.png" "$shots/app-popups-first-row.png"
  local c
  for c in "${kTipPopupClassStem}0" "${kTipPopupClassStem}2"; do
    [ "$(visible $c)" = 0 ] || { fail "a tip shows beside a row whose value is its key ($c)"; return 1; }
  done

  # Colours, beside the comparison with the reference drawings.
  winline=$cand_win
  local w h row
  w=$(wf 8) h=$(wf 9)
  row=$((h / 4))
  [ "$(count_colour "$cand_crop" 0 0 "$w" "$row" "$hl_rgb")" -gt 0 ] || { fail "no highlight colour on the selected row 1"; return 1; }
  [ "$(count_colour "$cand_crop" 0 "$row" "$w" $((3 * row)) "$hl_rgb")" = 0 ] || { fail "highlight colour below row 1"; return 1; }
  [ "$(pixel "$cand_crop" $((w - 1)) $((h - 1)))" = "$fill_rgb" ] || { fail "candidate popup ground is $(pixel "$cand_crop" $((w - 1)) $((h - 1))), expected $fill_rgb"; return 1; }
  winline=$comp_win
  [ "$(count_colour "$comp_crop" 0 0 "$(wf 8)" "$(wf 9)" "$hl_rgb")" -gt 0 ] || { fail "no highlight colour on the completion rest"; return 1; }
  [ "$(pixel "$comp_crop" $(( $(wf 8) - 1 )) 0)" = "$fill_rgb" ] || { fail "composition popup ground is not $fill_rgb"; return 1; }
  [ "$(pixel "$tip_crop" 0 0)" = "$fill_rgb" ] || { fail "tip ground is not $fill_rgb"; return 1; }

  # Placement: candidates under the composition, the tip right of them
  # and level with row 2.
  local cl ct cw ch
  winline=$cand_win
  cl=$(wf 1) ct=$(wf 2) cw=$(wf 3) ch=$(wf 4)
  winline=$comp_win
  [ "$(wf 1)" = "$cl" ] && [ $(( $(wf 2) + $(wf 4) )) = "$ct" ] ||
    { fail "candidates not right under the composition: comp $comp_win, cand $cand_win"; return 1; }
  winline=$cand_win
  local row_top=$(( $(wf 7) + row ))
  winline=$tip_win
  [ "$(wf 1)" = $((cl + cw)) ] || { fail "tip not beside the candidates: cand $cand_win, tip $tip_win"; return 1; }
  [ "$(wf 2)" -lt $((row_top + row)) ] && [ $(( $(wf 2) + $(wf 4) )) -gt "$row_top" ] ||
    { fail "tip not level with row 2 (row at y $row_top): $tip_win"; return 1; }

  key Down
  expect_popup "$kCompPopupClass" comp-2 --text add --hl r || return 1
  expect_popup "$kCandPopupClass" cand-2 --text 1:adder --newline --hl 2:addr --newline \
    --text 3:address --newline --text "${index_line}2/3" || return 1
  expect_popup "${kTipPopupClassStem}1" tip-2 --hl "221B Baker Street" || return 1
  cp "$work/tip-2.png" "$shots/app-popups-second-row.png"
  text_now "" || return 1
  key Return
  expect_text "221B Baker Street" || return 1
  local n=30
  while [ "$n" -gt 0 ] && [ "$(visible "$kCandPopupClass")" != 0 ]; do sleep 0.1; n=$((n - 1)); done
  [ "$n" -gt 0 ] || { fail "the candidates stayed after Enter"; return 1; }

  # The next word starts where the chosen text ended: the popup goes there
  # (and leads with the word chosen last).
  winline=$comp_win
  local first_x
  first_x=$(wf 1)
  type_text "add"
  expect_popup "$kCompPopupClass" comp-3 --text add --hl r || return 1
  [ "$(wf 1)" -gt $((first_x + 40)) ] ||
    { fail "the popup did not follow the caret: first at x $first_x, now $winline"; return 1; }
}

# Runs the command in a 32-bit prefix of its own (made at first use) whose
# screen is at $1 DPI: Wine reads LogPixels when its server starts. The
# programs started there end with it; the usual prefix is back afterwards.
with_dpi() {
  local dpi=$1 prefix=$WINEPREFIX rc
  shift
  export WINEPREFIX="$scratch/prefix$dpi"
  if [ ! -d "$WINEPREFIX" ]; then
    if ! { wineboot -i &&
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f &&
      wineserver -w; } >"$scratch/wineboot$dpi.log" 2>&1; then
      export WINEPREFIX=$prefix
      fail "no prefix at $dpi DPI (see $scratch/wineboot$dpi.log)"
      return 1
    fi
  fi
  "$@"
  rc=$?
  stop_target
  stop_app
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  export WINEPREFIX=$prefix
  return "$rc"
}

# Rows of colour R,G,B ($2) in the image $1: from its first to its last.
colour_rows() {
  convert "$1" -depth 8 txt:- 2>/dev/null |
    awk -v c=": ($2) " 'index($0, c) { split($1, p, "[,:]"); y = p[2] + 0
      if (n++ == 0 || y < lo) lo = y; if (y > hi) hi = y }
      END { print n ? hi - lo + 1 : 0 }'
}

# Types a word after "hello " in notepad (work folder $1): the composition
# comes at notepad's caret, one line of its text under the caret's top, the
# candidates under it, and Ctrl+1 completes. popup_line is then the height
# of the composition's highlighted rest: one line of its text. A
# screenshot goes to $shots/$1.png.
popup_line=0
popups_at_caret() {
  prepare_app "$1" || return 1
  only_listed tips adder address || return 1
  start_app || return 1
  start_target notepad || return 1
  type_text "hello "
  expect_text "hello " || return 1
  type_text "add"
  wait_window "$kCandPopupClass" 80 || return 1
  local cand_win=$winline
  wait_window "$kCompPopupClass" 80 || return 1
  local comp_win=$winline caret cx cy ch
  caret=$(win caret "$title") || { fail "notepad has no caret"; return 1; }
  read -r cx cy ch <<<"$caret"
  local shot=$shots/$1.png crop=$work/comp-rest.png
  import -window root "$shot" 2>/dev/null || { fail "no screenshot"; return 1; }
  convert "$shot" -crop "$(wf 8)x$(wf 9)+$(wf 6)+$(wf 7)" +repage "$crop"
  popup_line=$(colour_rows "$crop" "$hl_rgb")
  [ "$popup_line" -gt 0 ] || { fail "no highlighted rest in the composition ($comp_win)"; return 1; }
  local x y
  x=$(wf 1) y=$(wf 2)
  [ "$x" -ge $((cx - 2)) ] && [ "$x" -le $((cx + 2)) ] &&
    [ "$y" -ge $((cy + popup_line - 2)) ] && [ "$y" -le $((cy + popup_line + 2)) ] ||
    { fail "composition at $x,$y, not one line ($popup_line) under the caret at $cx,$cy: $comp_win"; return 1; }
  local bottom=$((y + $(wf 4)))
  winline=$cand_win
  [ "$(wf 1)" = "$x" ] && [ "$(wf 2)" = "$bottom" ] ||
    { fail "candidates not right under the composition: comp $comp_win, cand $cand_win"; return 1; }
  key ctrl+1
  expect_text "hello adder" || return 1
}

# At 150 % (a prefix at LogPixels 144) the popups still come at the caret,
# their text half as tall again as at 100 %, and completion works.
e2e_case app_popups_dpi
case_app_popups_dpi() {
  popups_at_caret app-popups-dpi-96 || return 1
  local line96=$popup_line
  stop_target
  stop_app
  with_dpi 144 popups_at_caret app-popups-dpi-144 || return 1
  local line144=$popup_line
  note_check line "96 DPI: $line96, 144 DPI: $line144"
  # The fonts' own rounding gives or takes a pixel.
  [ $((2 * line144)) -ge $((3 * line96 - 2)) ] && [ $((2 * line144)) -le $((3 * line96 + 2)) ] ||
    { fail "a line is $line144 pixels at 144 DPI, $line96 at 96: not 1.5 times"; return 1; }
}

# Starts Wordlark and notepad, puts $1 on the clipboard and presses Ctrl+I;
# box_said is then what the box Information says.
box_said=""
import_in_notepad() {
  start_app || return 1
  start_target notepad || return 1
  set_clipboard "$1" || return 1
  key ctrl+i
  wait_window --title Information 100 || return 1
  box_said=$(box_text Information)
}

# Ctrl+I adds the clipboard's new words to learnt.db and says how many.
e2e_case app_import_words
case_app_import_words() {
  prepare_app import_words || return 1
  dict add "$work/learnt.db" wonder wonder >/dev/null
  db_keys "$work/learnt.db" | grep -qx wonder || { fail "could not add wonder to learnt.db"; return 1; }
  local before
  before=$(db_keys "$work/learnt.db")
  # "wonder" is there already, zorblax comes twice.
  import_in_notepad $'zorblax quintar, zorblax\r\nwonder' || return 1
  local text=$box_said
  [ "$text" = "2 words from clipboard inserted!" ] ||
    { fail "expected the box Information to say '2 words from clipboard inserted!'; it says $(show "$text")"; return 1; }
  screenshot app-import-words
  click_button Information || return 1
  local keys want
  keys=$(db_keys "$work/learnt.db" | tr '\n' ' ')
  want=$(printf '%s\n' "$before" quintar zorblax | LC_ALL=C sort | tr '\n' ' ')
  note_check learnt.db_exactly "$want"
  [ "$keys" = "$want" ] || { fail "expected learnt.db to hold $want; it holds $keys"; return 1; }
}

# Words imported into learnt.db are offered at once in the program where
# Ctrl+I was pressed.
e2e_case app_import_then_complete
case_app_import_then_complete() {
  prepare_app import_then_complete || return 1
  rm -f "$work"/common[123].db "$work/english.db"
  start_app || return 1
  start_target notepad || return 1
  set_clipboard zorblax || return 1
  key ctrl+i
  wait_window --title Information 100 || return 1
  click_button Information || return 1
  note_check learnt.db_has zorblax
  db_keys "$work/learnt.db" | grep -qx zorblax || { fail "zorblax was not imported"; return 1; }
  click_notepad || return 1
  local before
  before=$(read_text; printf x)
  before=${before%x}
  type_text "zorb"
  key Return
  expect_text "${before}zorblax" || { say "        (learnt.db changed by the application is not seen by the hook already in notepad)"; return 1; }
}

# A learnt.db that an older writer damaged: "bee", then "cow" with an
# empty value (offset 16).
write_damaged_learnt_db() {
  python3 -c 'import sys
def rec(k, v): return b"\x01%d\x00%s\x00%d\x00%s\x00" % (len(k), k, len(v), v)
sys.stdout.buffer.write(b"\xccw=" + rec(b"bee", b"bee") + rec(b"cow", b"") + b"\xcc")' >"$work/learnt.db"
}

# Ctrl+I into a learnt.db that an older writer damaged (a record with an
# empty value): the new word goes in before the damage, and the box names
# the file, the place and the fault, and the command that mends it.
e2e_case app_import_damaged
case_app_import_damaged() {
  prepare_app import_damaged || return 1
  write_damaged_learnt_db
  import_in_notepad zorblax || return 1
  local text=${box_said//$'\n'/ }
  case $text in
    "1 words from clipboard inserted!"*"learnt.db is damaged (offset 37: empty value)"*"wordlark-dict repair"*) ;;
    *) fail "expected the box to report 1 word and the damage of learnt.db; it says $(show "$text")"; return 1 ;;
  esac
  screenshot app-import-damaged
  click_button Information || return 1
  note_check learnt.db_has zorblax
  db_keys "$work/learnt.db" | grep -qx zorblax || { fail "zorblax did not go into learnt.db"; return 1; }
}

# Typing into a damaged learnt.db: the word still arrives, and a balloon
# from the tray icon (Wine shows it after 2 s) says what is wrong, without
# taking the keyboard from notepad.
e2e_case app_learn_damaged
case_app_learn_damaged() {
  prepare_app learn_damaged || return 1
  write_damaged_learnt_db
  start_app || return 1
  start_target notepad || return 1
  type_text "zebra "
  expect_text "zebra " || return 1
  local n=60 said=""
  while [ "$n" -gt 0 ]; do
    said=$(win windows | tr -d '\r' | grep ' tooltips_class32 "Typed words are not being learnt' | grep 'visible=1')
    [ -n "$said" ] && break
    sleep 0.1
    n=$((n - 1))
  done
  screenshot app-learn-damaged
  case $said in
    *'learnt.db is damaged (offset 16: empty value)'*'wordlark-dict repair'*) ;;
    *) fail "expected a balloon naming learnt.db's damage; saw $(show "$said")"; return 1 ;;
  esac
  type_text "yak "
  expect_text "zebra yak " || return 1
}

# Ctrl+0 stores the clipboard under the keyword typed in the dialog; the
# keyword then completes to the whole text.
e2e_case app_paragraph
case_app_paragraph() {
  prepare_app paragraph || return 1
  start_app || return 1
  cp "$(ini)" "$work/ime.before"
  start_target notepad || return 1
  local text=$'Dear Sir,\r\nThank you for your letter of the 5th; it arrived today.'
  set_clipboard "$text" || return 1
  key ctrl+0
  local dialog="Clipboard->Dictionary"
  wait_window --title "$dialog" 100 || return 1
  title=$dialog
  expect_text "${text:0:60}..." 1 || return 1
  screenshot app-paragraph-dialog
  # The label above the text is whole, on one line.
  win --expect 1 --timeout 3000 fits "$dialog" "$IDC_PREVIEW_LABEL" >/dev/null ||
    { fail "the label '$(win text "$dialog" "$IDC_PREVIEW_LABEL")' does not fit its width"; return 1; }
  local id
  id=$(xdotool search --onlyvisible --name "^$dialog\$" 2>/dev/null | head -n 1)
  [ -n "$id" ] || { fail "no X window for the dialog"; return 1; }
  timeout 10 xdotool windowfocus --sync "$id" >/dev/null 2>&1
  type_text "zqletter"
  expect_text "zqletter" 2 || return 1
  key Return
  local n=50
  while [ "$n" -gt 0 ] && win info "$dialog" >/dev/null; do sleep 0.1; n=$((n - 1)); done
  [ "$n" -gt 0 ] || { fail "the dialog stayed after Enter"; return 1; }
  # The keyboard is back in notepad: typing on needs no click.
  title=$notepad_title
  type_text "ok "
  expect_text "ok " || return 1
  local stored
  note_check learnt.db_value 'zqletter=Dear Sir,\r\nThank you for your letter of the 5th; it arrived today.'
  stored=$(dict list "$work/learnt.db" | awk -F'\t' '$1 == "zqletter" { print $2 }')
  [ "$stored" = 'Dear Sir,\r\nThank you for your letter of the 5th; it arrived today.' ] ||
    { fail "expected zqletter in learnt.db with the clipboard text; saw $(show "$stored")"; return 1; }
  cmp -s "$work/ime.before" "$(ini)" || { fail "the paragraph command changed ime.ini"; return 1; }
  # A new program opens learnt.db as it is now.
  stop_target
  start_target notepad || return 1
  type_text "zqle"
  expect_popup "$kCandPopupClass" paragraph-cand --hl 1:zqletter --newline --text ' *Ctrl+1...9* 1/1' || return 1
  # The tip shows the line break as a mark (the text cut at max_candstr_len 40).
  expect_popup "${kTipPopupClassStem}0" paragraph-tip --hl 'Dear Sir,¶Thank you for your letter of ...' || return 1
  key Return
  expect_text $'Dear Sir,\r\nThank you for your letter of the 5th; it arrived today.'
}

# "Enabled" and "Case Sensitive", from the menu and from Ctrl and Alt taps:
# ime_enabled is written at once, case_sensitive never.
e2e_case app_toggles
case_app_toggles() {
  prepare_app toggles || return 1
  only_listed words apple || return 1
  sed -i 's|^max_candstr_len=.*|&\ncase_sensitive=1\r|' "$(ini)"
  start_app || return 1
  start_target notepad || return 1
  type_text "Ap"
  key Return
  # No candidate: the word, then its line break.
  expect_text $'Ap\r\n' || { say "        (case_sensitive=1 in ime.ini: Ap has no candidate)"; return 1; }

  key alt
  type_text " Ap"
  key Return
  # The capital typed stays on the word chosen.
  expect_text $'Ap\r\n Apple' || return 1
  [ "$(ini_get case_sensitive)" = 1 ] || { fail "case_sensitive was written: $(ini_get case_sensitive)"; return 1; }
  [ "$(ini_get ime_enabled)" = 1 ] || { fail "ime_enabled is $(ini_get ime_enabled) after an Alt tap"; return 1; }

  menu_click Enabled app-menu-open || return 1
  # Check marks, left of the rows: Enabled on, Case Sensitive off (Alt).
  local shot=$shots/app-menu-open.png marks=""
  local r
  for r in 0 1 2; do
    marks+=$([ "$(count_colour "$shot" $((menu_left + 4)) $((menu_top + r * menu_row)) 12 "$menu_row" 0,0,0)" -gt 0 ] && echo 1 || echo 0)
  done
  [ "$marks" = 100 ] || { fail "expected check marks Enabled on, Case Sensitive off, Fixed off (100); saw $marks"; return 1; }
  wait_ini ime_enabled 0 || return 1
  click_notepad || return 1
  type_text " Ap"
  expect_text $'Ap\r\n Apple Ap' || return 1
  [ "$(visible "$kCompPopupClass")" = 0 ] || { fail "a composition popup showed while disabled"; return 1; }

  key ctrl
  wait_ini ime_enabled 1 || return 1
  type_text " Ap"
  key Return
  expect_text $'Ap\r\n Apple Ap Apple' || return 1

  menu_click Case || return 1
  click_notepad || return 1
  type_text " Ap"
  key Return
  expect_text $'Ap\r\n Apple Ap Apple Ap\r\n' || return 1
  [ "$(grep -c '^case_sensitive=' "$(ini)")" = 1 ] && [ "$(ini_get case_sensitive)" = 1 ] ||
    { fail "case_sensitive changed in ime.ini: $(grep '^case_sensitive' "$(ini)" | tr '\r\n' '  ')"; return 1; }
  [ "$(ini_get ime_enabled)" = 1 ] || { fail "ime_enabled is $(ini_get ime_enabled)"; return 1; }

  # Off from the menu in the middle of a word: its popups go away.
  type_text " Ap"
  wait_window "$kCompPopupClass" 50 || return 1
  menu_click Enabled || return 1
  wait_ini ime_enabled 0 || return 1
  local n=30
  while [ "$n" -gt 0 ] && [ "$(visible "$kCompPopupClass")$(visible "$kCandPopupClass")" != 00 ]; do
    sleep 0.1
    n=$((n - 1))
  done
  [ "$n" -gt 0 ] || { fail "popups stayed on the screen after Enabled was turned off in the menu"; return 1; }
}

# Completion off and on again with Ctrl taps, and later from the menu:
# the program typed in holds letters again afterwards.
e2e_case app_off_on
case_app_off_on() {
  prepare_app off_on || return 1
  only_listed words ape apple apply || return 1
  ini_set min_word_len 3
  start_app || return 1
  start_target notepad || return 1
  type_text "ap "
  type_text "par"
  key ctrl
  wait_ini ime_enabled 0 || return 1
  type_text "zz"
  key ctrl
  wait_ini ime_enabled 1 || return 1
  sleep 3
  type_text " end ap"
  wait_window "$kCompPopupClass" 50 || { fail "no popups for a word typed after off and on"; return 1; }
  expect_text "ap parzz end " || return 1
  key ctrl+1
  expect_text "ap parzz end ape" || return 1

  # Off from the menu with a word held: the word stays where it was typed.
  type_text " par"
  wait_window "$kCompPopupClass" 50 || return 1
  menu_click Enabled || return 1
  wait_ini ime_enabled 0 || return 1
  click_notepad || return 1
  type_text "zz"
  expect_text "ap parzz end ape parzz" || return 1
  menu_click Enabled || return 1
  wait_ini ime_enabled 1 || return 1
  click_notepad || return 1
  type_text " ap"
  wait_window "$kCompPopupClass" 50 || { fail "no popups after off and on from the menu"; return 1; }
  key ctrl+1
  expect_text "ap parzz end ape parzz ape" || return 1
}

# After a word and a space the words that followed it before show; Ctrl+1
# takes one, and the pair is counted again in pairs.db. Enter then stays a
# line break: the next words hold nothing.
e2e_case app_next_words
case_app_next_words() {
  prepare_app next_words || return 1
  only_listed words zebra zoo || return 1
  ini_set min_word_len 3
  start_app || return 1
  start_target notepad || return 1
  type_text "big zebra big "
  wait_window "$kCandPopupClass" 50 || { fail "no next words after 'big '"; return 1; }
  expect_text "big zebra big " || return 1
  key ctrl+1
  expect_text "big zebra big zebra" || return 1
  type_text " big "
  wait_window "$kCandPopupClass" 50 || { fail "no next words after the second 'big '"; return 1; }
  key Return
  type_text "end "
  expect_text $'big zebra big zebra big \r\nend ' || return 1
  note_check pairs.db_has "big zebra 2"
  dict list "$work/pairs.db" | grep -qx $'big zebra\t2' ||
    { fail "expected big zebra counted twice in pairs.db; it holds $(show "$(dict list "$work/pairs.db")")"; return 1; }
}

# Only whole words are learnt: letters after an accented letter are a
# piece of a longer word, and a word given up to Escape or a shortcut did
# not end; also after Ctrl taps had the settings pushed again (which once
# made Escape a separator). The text arrives as typed.
e2e_case app_learns_whole_words
case_app_learns_whole_words() {
  prepare_app learns_whole_words min_word_len=3 || return 1
  start_app || return 1
  start_target notepad || return 1
  key ctrl
  wait_ini ime_enabled 0 || return 1
  key ctrl
  wait_ini ime_enabled 1 || return 1
  sleep 3
  # Accented letters at a person's pace (xdotool maps them to a spare key).
  xdotool type --delay 90 -- $'M\u00fcller na\u00efve '
  type_text "docu"
  key Escape
  type_text " Extr"
  key ctrl+c
  type_text " whole "
  expect_text $'M\u00fcller na\u00efve docu Extr whole ' || return 1
  local n=50 keys=""
  while [ "$n" -gt 0 ]; do
    keys=$(db_keys "$work/learnt.db" | tr '\n' ' ')
    [[ " $keys" == *" whole "* ]] && break
    sleep 0.1
    n=$((n - 1))
  done
  note_check learnt.db_exactly "whole "
  [ "$keys" = "whole " ] || { fail "expected learnt.db to hold only 'whole'; it holds '$keys'"; return 1; }
}

# The layout ime.ini has after a save: every key, in this order.
ini_keys="[General] ime_enabled use_ctrl_v_phaste_key toolbar_x_pos toolbar_y_pos word_elements min_word_len max_candstr_len predict_next [DBFile] tmp_db pairs_db freq_tree_file db_list [Exclude] programs "

# A path value: "./NAME" or the work folder's NAME in full.
path_is() {
  local v=$1 name=$2
  [ "$v" = "./$name" ] || [ "$v" = "$(winpath "$work/$name")" ]
}

# Exit removes the hook and saves ime.ini, the toolbar where it was dragged.
e2e_case app_exit
case_app_exit() {
  prepare_app exit || return 1
  start_app || return 1
  start_target notepad || return 1
  type_text "hel"
  wait_window "$kCompPopupClass" 80 || return 1
  text_now "" || return 1
  # A drag on the toolbar's right frame moves it; the move is saved at Exit.
  wait_window "$kMainWindowClass" || return 1
  # Clear of notepad, which X keeps above it without a window manager.
  local x0=$(wf 1) y0=$(wf 2) right=$(( $(wf 1) + $(wf 3) - 2 )) mid=$(( $(wf 2) + $(wf 4) / 2 ))
  local dx=100 dy=300
  xdotool mousemove "$right" "$mid" mousedown 1
  sleep 0.2
  xdotool mousemove $((right + dx / 2)) $((mid + dy / 2))
  sleep 0.2
  xdotool mousemove $((right + dx)) $((mid + dy))
  sleep 0.2
  xdotool mouseup 1
  local n=30
  while [ "$n" -gt 0 ]; do
    wait_window "$kMainWindowClass" || return 1
    [ "$(wf 1),$(wf 2)" = $((x0 + dx)),$((y0 + dy)) ] && break
    sleep 0.1
    n=$((n - 1))
  done
  [ "$n" -gt 0 ] || { fail "expected the dragged toolbar at $((x0 + dx)),$((y0 + dy)); saw $winline"; return 1; }
  [ "$(ini_get toolbar_x_pos),$(ini_get toolbar_y_pos)" = "$x0,$y0" ] ||
    { fail "the move was saved before Exit"; return 1; }
  menu_click Exit app-menu-exit || return 1
  wait_gone 100 "$app_pid" || { fail "the application did not end after Exit"; return 1; }
  win info "class:$kMainWindowClass" >/dev/null && { fail "the toolbar window is still there"; return 1; }
  [ "$(ini_layout)" = "$ini_keys" ] || { fail "expected ime.ini keys '$ini_keys'; saw '$(ini_layout)'"; return 1; }
  local bad=""
  [ "$(grep -c $'\r$' "$(ini)")" = "$(wc -l <"$(ini)")" ] || bad+=" line-ends"
  [ "$(ini_get ime_enabled)" = 1 ] || bad+=" ime_enabled"
  [ "$(ini_get use_ctrl_v_phaste_key)" = 0 ] || bad+=" use_ctrl_v_phaste_key"
  [ "$(ini_get toolbar_x_pos)" = $((x0 + dx)) ] || bad+=" toolbar_x_pos"
  [ "$(ini_get toolbar_y_pos)" = $((y0 + dy)) ] || bad+=" toolbar_y_pos"
  [ "$(ini_get word_elements)" = "#0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz" ] || bad+=" word_elements"
  [ "$(ini_get min_word_len)" = 4 ] || bad+=" min_word_len"
  [ "$(ini_get max_candstr_len)" = 40 ] || bad+=" max_candstr_len"
  [ "$(ini_get predict_next)" = 1 ] || bad+=" predict_next"
  path_is "$(ini_get tmp_db)" learnt.db || bad+=" tmp_db"
  path_is "$(ini_get pairs_db)" pairs.db || bad+=" pairs_db"
  path_is "$(ini_get freq_tree_file)" recent.dat || bad+=" freq_tree_file"
  local listed want=(common1.db common2.db common3.db english.db) i=0 entry
  IFS=, read -r -a listed <<<"$(ini_get db_list)"
  [ "${#listed[@]}" = 4 ] || bad+=" db_list"
  for entry in "${listed[@]}"; do
    path_is "$entry" "${want[$i]}" || bad+=" db_list[$i]"
    i=$((i + 1))
  done
  [ -z "$bad" ] || { fail "wrong in ime.ini after Exit:$bad"; tr -d '\r' <"$(ini)" | sed 's/^/        | /'; return 1; }
  # Without the hook, a new notepad gets every letter as typed.
  stop_target
  start_target notepad || return 1
  type_text "hel"
  expect_text "hel"
}

# Without ime.ini the first start makes an empty one and runs with every
# setting 0: no completion; Exit writes every key with 0 or nothing, but
# for the two that a file from before them reads as on and beside the
# program (the next words, the pairs file).
e2e_case app_first_start
case_app_first_start() {
  prepare_app first_start || return 1
  rm -f "$(ini)"
  start_app || return 1
  [ -f "$(ini)" ] || { fail "no ime.ini made at start"; return 1; }
  [ -s "$(ini)" ] && { fail "ime.ini made at start is not empty: $(tr '\r\n' '  ' <"$(ini)")"; return 1; }
  [ "$(wf 1),$(wf 2)" = 0,0 ] || { fail "expected the toolbar at 0,0; saw $winline"; return 1; }
  screenshot app-first-start
  start_target notepad || return 1
  type_text "hel"
  expect_text "hel" || return 1
  [ "$(visible "$kCompPopupClass")" = 0 ] || { fail "a composition popup shows with completion off"; return 1; }
  app_command ID_EXIT || { fail "could not send Exit"; return 1; }
  wait_gone 100 "$app_pid" || { fail "the application did not end after Exit"; return 1; }
  # Without the key, the excluded programs are the password managers.
  local want=$'[General]\r\nime_enabled=0\r\nuse_ctrl_v_phaste_key=0\r\ntoolbar_x_pos=0\r\ntoolbar_y_pos=0\r\nword_elements=\r\nmin_word_len=0\r\nmax_candstr_len=0\r\npredict_next=1\r\n[DBFile]\r\ntmp_db=\r\npairs_db='"$(winpath "$work/pairs.db")"$'\r\nfreq_tree_file=\r\ndb_list=\r\n[Exclude]\r\nprograms=KeePass.exe;'
  local seen
  seen=$(cat "$(ini)"; printf x)
  seen=${seen%x}
  case $seen in
    "$want"*$'Keeper.exe\r\n') ;;
    *) fail "expected ime.ini $(show "$want")...Keeper.exe; saw $(show "$seen")"; return 1 ;;
  esac
}

# A long stretch of a day's typing with choices, keywords, edits and Ctrl
# taps off and on: completion is back afterwards.
e2e_case app_long_session
case_app_long_session() {
  prepare_app long_session || return 1
  only_listed words ape apple apply zebra "brb=be right back" || return 1
  ini_set min_word_len 3
  start_app || return 1
  start_target notepad || return 1
  type_text "hello "
  type_text "ap"
  key ctrl+2
  type_text " brb"
  key Return
  type_text " ap"
  key Return
  type_text " qqq"
  key Return
  type_text "zeb"
  key Tab
  type_text " xy"
  key BackSpace BackSpace
  type_text "ok "
  type_text "par"
  key ctrl
  wait_ini ime_enabled 0 || return 1
  type_text "zz"
  key ctrl
  wait_ini ime_enabled 1 || return 1
  sleep 4
  type_text " end "
  type_text "ap"
  wait_window "$kCompPopupClass" 50 || { fail "no popups for a word typed after the session: $(show "$(read_text)")"; return 1; }
  key ctrl+1
  expect_text $'hello apple be right back apple qqq\r\nzebra ok parzz end apple' || return 1
}

# The box Ctrl+I opens, closed without a click, and typing at once: letters
# are held again, and Wordlark's own keys work.
e2e_case app_after_box
case_app_after_box() {
  prepare_app after_box || return 1
  only_listed words wibble wibbly || return 1
  start_app || return 1
  start_target notepad || return 1
  set_clipboard "zorblax" || return 1
  key ctrl+i
  wait_window --title Information 100 || return 1
  # A second Ctrl+I while the box is open opens no second box.
  focus_window "$notepad_title" || return 1
  key ctrl+i
  sleep 1
  local boxes
  boxes=$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null | wc -l)
  [ "$boxes" = 1 ] || { fail "$boxes boxes Information are open after a second Ctrl+I"; return 1; }
  win close Information
  local n=50
  while [ "$n" -gt 0 ] && win info Information >/dev/null; do sleep 0.1; n=$((n - 1)); done
  focus_window "$notepad_title" || return 1
  type_text "wibb"
  wait_window "$kCompPopupClass" 50 || { fail "no popups for a word typed after the box: $(show "$(read_text)")"; return 1; }
  [ -z "$(read_text)" ] || { fail "the letters went straight in: $(show "$(read_text)")"; return 1; }
  key ctrl+2
  expect_text "wibbly" || return 1
}
