# Cases of wordlark.exe's own windows: the menu bar, the tray menu, the
# Configuration sheet, Help and About, driven with real clicks and keys.
# wordlark_win.exe reads the Win32 state that xdotool cannot see; check
# marks, which Wine keeps out of other processes' reach, are read from the
# pixels of the open menu.

opt_sheet="Properties for Configuration"
# Every case here starts with the toolbar clear of the screen's corner and
# no dictionary listed.
sheet_ini=(toolbar_x_pos=300 db_list=)
# The menu's items top to bottom, separators left out.
opt_item_help=3
opt_item_about=5
opt_item_enabled=6
opt_item_case=7
opt_item_fixed=8
opt_item_option=9

# ------------------------------------------------------------------ menus

# One line "Y MARK" for each item of the open popup menu, top to bottom: Y
# the middle of its text from the menu's top, MARK 1 when a check mark is
# drawn left of it. A gap of under 3 rows (an underlined mnemonic) stays
# inside an item; separators are grey and drop out at the threshold.
opt_menu_items_of() {
  convert "$1" -colorspace gray -threshold 50% txt:- | awk -F'[,: ]+' '
    /^#/ { next }
    { x = $1; y = $2; dark = ($0 ~ /#000000|black/) }
    dark && x >= 18 && x <= 120 { text[y] = 1 }
    dark && x >= 2 && x <= 15 { mark[y] = 1 }
    y > maxy { maxy = y }
    END {
      gap = 99; open = 0
      for (y = 0; y <= maxy + 3; y++) {
        if (text[y]) { if (!open) { open = 1; m = 0; top = y } gap = 0; last = y } else gap++
        if (open && mark[y]) m = 1
        if (open && gap == 3) { open = 0; print int((top + last) / 2), m }
      }
    }'
}

menu_left=0
menu_top=0
menu_items=""

# Waits for an open popup menu and reads its items (10 of them).
opt_read_menu() {
  local n=30 r
  menu_items=""
  while [ "$n" -gt 0 ]; do
    if r=$(win rect "class:$kMenuClass"); then
      set -- $r
      menu_left=$1
      menu_top=$2
      import -window root -crop "$(($3 - $1))x$(($4 - $2))+$1+$2" "$work/menu.png" 2>/dev/null
      menu_items=$(opt_menu_items_of "$work/menu.png")
      [ "$(printf '%s\n' "$menu_items" | wc -l)" = 10 ] && return 0
    fi
    sleep 0.1
    n=$((n - 1))
  done
  import -window root "$work/no-menu.png" 2>/dev/null
  fail "no popup menu of 10 items within 3 s (screen in $work/no-menu.png)${menu_items:+; items read: $(printf '%s' "$menu_items" | tr '\n' '|')}"
}

# The check marks of the open menu's Enabled, Case Sensitive and Floating
# Window Fixed items, as "E C F".
opt_marks() {
  printf '%s\n' "$menu_items" | awk -v a=$opt_item_enabled -v b=$opt_item_case -v c=$opt_item_fixed \
    'NR == a { e = $2 } NR == b { s = $2 } NR == c { f = $2 } END { print e, s, f }'
}

opt_click_item() {
  local y
  y=$(printf '%s\n' "$menu_items" | sed -n "$1p" | cut -d' ' -f1)
  xdotool mousemove $((menu_left + 40)) $((menu_top + y)) click 1
}

# Clicks the menu bar's one title, which sits below the thin dialog frame,
# $1 pixels from the window's left.
opt_click_menu_title() {
  local g
  g=$(xdotool getwindowgeometry "$app_wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
  set -- "$1" $g
  xdotool mousemove $(($2 + $1)) $(($3 + 12)) click 1
}

opt_open_menu_bar() { opt_click_menu_title 25 && opt_read_menu; }

# A second click on the title closes the menu (the keyboard may be
# elsewhere); a click at the same spot as the last would be a double click.
opt_close_menu() {
  opt_click_menu_title 55
  win_wait 0 3000 shown "class:$kMenuClass"
}

# The menu bar's marks are "E C F".
opt_expect_bar_marks() {
  opt_open_menu_bar || return 1
  local seen
  seen=$(opt_marks)
  opt_close_menu || return 1
  [ "$seen" = "$1" ] || fail "expected the menu bar's marks (Enabled Case Fixed) '$1'; saw '$seen'"
}

# ------------------------------------------------------------------ sheet

sheet_wid=""

# Waits for the sheet and gives it the keyboard.
opt_sheet_up() {
  local n=100
  sheet_wid=""
  while [ "$n" -gt 0 ] && [ -z "$sheet_wid" ]; do
    sheet_wid=$(xdotool search --onlyvisible --name "^$opt_sheet\$" 2>/dev/null | head -n 1)
    sleep 0.1
    n=$((n - 1))
  done
  if [ -z "$sheet_wid" ]; then
    import -window root "$work/no-sheet.png" 2>/dev/null
    fail "no window '$opt_sheet' within 10 s (screen in $work/no-sheet.png)"
    report_app
    return 1
  fi
  timeout 10 xdotool windowfocus --sync "$sheet_wid" >/dev/null 2>&1 ||
    { fail "could not focus '$opt_sheet'"; return 1; }
}

opt_open_sheet() { app_command ID_OPTION >/dev/null && opt_sheet_up; }

# Gone for Win32, within $1 ms (default 5000), and unmapped on X too.
opt_sheet_gone() {
  win_wait 0 "${1:-5000}" shown "$opt_sheet" || return 1
  local n=50
  while [ "$n" -gt 0 ] && xdotool search --onlyvisible --name "^$opt_sheet\$" >/dev/null 2>&1; do
    sleep 0.1
    n=$((n - 1))
  done
  [ "$n" -gt 0 ] || fail "the sheet's X window stayed mapped for 5 s"
}

# The middles of the tab labels, left to right, as x offsets from the
# tab control's left: runs of dark pixels in its top rows, split by gaps of
# 6 columns or more (the tab borders are grey and drop out).
opt_tab_middles() {
  set -- $1
  import -window root -crop "$(($3 - $1))x18+$1+$(($2 + 1))" "$work/tabs.png" 2>/dev/null
  convert "$work/tabs.png" -colorspace gray -threshold 50% txt:- | awk -F'[,: ]+' '
    /^#/ { next }
    $0 ~ /#000000|black/ { dark[$1] = 1 }
    $1 > maxx { maxx = $1 }
    END {
      gap = 99
      for (x = 0; x <= maxx + 6; x++) {
        if (dark[x]) { if (gap >= 6) first = x; gap = 0; last = x }
        else if (++gap == 6) print int((first + last) / 2)
      }
    }'
}

# Clicks tab $1 (1 General, 2 Syntax, 3 Style, 4 Dictionary); control $2
# must then be showing: one of the page chosen, or of the page that stays.
opt_tab() {
  local r middles x
  r=$(win --timeout 3000 rect "$opt_sheet" SysTabControl32) || { fail "no tab control in '$opt_sheet'"; return 1; }
  middles=$(opt_tab_middles "$r")
  set -- "$1" "$2" $r
  x=$(printf '%s\n' "$middles" | sed -n "$1p")
  [ -n "$x" ] && [ "$(printf '%s\n' "$middles" | wc -l)" = 4 ] ||
    { fail "expected 4 tab labels in the tab control at $r; found at $(printf '%s' "$middles" | tr '\n' ' ')"; return 1; }
  xdotool mousemove $(($3 + x)) $(($4 + 10)) click 1
  win --timeout 3000 rect "$opt_sheet" "$2" >/dev/null ||
    fail "after a click on tab $1 at $(($3 + x)),$(($4 + 10)) (in window '$(win at $(($3 + x)) $(($4 + 10)))'), control $2 is not showing"
}

# -------------------------------------------------------------- the hook

# Typing a word of word elements (default zq) in notepad is held back by
# the hook (composition popup shown, nothing arrived; a space then
# delivers), or reaches notepad at once.
# Without a window manager X focus alone does not make a Wine window the
# active one, and keys go to the active one; a click into notepad makes it
# active once notepad has handled the click, and puts the caret last.
opt_typing() {  # held|direct TEXT_BEFORE [WORD]
  local mode=$1 before=$2 word=${3:-zq} wid
  wid=$(xdotool search --onlyvisible --name "^$notepad_title\$" | head -n 1)
  [ -n "$wid" ] || { fail "no notepad window"; return 1; }
  local tries=3
  # A window closing hands the activation on a moment later; click again then.
  until xdotool mousemove --window "$wid" 300 300 click 1 &&
    win --expect "$notepad_title" --timeout 1500 foreground >/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { fail "notepad did not become the active window on clicks"; return 1; }
    # A click soon after the last is a double click, which selects the
    # word under it and the next paste would replace it.
    sleep 0.6
  done
  type_text "$word"
  if [ "$mode" = held ]; then
    # The composition popup shows what the hook took.
    win_wait 1 5000 shown "class:$kCompPopupClass" || return 1
    text_now "$before" || return 1
    type_text " "
    expect_text "${before}$word "
  else
    expect_text "${before}$word" || return 1
    win_wait 0 1000 shown "class:$kCompPopupClass"
  fi
}

# ----------------------------------------------------------------- cases

# Leaving the General page stores the paste method; Cancel keeps it. The
# hook, enabled before, is enabled afterwards, and so is the mark.
e2e_case options_leave_page_stores
case_options_leave_page_stores() {
  prepare_app options_leave_page_stores "${sheet_ini[@]}" || return 1
  start_app || return 1
  start_target notepad || return 1
  opt_typing held "" || return 1
  opt_expect_bar_marks "1 0 0" || return 1
  # Through the real menu.
  opt_open_menu_bar || return 1
  opt_click_item $opt_item_option
  opt_sheet_up || return 1
  win_wait 1 3000 check "$opt_sheet" "$IDC_RADIO_SHIFT_INSERT" || return 1
  screenshot options-general
  click_control "$opt_sheet" "$IDC_RADIO_CTRL_V" || return 1
  win_wait 1 3000 check "$opt_sheet" "$IDC_RADIO_CTRL_V" || return 1
  [ "$(ini_get use_ctrl_v_phaste_key)" = 0 ] || { fail "stored before the page was left"; return 1; }
  opt_tab 2 "$IDC_SYNTAX_TEXT" || return 1
  wait_ini use_ctrl_v_phaste_key 1 || return 1
  click_control "$opt_sheet" "$IDCANCEL" || return 1
  opt_sheet_gone || return 1
  wait_ini use_ctrl_v_phaste_key 1 || return 1
  # Completion was on before the sheet: so it is in ime.ini afterwards.
  wait_ini ime_enabled 1 || return 1
  opt_typing held "zq " || return 1
  opt_expect_bar_marks "1 0 0" || return 1
  # Reopened, the page shows what the library holds.
  opt_open_sheet || return 1
  win_wait 1 3000 check "$opt_sheet" "$IDC_RADIO_CTRL_V" || return 1
  win_wait 0 3000 check "$opt_sheet" "$IDC_RADIO_SHIFT_INSERT" || return 1
  click_control "$opt_sheet" "$IDCANCEL" || return 1
  opt_sheet_gone
}

# With the hook disabled before, it is disabled afterwards. Typed c, b, a
# are stored as the word elements and shown back sorted.
e2e_case options_syntax
case_options_syntax() {
  prepare_app options_syntax "${sheet_ini[@]}" word_elements= || return 1
  start_app || return 1
  start_target notepad || return 1
  opt_open_menu_bar || return 1
  opt_click_item $opt_item_enabled
  wait_ini ime_enabled 0 || return 1
  opt_expect_bar_marks "0 0 0" || return 1
  opt_typing direct "" || return 1
  opt_open_sheet || return 1
  opt_tab 2 "$IDC_SYNTAX_TEXT" || return 1
  click_control "$opt_sheet" "$IDC_SYNTAX_TEXT" || return 1
  type_text "cba"
  win_wait cba 3000 text "$opt_sheet" "$IDC_SYNTAX_TEXT" || return 1
  screenshot options-syntax
  click_control "$opt_sheet" "$IDOK" || return 1
  opt_sheet_gone || return 1
  wait_ini word_elements abc || return 1
  opt_typing direct "zq" ab || return 1
  opt_expect_bar_marks "0 0 0" || return 1
  opt_open_sheet || return 1
  opt_tab 2 "$IDC_SYNTAX_TEXT" || return 1
  win_wait abc 3000 text "$opt_sheet" "$IDC_SYNTAX_TEXT" || return 1
  click_control "$opt_sheet" "$IDCANCEL" || return 1
  opt_sheet_gone
}

# Replaces the text of the visible edit $1 of the sheet by typing $2.
opt_retype() {
  click_control "$opt_sheet" "$1" || return 1
  key End shift+Home
  type_text "$2"
  win_wait "$2" 3000 text "$opt_sheet" "$1"
}

# An out-of-range "At least" keeps the Style page, through a tab click and
# through OK, and nothing is stored; the largest value in range is stored.
e2e_case options_style_range
case_options_style_range() {
  prepare_app options_style_range "${sheet_ini[@]}" || return 1
  start_app || return 1
  opt_open_sheet || return 1
  opt_tab 3 "$IDC_MIN_WORD_LEN" || return 1
  win_wait 4 3000 text "$opt_sheet" "$IDC_MIN_WORD_LEN" || return 1
  screenshot options-style
  cp "$work/ime.ini" "$work/ime.before"
  opt_retype "$IDC_MIN_WORD_LEN" 1073741824 || return 1
  opt_tab 4 "$IDC_MIN_WORD_LEN" || return 1
  win rect "$opt_sheet" "$IDC_DICT_LIST" >/dev/null && { fail "the Dictionary page showed"; return 1; }
  screenshot options-style-out-of-range
  click_control "$opt_sheet" "$IDOK" || return 1
  # Typed after OK, a digit lands in the edit only while the sheet is up.
  opt_retype "$IDC_MIN_WORD_LEN" 10737418245 || return 1
  cmp -s "$work/ime.before" "$work/ime.ini" || { fail "ime.ini changed:"; diff "$work/ime.before" "$work/ime.ini" | sed 's/^/        | /'; return 1; }
  opt_retype "$IDC_MIN_WORD_LEN" 1073741823 || return 1
  opt_tab 4 "$IDC_DICT_LIST" || return 1
  wait_ini min_word_len 1073741823 || return 1
  wait_ini max_candstr_len 40 || return 1
  click_control "$opt_sheet" "$IDCANCEL" || return 1
  opt_sheet_gone
}

# Chooses a file through the open-file dialog, typing $1 into its file
# name box ("$cmb13"), clicked first: the box takes the focus a moment after
# the dialog shows, and the dialog starts in the folder it last showed.
opt_insert_dictionary() {
  click_control "$opt_sheet" "$IDC_DICT_INSERT" || return 1
  win_wait 1 10000 shown Open || return 1
  click_control Open "$cmb13" || return 1
  key End shift+Home
  type_text "$1"
  win_wait "$1" 3000 text Open "$cmb13" || return 1
  [ -n "${2:-}" ] && screenshot "$2"
  key Return
  win_wait 0 5000 shown Open || return 1
  # Clicks reach the sheet again once it is the active window again.
  win_wait "$opt_sheet" 5000 foreground
}

# Dictionaries added through the open-file dialog, names typed without
# their extension, are listed sorted and stored; removed, none is stored.
e2e_case options_dictionaries
case_options_dictionaries() {
  prepare_app options_dictionaries "${sheet_ini[@]}" || return 1
  dict create "$work/zeta.db" >/dev/null && dict create "$work/alpha.db" >/dev/null ||
    { fail "dict create"; return 1; }
  local dir
  dir=$(winpath "$work")
  start_app || return 1
  opt_open_sheet || return 1
  opt_tab 4 "$IDC_DICT_LIST" || return 1
  win_wait "" 3000 items "$opt_sheet" "$IDC_DICT_LIST" || return 1
  opt_insert_dictionary "$dir\\zeta" options-open-dialog || return 1
  opt_insert_dictionary "$dir\\alpha" || return 1
  win_wait "$dir\\alpha.db"$'\n'"$dir\\zeta.db"$'\n' 3000 items "$opt_sheet" "$IDC_DICT_LIST" || return 1
  screenshot options-dictionary
  opt_tab 1 "$IDC_RADIO_CTRL_V" || return 1
  wait_ini db_list "$dir\\alpha.db,$dir\\zeta.db" || return 1
  opt_tab 4 "$IDC_DICT_LIST" || return 1
  local r
  for r in 1 2; do
    r=$(win rect "$opt_sheet" "$IDC_DICT_LIST") || { fail "no list"; return 1; }
    set -- $r
    xdotool mousemove $(($1 + 30)) $(($2 + 8)) click 1
    click_control "$opt_sheet" "$IDC_DICT_REMOVE" || return 1
  done
  win_wait "" 3000 items "$opt_sheet" "$IDC_DICT_LIST" || return 1
  click_control "$opt_sheet" "$IDOK" || return 1
  opt_sheet_gone || return 1
  wait_ini db_list ""
}

# Opens the tray icon's menu with a right click in Wine's tray window.
opt_open_tray_menu() {
  local tray
  tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1)
  [ -n "$tray" ] || { fail "no Wine System Tray window"; return 1; }
  # Ours is the only live icon, in the first slot. An icon left by a
  # program that died goes away when clicked; click again then.
  local tries=3
  until xdotool mousemove --window "$tray" 10 10 click 3 && win --timeout 2000 rect "class:$kMenuClass" >/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { fail "no menu on right clicks on the tray icon"; return 1; }
  done
  opt_read_menu
}

# The tray menu is the menu bar's menu: its toggles show there.
e2e_case options_tray_menu
case_options_tray_menu() {
  prepare_app options_tray_menu "${sheet_ini[@]}" || return 1
  start_app || return 1
  local step want marks
  for step in "$opt_item_case:1 0 0:1 1 0" "$opt_item_fixed:1 1 0:1 1 1" "$opt_item_enabled:1 1 1:0 1 1"; do
    opt_open_tray_menu || return 1
    marks=$(opt_marks)
    want=${step#*:}
    [ "$marks" = "${want%:*}" ] || { fail "expected the tray menu's marks '${want%:*}'; saw '$marks'"; return 1; }
    [ "${step%%:*}" = "$opt_item_case" ] && screenshot tray-menu
    opt_click_item "${step%%:*}"
    win_wait 0 3000 shown "class:$kMenuClass" || return 1
    opt_expect_bar_marks "${want#*:}" || return 1
  done
  wait_ini ime_enabled 0
}

# Help files: the built one, else a small one made here.
opt_help_file() {
  if [ -f "$build/help/wordlark.chm" ]; then
    cp "$build/help/wordlark.chm" "$work/"
    return 0
  fi
  command -v chmcmd >/dev/null || { fail "no $build/help/wordlark.chm and no chmcmd"; return 1; }
  say "    note: no $build/help/wordlark.chm; using a small one made with chmcmd"
  mkdir -p "$work/chm"
  printf '[OPTIONS]\nCompiled file=wordlark.chm\nDefault topic=index.html\nTitle=Wordlark Help\n\n[FILES]\nindex.html\n' \
    >"$work/chm/wordlark.hhp"
  printf '<html><head><title>Index</title></head><body>Index</body></html>\n' >"$work/chm/index.html"
  (cd "$work/chm" && chmcmd wordlark.hhp >/dev/null 2>&1) && cp "$work/chm/wordlark.chm" "$work/" ||
    { fail "chmcmd failed"; return 1; }
}

# The help control's trace names the file and page it was asked to show.
opt_expect_help_call() {
  local want="wordlark.chm::/$1\", command=HH_DISPLAY_TOPIC" n=50
  while [ "$n" -gt 0 ]; do
    grep -aF 'HtmlHelpW' "$work/app.out" | grep -qF "$want" && return 0
    sleep 0.1
    n=$((n - 1))
  done
  fail "expected a call of the help control with '$want'; its calls: $(grep -aF 'HtmlHelpW' "$work/app.out" | sed 's/.*HtmlHelpW//' | tr '\n' ' ')"
}

# Help opens wordlark.chm at index.html in the HTML Help window; the
# sheet's Help button opens the page of the page showing.
e2e_case options_help
case_options_help() {
  prepare_app options_help "${sheet_ini[@]}" || return 1
  opt_help_file || return 1
  start_app WINEDEBUG=-all,+htmlhelp || return 1
  opt_open_menu_bar || return 1
  opt_click_item $opt_item_help
  opt_expect_help_call index.html || return 1
  win_wait 1 10000 shown "class:HH Parent" || return 1
  local chm_title
  chm_title=$(sed -n 's/.*ReadChmSystem Title is "\(.*\)\\x00".*/\1/p' "$work/app.out" | head -n 1)
  [ -n "$chm_title" ] || { fail "the help control read no title from wordlark.chm"; return 1; }
  win_wait 1 5000 shown "$chm_title" || return 1
  # The help control goes on loading its page after its windows show (for
  # seconds in a fresh prefix on a slow machine): the command waits until
  # the program takes messages again.
  win_wait 1 30000 responsive "class:$kMainWindowClass" || { report_app; return 1; }
  opt_open_sheet || return 1
  opt_tab 4 "$IDC_DICT_LIST" || return 1
  click_control "$opt_sheet" "$IDHELP" || return 1
  opt_expect_help_call configure_dictionary.html || return 1
  # The help window came to the front: over the sheet in Wine's order, so
  # it would take the click, though X may still show the sheet on top. A
  # user would click the sheet's title bar; without a window manager there
  # is none, so the sheet is made active directly. The help control may
  # keep the thread for seconds while it opens the page (in a fresh
  # prefix); the Cancel click waits its turn.
  win activate "$opt_sheet" >/dev/null
  click_control "$opt_sheet" "$IDCANCEL" || return 1
  opt_sheet_gone 20000 || return 1
  # By now the help window has painted.
  screenshot help-window
}

opt_titles() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null
  done | sort
}

# About through the menu; the box must be the only new window. Closed.
opt_about_only_new() {
  local before=$1 now
  opt_open_menu_bar || return 1
  opt_click_item $opt_item_about
  win_wait 1 5000 shown "About Wordlark" || return 1
  now=$(opt_titles)
  [ "$now" = "$(printf '%s\nAbout Wordlark' "$before" | sort)" ] ||
    { fail "expected only 'About Wordlark' new; windows now: $(printf '%s' "$now" | tr '\n' '|')"; return 1; }
}

# Without the help control, Help does nothing visible and is not retried;
# the program goes on (About still comes). The About box is shot here.
e2e_case options_help_missing
case_options_help_missing() {
  prepare_app options_help_missing "${sheet_ini[@]}" || return 1
  opt_help_file || return 1
  start_app WINEDEBUG=-all,+module "WINEDLLOVERRIDES=mscoree,mshtml,hhctrl.ocx=;winemenubuilder.exe=d" || return 1
  local before tries
  before=$(opt_titles)
  opt_open_menu_bar || return 1
  opt_click_item $opt_item_help
  opt_about_only_new "$before" || return 1
  tries=$(grep -ac 'load_dll looking for L"[^"]*hhctrl' "$work/app.out")
  [ "$tries" -gt 0 ] || { fail "Help did not try to load the help control"; return 1; }
  screenshot about-box
  click_control "About Wordlark" "$IDOK" || return 1
  win_wait 0 5000 shown "About Wordlark" || return 1
  opt_open_menu_bar || return 1
  opt_click_item $opt_item_help
  opt_about_only_new "$before" || return 1
  [ "$(grep -ac 'load_dll looking for L"[^"]*hhctrl' "$work/app.out")" = "$tries" ] ||
    { fail "the second Help tried to load the help control again"; return 1; }
  click_control "About Wordlark" "$IDOK" || return 1
  win_wait 0 5000 shown "About Wordlark"
}

# ------------------------------------------------------ the state shown

opt_power_rgb="40,150,60"       # the power sign of the Enabled button
opt_power_off_rgb="179,179,179" # the same greyed
opt_small_a_rgb="190,40,40"     # the small a of the Case button
opt_pressed_rgb="41,121,255"    # the outline of a pressed toolbar button
opt_lark_rgb="10,36,106"        # the program icon's ground
opt_lark_off_rgb="159,159,159"  # the same greyed

# Takes screenshot $1 and reads, into $state, "POWER POWER_OFF PRESSED LARK
# LARK_OFF": on the toolbar, the Enabled button's green and grey pixels and
# the pressed outline around the Case button (found by its small red a);
# in Wine's tray window, the icon's blue and grey pixels.
state=""
opt_read_state() {
  local shot=$work/$1.png bar tray
  bar=$(x_geometry Wordlark) && tray=$(x_geometry "Wine System Tray") ||
    { fail "no toolbar or tray window on the screen"; return 1; }
  import -window root "$shot" 2>/dev/null
  set -- $bar
  local power power_off a_left pressed
  power=$(count_colour "$shot" "$1" "$2" "$3" "$4" "$opt_power_rgb")
  power_off=$(count_colour "$shot" "$1" "$2" "$3" "$4" "$opt_power_off_rgb")
  a_left=$(convert "$shot" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
    awk -F'[,: ]+' -v c="($opt_small_a_rgb)" 'index($0, c) && (m == "" || $1 < m) { m = $1 } END { print m }')
  [ -n "$a_left" ] || { fail "no Case button on the toolbar (screen in $shot)"; return 1; }
  # The a stands 10 pixels into its 16-pixel image; the button's top and
  # bottom edges lie within the image's columns.
  pressed=$(count_colour "$shot" $(($1 + a_left - 10)) "$2" 16 "$4" "$opt_pressed_rgb")
  set -- $tray
  state="$power $power_off $pressed $(count_colour "$shot" "$1" "$2" "$3" "$4" "$opt_lark_rgb") $(count_colour "$shot" "$1" "$2" "$3" "$4" "$opt_lark_off_rgb")"
  say "    $(basename "$shot"): toolbar at $bar, tray at $tray: $state"
}

# The tray icon's tip, read while the pointer rests on the icon.
opt_expect_tray_tip() {
  local tray
  tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1)
  [ -n "$tray" ] || { fail "no Wine System Tray window"; return 1; }
  xdotool mousemove 500 500
  sleep 0.3
  xdotool mousemove --window "$tray" 10 10
  # Compared here: Wine would hand a non-ASCII --expect over in its code page.
  local n=50 seen=""
  while [ "$n" -gt 0 ]; do
    seen=$(win tip) && [ "$seen" = "$1" ] && return 0
    sleep 0.1
    n=$((n - 1))
  done
  fail "expected the tray tip $(show "$1"); saw $(show "$seen")"
}

# Whether $state matches $1: each word 0 (none), + (more than 10) or - (any).
opt_state_is() {
  local want=($1) seen=($state) i
  for i in 0 1 2 3 4; do
    case ${want[$i]} in
      0) [ "${seen[$i]}" = 0 ] ;;
      +) [ "${seen[$i]}" -gt 10 ] ;;
      *) true ;;
    esac || return 1
  done
}

