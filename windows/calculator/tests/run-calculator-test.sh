#!/usr/bin/env bash
# VEMRA2Calculator.exe under Wine64 on a virtual X display, worked by the
# project's driver program (windows/driver) from the *.drive scripts beside
# this file, run by CTest:
#   run-calculator-test.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--skip REASON]
# It builds the programs and the setup program (installer/make-setup.sh with
# the same arguments), installs the calculator silently into a throwaway Wine
# prefix in a temporary folder and works the installed program. Where the
# setup program cannot be made (no makensis), it works the cross build's
# calculator with VEMRACore.dll registered by regsvr32, and says so. It
# starts Xvfb, one wineserver and a private CUPS server with a PDF queue, and
# stops them all at the end. Every wait has a timeout.
# VEMRA_UPDATE_SCREENSHOTS=1 writes the window's picture to
# docs/windows-calculator.png; without it the picture stays in the temporary
# folder and the tree is left alone.
# Exit status 77 (skipped, with the reason) where the toolchain, Wine or Xvfb
# is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
windows=$(cd "$here/../.." && pwd)
repository=$(cd "$windows/.." && pwd)
work=$1 idl=$2 typelib=$3 registry=$4 version=$5 publisher=$6
shift 6

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[ "${1:-}" = --skip ] && skip "$2"

# ---- The programs ---------------------------------------------------------------
setup_log=$work/calculator-setup.log
"$windows/installer/make-setup.sh" "$work" "$idl" "$typelib" "$registry" "$version" "$publisher" >"$setup_log" 2>&1
case $? in
    0) setup=$(tail -n2 "$setup_log" | head -n1) ;;
    77)
        grep -q makensis "$setup_log" || { cat "$setup_log"; exit 77; }
        setup=
        echo "No setup program ($(grep SKIPPED "$setup_log")): the cross build's calculator is worked"
        "$windows/run-windows-test.sh" build x86_64 "$work" "$idl" "$typelib" || exit $?
        ;;
    *) cat "$setup_log"; fail "building the setup program (log: $setup_log)" ;;
esac
build=$work/x86_64
calculator=$build/VEMRA2Calculator.exe
driver=$build/vemra_driver.exe
for file in "$calculator" "$driver" "$build/VEMRACore.dll" ${setup:+"$setup"}; do
    [ -f "$file" ] || fail "$file not built"
done

# ---- What runs them -------------------------------------------------------------
wine=${VEMRA_WINE-$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || command -v wine)}
[ -n "$wine" ] && [ -x "$wine" ] || skip "Wine not found (Debian package wine64)"
wineserver=$(command -v wineserver || ls /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver 2>/dev/null | head -n1)
[ -n "$wineserver" ] || skip "wineserver not found (Debian package wine64)"
command -v Xvfb >/dev/null || skip "Xvfb not found (Debian package xvfb)"
for tool in import pdfinfo pdftoppm pdfimages pdftotext; do
    command -v "$tool" >/dev/null || skip "$tool not found (Debian packages imagemagick, poppler-utils)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vemra-calculator.XXXXXX")
