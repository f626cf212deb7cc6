#!/bin/sh
# On an X display (a private Xvfb) the window carries the program's icon, set within 5 s of its
# showing: _NET_WM_ICON holds every size the build rendered, each equal, pixel for pixel, to the
# PNG that is installed in the hicolor theme (within 1 of 255 per channel, from Qt's
# premultiplied alpha). Also checks WM_CLASS, which lets the task bar find the desktop entry.
set -u
program=$1
icon_dir=$2

scripts=$(dirname "$0")/../../scripts
[ -n "${ON_PRIVATE_XVFB:-}" ] || exec "$scripts/on-xvfb.sh" "$0" "$@"
. "$scripts/start_window.sh"
start_window "$program" FAIL
xprop -id "$window" WM_CLASS | grep -q '"roundbench", "roundbench"' ||
  { echo "FAIL: WM_CLASS is not roundbench: $(xprop -id "$window" WM_CLASS)"; exit 1; }
# The icon goes on once the window has been painted: a moment after it shows.
for _ in $(seq 100); do
  xprop -len 1000000 -id "$window" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON >"$workdir/icon"
  grep -q '=' "$workdir/icon" && break
  sleep 0.05
done

python3 - "$workdir/icon" "$icon_dir" <<'EOF_PY'
import glob, os, re, subprocess, sys
text = open(sys.argv[1]).read()
if "=" not in text:
    sys.exit("FAIL: the window has no _NET_WM_ICON: " + text)
numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[1])]
carried = {}
while numbers:
    width, height = numbers[0], numbers[1]
    pixels, numbers = numbers[2:2 + width * height], numbers[2 + width * height:]
    carried[(width, height)] = pixels
rendered = sorted(glob.glob(os.path.join(sys.argv[2], "*x*", "roundbench.png")))
problems = []
for png in rendered:
    width, height = map(int, os.path.basename(os.path.dirname(png)).split("x"))
    if (width, height) not in carried:
        problems.append(f"the window icon lacks {width}x{height}")
        continue
    rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    argb = carried[(width, height)]
    worst = max(max(abs(((p >> 16) & 255) - rgba[4 * i]), abs(((p >> 8) & 255) - rgba[4 * i + 1]),
                    abs((p & 255) - rgba[4 * i + 2]), abs((p >> 24) - rgba[4 * i + 3]))
                for i, p in enumerate(argb))
    if len(argb) != width * height or worst > 1:
        problems.append(f"the {width}x{height} window icon differs from {png} (by up to {worst})")
if not rendered:
    problems.append("no rendered icons under " + sys.argv[2])
if problems:
    sys.exit("FAIL: " + "; ".join(problems))
print("ok: the window carries the icon at " + ", ".join(f"{w}x{h}" for w, h in sorted(carried)))
EOF_PY