# Within 3 s the screen shows state $2 ("POWER POWER_OFF PRESSED LARK
# LARK_OFF" as for opt_state_is); screenshots are $1.png; $3 says when.
opt_expect_state() {
  local n=10
  while [ "$n" -gt 0 ]; do
    opt_read_state "$1" || return 1
    opt_state_is "$2" && return 0
    sleep 0.3
    n=$((n - 1))
  done
  fail "$3: expected '$2' (power, greyed power, pressed Case, icon, greyed icon); saw '$state'"
}


# Completion on or off and case-sensitive search show on the toolbar's
# switches and the tray icon, and the tray's tip says which. Notepad,
# which X keeps above other windows without a window manager, is closed
# whenever the pixels are read.
e2e_case options_state_shown
case_options_state_shown() {
  prepare_app options_state_shown "${sheet_ini[@]}" toolbar_x_pos=780 toolbar_y_pos=600 || return 1
  start_app || return 1
  opt_expect_state state-on "+ 0 0 + 0" "completion on, case-insensitive" || return 1
  opt_expect_tray_tip "Wordlark — completion on" || return 1
  app_command ID_CASE_SENSITIVE >/dev/null
  opt_expect_state state-case "+ 0 + + 0" "case-sensitive search on" || return 1
  # A lone Ctrl tap in notepad switches completion off.
  start_target notepad || return 1
  opt_typing held "" || return 1
  key ctrl
  wait_ini ime_enabled 0 || return 1
  stop_target
  opt_expect_state state-off "0 + + 0 +" "completion off" || return 1
  opt_expect_tray_tip "Wordlark — completion off" || return 1
  app_command ID_CASE_SENSITIVE >/dev/null
  app_command ID_ENABLED >/dev/null
  opt_expect_state state-on-again "+ 0 0 + 0" "both switched back"
}