chmod 755 "$tmp"  # the CUPS server's own user goes through it
xvfb_pid='' cupsd_pid=''
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset WINEARCH
cleanup() {
    "$wineserver" -k >/dev/null 2>&1
    [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

. "$here/../../display-session.sh"

# ---- A virtual display ------------------------------------------------------------
start_display

# ---- A private CUPS server with a queue that writes a PDF file ----------------------
# Wine takes its printers from CUPS when a program starts. The server has no
# TCP port, only a socket in the temporary folder, and writes nothing
# outside it.
cups=$tmp/cups
pdf=$cups/out/print.pdf
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
printing=yes
if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null || [ ! -f "$ppd" ]; then
    printing="no: cupsd, lpadmin or $ppd missing (Debian package printer-driver-cups-pdf)"
elif [ "$(id -u)" != 0 ]; then
    printing="no: a CUPS server of its own needs root to run its filters as lp"
fi
if [ "$printing" = yes ]; then
    mkdir -p "$cups"/{conf,spool/tmp,cache,state,log,out}
    chmod 755 "$cups" "$cups"/*
    chown lp "$cups/out" "$cups/spool" "$cups/spool/tmp" 2>/dev/null
    cat >"$cups/conf/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel warn
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
    cat >"$cups/conf/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
FileDevice Yes
ServerRoot $cups/conf
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
CONF
    export CUPS_SERVER=$cups/cups.sock
    cupsd -f -c "$cups/conf/cupsd.conf" -s "$cups/conf/cups-files.conf" 2>"$cups/log/cupsd.err" &
    cupsd_pid=$!
    wait_until 20 "the CUPS server" bash -c "lpstat -r 2>/dev/null | grep -qx 'scheduler is running'"
    # (lpadmin warns that printer drivers are deprecated; the PPD is still the
    # way to make a PDF queue with this CUPS.)
    lpadmin -p TESTPDF -E -v "file://$pdf" -P "$ppd" -o PageSize=A4 2>/dev/null || fail "lpadmin cannot add the PDF queue"
    lpadmin -d TESTPDF || fail "lpadmin cannot make the PDF queue the default"
else
    export CUPS_SERVER=$tmp/no-cups.sock  # no printer: never the machine's own
fi

# ---- A Wine prefix with VEMRACore registered ----------------------------------------
# Making a prefix takes most of the time: one is made per build folder and
# Wine version and copied for each run.
template=$work/calculator-wine-prefix
stamp=$template/.vemra-wine-version
wine_version=$("$wine" --version 2>/dev/null)
{
    flock 9
    if ! [ -f "$stamp" ] || [ "$(cat "$stamp")" != "$wine_version" ] || ! [ -f "$template/system.reg" ]; then
        rm -rf "$template" && mkdir -p "$template"
        WINEPREFIX=$template timeout 300 "$wine" cmd /c ver >/dev/null 2>&1 ||
            { rm -rf "$template"; skip "Wine cannot start here: $wine cmd /c ver failed"; }
        WINEPREFIX=$template "$wineserver" -w
        echo "$wine_version" >"$stamp"
    fi
    cp -a "$template/." "$WINEPREFIX/" || fail "cannot copy the Wine prefix $template"
} 9>"$work/calculator-wine-prefix.lock"
rm -f "$WINEPREFIX/.vemra-wine-version"
run_wine() { timeout 120 "$wine" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/VEMRA-test"
cp "$driver" "$drive_c/VEMRA-test/"
if [ -n "$setup" ]; then
    cp "$setup" "$drive_c/VEMRA-test/setup.exe"
    run_wine 'C:\VEMRA-test\setup.exe' /S || fail "the silent install failed (exit $?)"
    timeout 300 "$wineserver" -w  # the setup's own processes
    installed="$drive_c/Program Files/VEMRA/VEMRA2Calculator.exe"
    cmp -s "$installed" "$calculator" || fail "the installed calculator is not $calculator"
    program='C:\Program Files\VEMRA\VEMRA2Calculator.exe'
else
    cp "$build/VEMRACore.dll" "$calculator" "$drive_c/VEMRA-test/"
    run_wine regsvr32 /s 'C:\VEMRA-test\VEMRACore.dll' || fail "regsvr32 VEMRACore.dll failed"
    program='C:\VEMRA-test\VEMRA2Calculator.exe'
fi
"$wineserver" -p  # one server for the rest of the test, so programs start quickly
# With no window manager on the display, Wine draws the title bars itself.
run_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null || fail "reg add failed"
echo "Wine prefix ready in $WINEPREFIX (display $DISPLAY, printing: $printing)"
echo "The calculator: $program${setup:+, installed by $(basename "$setup") /S}"

user_ini=
for roaming in "$drive_c"/users/*/AppData/Roaming; do
    [[ $roaming == */users/Public/* ]] || { user_ini=$roaming/VEMRA/VEMRACalculator.ini; break; }
done
[ -n "$user_ini" ] || fail "the Wine prefix has no user's application-data folder"
windows_ini=$drive_c/windows/VEMRACalculator.ini
windows_user_ini=C:${user_ini#"$drive_c"}
windows_user_ini=${windows_user_ini//\//\\}

# ---- Working the calculator ---------------------------------------------------------
calculator_pid=
start_calculator() {
    timeout 300 "$wine" "$program" >"$tmp/calculator.log" 2>&1 &
    calculator_pid=$!
}
# The calculator has ended, by its script's close or Exit.
wait_calculator() {
    wait_until 60 "the calculator to end" bash -c "! kill -0 $calculator_pid 2>/dev/null"
    wait "$calculator_pid" || fail "the calculator ended with status $?"
}
# A Windows path as a script writes it (each backslash doubled), escaped for
# sed's replacement text.
script_path() { local doubled=${1//\\/\\\\}; printf '%s' "$doubled" | sed 's/[\\&|]/\\&/g'; }
drive() { # SCRIPT
    sed -e "s/@VERSION@/$version/g" -e "s|@PROGRAM@|\"$(script_path "$program")\"|g" \
        -e "s|@CALCULATE@|\"$(script_path "${calculate_caption:-}")\"|g" \
        -e "s|@SETTINGS@|\"$(script_path "$windows_user_ini")\"|g" "$here/$1" |
        timeout 180 "$wine" 'C:\VEMRA-test\vemra_driver.exe' 2>/dev/null |
        tr -d '\r' >"$tmp/driver.out"
    local status=${PIPESTATUS[1]}
    driven=$(cat "$tmp/driver.out")
    [ "$status" = 0 ] || { echo "$driven"; fail "$1"; }
    echo "$1: passed"
}
scenario() { # SCRIPT
    start_calculator
    drive "$1"
    wait_calculator
}

# The first start takes its settings from the Windows folder's file.
printf '[Settings]\r\nHormone=2\r\nSIGlucose=False\r\nSICpeptide=False\r\n' >"$windows_ini"
cp "$windows_ini" "$tmp/windows.ini"
scenario first-start.drive
[ -f "$user_ini" ] || fail "no settings file in the user's folder ($user_ini)"
cmp -s "$windows_ini" "$tmp/windows.ini" || fail "the Windows folder's settings file was changed"
grep -q '^Hormone=2' "$user_ini" || fail "the user's settings file does not start from the Windows folder's"
rm -f "$user_ini" "$windows_ini"

scenario reference.drive
scenario toggles.drive
scenario checks.drive
scenario keyboard.drive
scenario preferences.drive
# (Windows keeps the blank the calculator writes before a factor; Wine's
# profile routines drop it.)
tr -d '\r' <"$user_ini" | grep -qEx 'InsConv= ?10' || { cat "$user_ini"; fail "the settings file does not hold InsConv= 10"; }
scenario restart-first.drive
scenario restart-second.drive
cp "$user_ini" "$tmp/kept.ini"  # what the scenarios after these find again
scenario stale.drive
scenario two-instances.drive
settings=$(tr -d '\r' <"$user_ini")
grep -qx 'SIGlucose=False' <<<"$settings" && grep -qEx 'InsConv= ?8' <<<"$settings" ||
    { echo "$settings"; fail "the two instances' changes are not both in the settings file"; }

# Settings files that cannot be read: one larger than 1 MiB, one held locked
# through the start; neither is written. A lock that ends soon is waited out.
{ printf '[Settings]\r\nHormone=2\r\n'; head -c 1048577 /dev/zero | tr '\0' ';'; } >"$user_ini"
cp "$user_ini" "$tmp/unreadable.ini"
scenario unreadable.drive
cmp -s "$user_ini" "$tmp/unreadable.ini" || fail "the settings file larger than 1 MiB was written"
printf '[Settings]\r\nHormone=2\r\n' >"$user_ini"
cp "$user_ini" "$tmp/unreadable.ini"
drive locked.drive
cmp -s "$user_ini" "$tmp/unreadable.ini" || fail "the locked settings file was written"
drive brief-lock.drive
cp "$tmp/kept.ini" "$user_ini"

# The About window's labels at 96 and at 144 dots per inch.
scenario about.drive
width_96=$(tail -n2 <<<"$driven" | head -n1 | cut -dx -f1)
for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
    run_wine reg add "$key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null || fail "reg add LogPixels failed"
done
scenario about.drive
width_144=$(tail -n2 <<<"$driven" | head -n1 | cut -dx -f1)
for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
    run_wine reg delete "$key" /v LogPixels /f >/dev/null || fail "reg delete LogPixels failed"
done
[ "$width_144" -gt $((width_96 * 4 / 3)) ] 2>/dev/null ||
    fail "the About window is ${width_144:-?} pixels wide at 144 dpi and ${width_96:-?} at 96: the resolution did not apply"
echo "About: $width_96 pixels wide at 96 dpi, $width_144 at 144"

# Factors an older version wrote outside their spans are reset and told of
# once; the settings file then holds the usual ones.
cp "$user_ini" "$tmp/user.ini"
printf '[Settings]\r\nHormone=2\r\nSICpeptide=False\r\nCPepConv= 3.003\r\n' >"$user_ini"
scenario reset-factors.drive
tr -d '\r' <"$user_ini" | grep -qEx 'CPepConv= ?0.333' || { cat "$user_ini"; fail "the settings file does not hold CPepConv= 0.333"; }
scenario reset-factors-again.drive
cp "$tmp/user.ini" "$user_ini"

# ---- The window's picture, and Print ------------------------------------------------
start_calculator
drive results.drive
geometry=$(tail -n2 <<<"$driven" | head -n1)
[[ $geometry =~ ^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$ ]] || fail "the driver gave no window rectangle ('$geometry')"
import -window root -crop "$geometry" +repage "$tmp/windows-calculator.png" || fail "import cannot take the picture"
cp "$tmp/windows-calculator.png" "$work/windows-calculator.png"  # kept for a look
if [ "${VEMRA_UPDATE_SCREENSHOTS:-}" = 1 ]; then
    mkdir -p "$repository/docs"
    cp "$tmp/windows-calculator.png" "$repository/docs/windows-calculator.png" && echo "Wrote docs/windows-calculator.png"
fi

if [ "$printing" = yes ]; then
    drive print.drive
    wait_until 60 "the print job" bash -c "[ -z \"\$(lpstat -o TESTPDF 2>/dev/null)\" ] && pdfinfo '$pdf' >/dev/null 2>&1"
    cp "$pdf" "$work/windows-calculator-print.pdf"  # kept for a look
    info=$(pdfinfo "$pdf")
    grep -qE '^Pages: +1$' <<<"$info" || { echo "$info"; fail "the printout is not one page"; }
    # Turned to the picture's shape: the window, wider than high, spans the
    # page's long side (a landscape page may come as portrait paper with
    # the picture turned).
    pdftoppm -r 72 -png -singlefile "$pdf" "$tmp/page" || fail "pdftoppm cannot render the printout"
    read -r page_width page_height < <(identify -format '%w %h' "$tmp/page.png")
    read -r ink_width ink_height < <(convert "$tmp/page.png" -fuzz 3% -trim -format '%w %h' info:)
    awk -v pw="$page_width" -v ph="$page_height" -v iw="$ink_width" -v ih="$ink_height" 'BEGIN {
            long = iw > ih ? iw : ih; short = iw > ih ? ih : iw; page = pw > ph ? pw : ph
            exit !(long > 0.8 * page && long / short > 1.5)
        }' || fail "the picture (${ink_width} x ${ink_height} of ${page_width} x ${page_height} pts) does not span the page's long side"
    # The window is drawn again at the printer's resolution: its texts are
    # text on the page, not pixels of a screen picture.
    text=$(pdftotext -layout "$pdf" - | tr -s ' ')
    for expected in "Fasting Values" "Plasma glucose :" "102.8" "89.2" "Calculate" "Preferences" "Exit"; do
        grep -qF -- "$expected" <<<"$text" || { echo "$text"; fail "the printout does not say '$expected'"; }
    done
    # Access-key marks are not printed.
    ! grep -qF '&' <<<"$text" || { echo "$text"; fail "the printout shows an access-key mark '&'"; }
    images=$(pdfimages -list "$pdf" | tail -n +3 | wc -l)
    [ "$images" = 0 ] || { pdfimages -list "$pdf"; fail "the printout holds $images raster images"; }
    echo "Print: one page, the picture ${ink_width} x ${ink_height} pts on ${page_width} x ${page_height}, in vectors and text"
else
    echo "SKIPPED print ($printing)"
fi
drive close.drive
wait_calculator

# A user whose decimal separator is the comma (the regional setting that
# the calculator reads).
run_wine reg add 'HKCU\Control Panel\International' /v sDecimal /d , /f >/dev/null || fail "reg add failed"
scenario comma.drive

# ---- The user's language --------------------------------------------------------
# Wine takes the user's interface language from the locale of its process
# (LC_ALL here), which the system must have (`make deps` makes them). The
# driver runs in the same locale, so that it measures texts with the fonts
# the calculator draws them in.
language_scenario() { # LOCALE SCRIPT [CALCULATOR ARGUMENTS]
    local locale=$1 script=$2
    shift 2
    timeout 300 env LC_ALL="$locale" "$wine" "$program" "$@" >"$tmp/calculator.log" 2>&1 &
    calculator_pid=$!
    LC_ALL=$locale drive "$script"
    wait_calculator
}
for locale in de_DE es_ES fr_FR zh_CN ar_EG ja_JP; do
    locale -a | grep -qix "$locale.utf-\?8" || fail "the system has no locale $locale.UTF-8 (make deps makes it)"
done
language_scenario es_ES.UTF-8 spanish.drive
# Each user's language, by its Calculate button; Japanese, which the
# calculator does not speak, gives English.
declare -A calculate_captions=([C]='&Calculate' [de_DE]='Be&rechnen' [es_ES]='&Calcular' [fr_FR]='&Calculer'
                               [zh_CN]='计算(&C)' [ar_EG]='&حساب' [ja_JP]='&Calculate')
for locale in C de_DE es_ES fr_FR zh_CN ar_EG ja_JP; do
    calculate_caption=${calculate_captions[$locale]} language_scenario "$locale.UTF-8" language-fit.drive
done
# The pseudo-language, 40 % longer than English, which only the command line
# chooses.
calculate_caption='&Ƈȧŀƈŭŀȧŧḗ····' language_scenario C.UTF-8 language-fit.drive --lang qps-ploc
echo "Every caption fits its control, and every message box the screen, in English, German, Spanish, French, Chinese, Arabic and the pseudo-language"
# The Arabic windows' pictures, kept in the build folder; the target
# windows-screenshots copies them into docs/.
timeout 300 env LC_ALL=ar_EG.UTF-8 "$wine" "$program" >"$tmp/calculator.log" 2>&1 &
calculator_pid=$!
for window in main preferences about; do
    LC_ALL=ar_EG.UTF-8 drive "arabic-$window.drive"
    geometry=$(tail -n2 <<<"$driven" | head -n1)
    [[ $geometry =~ ^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$ ]] || fail "the driver gave no window rectangle ('$geometry')"
    import -window root -crop "$geometry" +repage "$work/windows-calculator-ar-$window.png" ||
        fail "import cannot take the picture"
done
LC_ALL=ar_EG.UTF-8 drive arabic-close.drive
wait_calculator
echo "Arabic pictures: $work/windows-calculator-ar-{main,preferences,about}.png"

if [ -n "$setup" ]; then library='C:\Program Files\VEMRA\VEMRACore.dll'; else library='C:\VEMRA-test\VEMRACore.dll'; fi
run_wine reg delete 'HKCU\Control Panel\International' /v sDecimal /f >/dev/null || fail "reg delete failed"
run_wine regsvr32 /s /u "$library" || fail "regsvr32 /u $library failed"
scenario unregistered.drive

echo "PASSED: VEMRA2Calculator.exe worked under Wine (printing: $printing)"
