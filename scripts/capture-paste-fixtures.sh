#!/bin/bash
# Captures what real programs put on the X clipboard as text/html, for the
# editor's paste tests (tests/data/editor_paste/captured/). Run once by hand;
# the tests read the committed captures and never need these programs.
#
# Needs (not installed by scripts/setup): chromium, libreoffice, thunderbird,
# xdotool, xclip, xvfb-run, python3. Each program runs on its own Xvfb display
# with a fresh profile; the page is served on loopback so the browser reports
# an http source URL.
#
#   scripts/capture-paste-fixtures.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/tests/data/editor_paste/source"
out="$root/tests/data/editor_paste/captured"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out"
port=8765
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$src" >/dev/null 2>&1 &
sleep 1

# Runs inside an Xvfb display: waits for a window whose title matches $1,
# sends the keys $2..., then saves the clipboard's text/html (and the source
# URL the program names, when it offers one) as $OUT.
cat > "$work/grab.sh" <<'GRAB'
#!/bin/bash
set -u
title=$1; shift; keys=$1; shift
"$@" >/dev/null 2>&1 &
pid=$!
win=
for _ in $(seq 1 120); do
  win=$(xdotool search --name "$title" 2>/dev/null | tail -1 || true)
  [ -n "$win" ] && break
  sleep 0.5
done
[ -n "$win" ] || { echo "no window named '$title'" >&2; kill $pid; exit 1; }
sleep 3
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 1
for k in $keys; do xdotool key --clearmodifiers "$k"; sleep 0.7; done
sleep 1
xclip -selection clipboard -t text/html -o > "$OUT"
for t in chromium/x-source-url text/x-moz-url-priv; do
  if xclip -selection clipboard -t TARGETS -o | grep -qx "$t"; then
    xclip -selection clipboard -t "$t" -o | tr -d '\0' > "$OUT.url"
  fi
done
kill $pid 2>/dev/null; sleep 1; kill -9 $pid 2>/dev/null
exit 0
GRAB
chmod +x "$work/grab.sh"

chromium_flags="--no-sandbox --disable-gpu --no-first-run --disable-background-networking --disable-component-update --disable-sync"
# The page selects the part named after '#' when it has loaded and then
# titles itself "ready".
for part in paras list cells; do
  OUT="$out/chromium-$part.html" xvfb-run -a "$work/grab.sh" ready ctrl+c \
    chromium $chromium_flags --user-data-dir="$work/chromium-$part" --new-window \
    "http://127.0.0.1:$port/source.html#$part"
done

# LibreOffice Writer: the page converted to a text document, all of it
# copied. Calc: a range of cells.
soffice --headless --convert-to odt --outdir "$work" "$src/source.html" >/dev/null 2>&1
OUT="$out/writer.html" xvfb-run -a "$work/grab.sh" "source.odt" "ctrl+a ctrl+c" \
  soffice -env:UserInstallation="file://$work/lo-writer" --norestore --nologo "$work/source.odt"
printf 'Name,Count,Price\nApples,3,1.25\nPears,12,0.5\n' > "$work/sheet.csv"
OUT="$out/calc.html" xvfb-run -a "$work/grab.sh" "sheet.csv" "ctrl+Home shift+Right shift+Down shift+Down ctrl+c" \
  soffice -env:UserInstallation="file://$work/lo-calc" --norestore --nologo --calc --infilter="CSV:44,34,76,1" "$work/sheet.csv"

# Thunderbird: an HTML message with a quotation, opened from its file and
# copied whole from the message window.
cat > "$work/message.eml" <<'MAIL'
From: Ann Example <ann@example.org>
To: Bob Example <bob@example.org>
Subject: Paste fixture
Date: Mon, 14 Dec 2026 10:00:00 +0000
MIME-Version: 1.0
Content-Type: text/html; charset=utf-8

<html><body><p>Hello <b>Bob</b>,</p><p>see the <a href="https://example.org/plan">plan</a>.</p>
<blockquote type="cite"><p>Earlier words</p></blockquote><p>Ann</p></body></html>
MAIL
mkdir -p "$work/tb"
printf 'user_pref("mailnews.start_page.enabled", false);\nuser_pref("mail.shell.checkDefaultClient", false);\nuser_pref("toolkit.telemetry.reportingpolicy.firstRun", false);\n' > "$work/tb/user.js"
OUT="$out/thunderbird.html" xvfb-run -a "$work/grab.sh" "Paste fixture" "Tab ctrl+a ctrl+c" \
  thunderbird --profile "$work/tb" --no-remote "$work/message.eml"

ls -l "$out"