# --------------------------------------------------- the sheet on screen


# Rectangle "L T R B" $1 lies within $2.
opt_within() {
  local a=($1) b=($2)
  [ "${a[0]}" -ge "${b[0]}" ] && [ "${a[1]}" -ge "${b[1]}" ] && [ "${a[2]}" -le "${b[2]}" ] && [ "${a[3]}" -le "${b[3]}" ]
}


# Rectangles "L T R B" $1 and $2 share no pixel.
opt_apart() {
  local a=($1) b=($2)
  [ "${a[2]}" -le "${b[0]}" ] || [ "${b[2]}" -le "${a[0]}" ] || [ "${a[3]}" -le "${b[1]}" ] || [ "${b[3]}" -le "${a[1]}" ]
}

# Opened from a toolbar at the top edge near the right of a 1024x768
# screen, the sheet lies beside the toolbar, covering none of it, and
# wholly inside the work area, its Help button too. Apply is enabled
# by the first change of a radio button, a field and the dictionary list,
# and stores it; then it is disabled again.
e2e_case options_sheet_fits_and_applies
case_options_sheet_fits_and_applies() {
  prepare_app options_sheet_fits "${sheet_ini[@]}" toolbar_x_pos=640 'db_list=./one.db' || return 1
  dict create "$work/one.db" >/dev/null || { fail "dict create"; return 1; }
  start_app || return 1
  opt_open_sheet || return 1
  local sheet area help bar
  sheet=$(win --timeout 3000 rect "$opt_sheet") && area=$(win workarea "$opt_sheet") &&
    help=$(win rect "$opt_sheet" "$IDHELP") && bar=$(win rect "class:$kMainWindowClass") ||
    { fail "could not read the sheet's rectangles"; return 1; }
  say "    sheet at $sheet, work area $area, Help at $help, toolbar at $bar"
  screenshot options-sheet-placed
  opt_within "$sheet" "$area" || { fail "the sheet ($sheet) is not inside the work area ($area)"; return 1; }
  opt_apart "$sheet" "$bar" || { fail "the sheet ($sheet) covers the toolbar ($bar)"; return 1; }
  opt_within "$help" "$sheet" || { fail "the Help button ($help) is not inside the sheet ($sheet)"; return 1; }
  win_wait 0 3000 enabled "$opt_sheet" "$ID_APPLY_NOW" || return 1
  # A radio button.
  click_control "$opt_sheet" "$IDC_RADIO_CTRL_V" || return 1
  win_wait 1 3000 enabled "$opt_sheet" "$ID_APPLY_NOW" || return 1
  [ "$(ini_get use_ctrl_v_phaste_key)" = 0 ] || { fail "stored before Apply"; return 1; }
  click_control "$opt_sheet" "$ID_APPLY_NOW" || return 1
  wait_ini use_ctrl_v_phaste_key 1 || return 1
  win_wait 0 3000 enabled "$opt_sheet" "$ID_APPLY_NOW" || return 1
  # A field.
  opt_tab 3 "$IDC_MIN_WORD_LEN" || return 1
  win_wait 0 3000 enabled "$opt_sheet" "$ID_APPLY_NOW" || return 1
  opt_retype "$IDC_MIN_WORD_LEN" 7 || return 1
  win_wait 1 3000 enabled "$opt_sheet" "$ID_APPLY_NOW" || return 1
  click_control "$opt_sheet" "$ID_APPLY_NOW" || return 1
  wait_ini min_word_len 7 || return 1
  win_wait 0 3000 enabled "$opt_sheet" "$ID_APPLY_NOW" || return 1
  # The dictionary list.
  opt_tab 4 "$IDC_DICT_LIST" || return 1
  local r
  r=$(win rect "$opt_sheet" "$IDC_DICT_LIST") || { fail "no list"; return 1; }
  set -- $r
  xdotool mousemove $(($1 + 30)) $(($2 + 8)) click 1
  win_wait 0 3000 enabled "$opt_sheet" "$ID_APPLY_NOW" || return 1
  click_control "$opt_sheet" "$IDC_DICT_REMOVE" || return 1
  win_wait 1 3000 enabled "$opt_sheet" "$ID_APPLY_NOW" || return 1
  click_control "$opt_sheet" "$ID_APPLY_NOW" || return 1
  wait_ini db_list "" || return 1
  click_control "$opt_sheet" "$IDCANCEL" || return 1
  opt_sheet_gone
}

