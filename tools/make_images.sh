#!/usr/bin/env bash
# Draws the pictures the program carries (images/*.png) with ImageMagick. Run it again
# only to change a picture; the build embeds the files as they are in images/.
set -euo pipefail
cd "$(dirname "$0")/../images"
FONT=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
FONTR=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
FACE='rgb(236,233,216)'

# Lines every `step` pixels over a plain background: grid W H COLOUR XSTEP YSTEP NAME
grid() {
  local w=$1 h=$2 bg=$3 xs=$4 ys=$5 name=$6 draw=""
  if [ "$xs" -gt 0 ]; then for ((x=0; x<w; x+=xs)); do draw+="line $x,0 $x,$((h-1)) "; done; fi
  if [ "$ys" -gt 0 ]; then for ((y=0; y<h; y+=ys)); do draw+="line 0,$y $((w-1)),$y "; done; fi
  draw+="line $((w-1)),0 $((w-1)),$((h-1)) line 0,$((h-1)) $((w-1)),$((h-1))"
  convert -size ${w}x${h} "xc:$bg" -stroke black -strokewidth 1 +antialias -draw "$draw" -type TrueColor "$name"
}

# A dial sketch: dial W H BG NAME
dial() {
  local w=$1 h=$2 bg=$3 name=$4
  local cx=$((w/2)) cy=$((h*58/100)) r=$((w*42/100)) draw=""
  for a in $(seq 135 27 405); do
    local x1 y1 x2 y2
    x1=$(awk -v c=$cx -v r=$r -v a=$a 'BEGIN{printf "%d", c + r*cos(a*3.14159/180)}')
    y1=$(awk -v c=$cy -v r=$r -v a=$a 'BEGIN{printf "%d", c + r*sin(a*3.14159/180)}')
    x2=$(awk -v c=$cx -v r=$((r*85/100)) -v a=$a 'BEGIN{printf "%d", c + r*cos(a*3.14159/180)}')
    y2=$(awk -v c=$cy -v r=$((r*85/100)) -v a=$a 'BEGIN{printf "%d", c + r*sin(a*3.14159/180)}')
    draw+="line $x1,$y1 $x2,$y2 "
  done
  convert -size ${w}x${h} "xc:$bg" -fill white -stroke black -strokewidth 2 \
    -draw "circle $cx,$cy $((cx+r)),$cy" -strokewidth 2 -draw "$draw" \
    -stroke red -strokewidth 3 -draw "line $cx,$cy $((cx-r*6/10)),$((cy-r*5/10))" \
    -fill black -stroke black -draw "circle $cx,$cy $((cx+4)),$cy" -type TrueColor "$name"
}

# Logos
convert -size 450x150 gradient:'#0b1f4a'-'#2f6db5' \
  -font "$FONT" -pointsize 86 -fill white -gravity west -annotate +24-6 'K29' \
  -font "$FONTR" -pointsize 22 -fill '#dfe8f5' -gravity west -annotate +210-22 'Engine Control Unit' \
  -pointsize 16 -annotate +212+12 'turbo five-cylinder tuning' \
  -stroke '#f0a020' -strokewidth 4 -draw 'line 24,118 426,118' -type TrueColor logo_450x150.png
convert -size 225x150 gradient:'#2f6db5'-'#0b1f4a' \
  -stroke white -strokewidth 3 -fill none -draw 'circle 112,64 112,14' \
  -stroke '#f0a020' -strokewidth 5 -draw 'line 112,64 144,34' \
  -fill white -stroke none -font "$FONT" -pointsize 18 -gravity south -annotate +0+8 'boost . fuel . spark' \
  -type TrueColor logo_225x150.png
convert -size 400x260 gradient:'#0b1f4a'-'#2f6db5' \
  -font "$FONT" -pointsize 110 -fill white -gravity center -annotate +0-30 'K29' \
  -font "$FONTR" -pointsize 22 -fill '#dfe8f5' -annotate +0+52 'ECU Control' \
  -stroke '#f0a020' -strokewidth 4 -draw 'line 40,215 360,215' -type TrueColor logo_400x260.png

# Plain pictures
convert -size 225x150 xc:white -type TrueColor white_225x150.png
convert -size 580x200 xc:white -type TrueColor white_580x200.png
convert -size 670x395 xc:white -type TrueColor white_670x395.png
convert -size 600x110 "xc:$FACE" -type TrueColor face_600x110.png
convert -size 38x375 'xc:rgb(229,48,48)' -type TrueColor red_38x375.png
convert -size 602x375 'xc:rgb(82,48,229)' -type TrueColor blue_602x375.png

# Map and curve canvases
grid 420 361 white 35 30 grid_420x361.png
grid 35 361 white 0 30 strip_35x361.png
grid 140 361 white 35 30 white_140x361.png
grid 35 321 'rgb(196,192,199)' 0 20 grey_35x321.png
grid 35 201 white 0 20 strip_35x201.png
grid 350 321 'rgb(196,192,199)' 35 20 grey_350x321.png
grid 80 41 'rgb(196,192,199)' 20 20 grey_80x41.png
grid 397 21 "$FACE" 33 0 face_397x21.png
grid 35 101 'rgb(196,192,199)' 0 20 grey_35x101.png
grid 30 300 'rgb(0,85,0)' 0 30 green_30x300.png

# Bars
convert -size 200x35 'xc:rgb(196,192,199)' -fill 'rgb(0,160,0)' -stroke black -draw 'rectangle 4,8 130,26' \
  -fill none -draw 'rectangle 4,8 195,26' -type TrueColor bar_200x35.png
ticks=""; for i in 0 1 2 3 4 5 6 7 8; do y=$((235 - i*29)); ticks+="line 30,$y 36,$y "; done
convert -size 48x240 'xc:rgb(196,192,199)' -fill 'rgb(0,160,0)' -stroke black -draw 'rectangle 8,90 28,235' \
  -fill none -draw 'rectangle 8,4 28,235' -draw "$ticks" -type TrueColor vbar_48x240.png
ticks=""; for x in $(seq 0 35 350); do ticks+="line $x,0 $x,9 "; done
convert -size 351x10 'xc:rgb(0,160,0)' -stroke black -draw 'line 0,9 350,9' -draw "$ticks" \
  -type TrueColor strip_351x10.png

# Dials
dial 120 103 "$FACE" dial_120x103.png
for i in 1 2; do dial 200 172 "$FACE" dial_large_rt$i.png; done
for i in 1 2 3 4 5 6; do dial 140 120 "$FACE" dial_medium_rt$i.png; done
for i in 1 2 3; do dial 200 172 "$FACE" dial_large_gauge$i.png; done
for i in 1 2 3 4 5 6 7 8; do dial 140 120 "$FACE" dial_medium_gauge$i.png; done
