#!/usr/bin/env bash
# Draws the pictures shipped in data/ (window icon, menu icons, the about box's
# picture and the main window's background) with ImageMagick. Run it again only to
# change them; the drawn files are kept in the repository.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/data"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
font=DejaVu-Sans-Bold

# an icon file of 16, 32 and 48 pixels from one 48-pixel drawing
icon() {
  local name="$1"; shift
  convert -size 48x48 xc:none "$@" "$tmp/$name.png"
  convert "$tmp/$name.png" -define icon:auto-resize=48,32,16 "$out/$name"
}

# a sheet of paper with a folded corner and a T: the program's window icon
icon doc.ico -fill white -stroke '#1f4e79' -strokewidth 2 \
  -draw 'polygon 8,3 32,3 41,12 41,45 8,45' -fill '#c9d9ea' -draw 'polygon 32,3 32,12 41,12' \
  -stroke none -fill '#1f4e79' -font "$font" -pointsize 26 -gravity center -annotate +0+4 'T'

# a door with an arrow leaving it
icon exit.ico -fill '#8b2e2e' -draw 'rectangle 6,4 28,44' -fill '#f2d7d5' -draw 'rectangle 10,8 24,40' \
  -fill '#8b2e2e' -draw 'circle 21,24 22,24' -stroke '#c0392b' -strokewidth 4 -draw 'line 26,24 42,24' \
  -stroke none -fill '#c0392b' -draw 'polygon 44,24 36,16 36,32'

# a person with a rupee sign beside: the employees
icon salarymaster.ico -fill '#2e6b3a' -draw 'circle 18,14 18,6' -draw 'ellipse 18,40 13,12 180,360' \
  -fill '#d4a017' -draw 'circle 37,33 37,22' -fill white -font "$font" -pointsize 16 -gravity center \
  -annotate +13+9 'R'

# a card with lines: the other deductees
icon other.ico -fill '#f7f3e8' -stroke '#5d4e8c' -strokewidth 2 -draw 'roundrectangle 4,8 44,40 4,4' \
  -stroke '#5d4e8c' -strokewidth 3 -draw 'line 12,18 36,18' -draw 'line 12,25 36,25' -draw 'line 12,32 28,32'

# the about box: a ledger page under the initial
convert -size 160x200 gradient:'#1f4e79'-'#4a7fb0' \
  -fill white -draw 'roundrectangle 20,70 140,185 6,6' \
  -stroke '#9fb8d3' -strokewidth 2 -draw 'line 34,100 126,100' -draw 'line 34,120 126,120' \
  -draw 'line 34,140 126,140' -draw 'line 34,160 100,160' -stroke none \
  -fill white -font "$font" -pointsize 56 -gravity north -annotate +0+4 'T' \
  "$out/index.png"

# the main window's background: a quiet blue field with faint ruled lines
convert -size 1280x1024 gradient:'#e9f0f7'-'#c7d7e8' \
  -fill none -stroke '#d8e3ef' -strokewidth 1 \
  -draw "$(for y in $(seq 40 32 1024); do printf 'line 0,%d 1280,%d ' "$y" "$y"; done)" \
  -quality 85 "$out/342.JPG"