# What ime.ini says is what is in force: off from the menu, on again with
# a Ctrl tap, then the sheet closed with OK keeps it on; Cancel with no page
# left writes nothing at all.
e2e_case options_settings_truth
case_options_settings_truth() {
  prepare_app options_settings_truth "${sheet_ini[@]}" || return 1
  start_app || return 1
  start_target notepad || return 1
  opt_open_menu_bar || return 1
  opt_click_item $opt_item_enabled
  wait_ini ime_enabled 0 || return 1
  opt_typing direct "" || return 1
  key ctrl
  wait_ini ime_enabled 1 || { say "        (a Ctrl tap must save what it switched)"; return 1; }
  opt_typing held "zq" || return 1
  opt_open_sheet || return 1
  # Leaving a page stores it: the rest of the record as it is in force.
  opt_tab 2 "$IDC_SYNTAX_TEXT" || return 1
  sleep 0.5
  [ "$(ini_get ime_enabled)" = 1 ] || { fail "leaving a page wrote ime_enabled=$(ini_get ime_enabled) while completion was on"; return 1; }
  click_control "$opt_sheet" "$IDOK" || return 1
  opt_sheet_gone || return 1
  [ "$(ini_get ime_enabled)" = 1 ] || { fail "OK wrote ime_enabled=$(ini_get ime_enabled) while completion was on"; return 1; }
  opt_typing held "zqzq " || return 1
  opt_expect_bar_marks "1 0 0" || return 1
  touch -d '2001-01-01' "$(ini)"
  local before
  before=$(stat -c %Y "$(ini)")
  opt_open_sheet || return 1
  click_control "$opt_sheet" "$IDCANCEL" || return 1
  opt_sheet_gone || return 1
  [ "$(stat -c %Y "$(ini)")" = "$before" ] || { fail "Cancel wrote ime.ini: $(tr '\r\n' '  ' <"$(ini)")"; return 1; }
  opt_typing held "zqzq zq " || return 1
}
