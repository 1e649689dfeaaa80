#!/bin/bash
# Draws every picture of the default web site (site/Template/Default,
# site/Public/Images/Other and the phone client's icons in site/m) with ImageMagick. The pictures are committed, so the
# build never runs this; run it again after changing a colour or a label.
#
#   scripts/make_site_images.sh [SITE_DIR]     (default: <repo>/site)
#
# Needs `convert` (ImageMagick 6) and the Noto Sans CJK fonts (fonts-noto-cjk).
# Output is deterministic: no timestamps in PNG files, no dithering noise.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
site="${1:-$here/../site}"
mkdir -p "$site" && site="$(cd "$site" && pwd)"
tpl="$site/Template/Default"
pub="$site/Public/Images/Other"
mkdir -p "$tpl" "$pub" "$site/Attachment/Class"
touch "$site/Attachment/Class/.gitkeep"

# Register the CJK faces by their fontconfig names; fall back to the file.
if convert -list font | grep -q 'Font: Noto-Sans-CJK-SC-Bold'; then
    FONT="Noto-Sans-CJK-SC"
    BOLD="Noto-Sans-CJK-SC-Bold"
else
    FONT="/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
    BOLD="/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
fi

# --- palette ---------------------------------------------------------------
BLUE="#1F5FA8"; BLUE_D="#174A85"; BLUE_L="#3F80C9"; TEXT="#336699"
BORDER="#CAD9EA"; CELL="#F7FFFF"
GREEN_T="#5DBB6C"; GREEN_B="#35924A"; GREEN_S="#2B7A3D"
ORANGE_T="#F9AE55"; ORANGE_B="#E57F1C"; ORANGE_S="#BF6512"
BLUE_T="#4C8DD6"; BLUE_B="#1F5FA8"; BLUE_S="#174A85"
GREY_T="#A9B9CB"; GREY_B="#7D90A7"; GREY_S="#66788E"
TOPBAR_T="#3B7BC6"; TOPBAR_B="#1A5296"; TOPBAR_MID="#2A67AE"
BANNER_T="#F5FAFF"; BANNER_B="#DCEAF8"; BANNER_LINE="#B7CFEA"
BAR_T="#F3F8FE"; BAR_B="#D3E4F6"; BAR_LINE="#A9C6E6"; BAR_MID="#E3EEFA"

PNG=(-strip -define png:exclude-chunks=date,time,tIME)

# The rounded gradient face every button shares, as convert arguments in the array FACE.
#   button_face W H RADIUS TOP BOTTOM STROKE
button_face() {
    local w=$1 h=$2 r=$3 top=$4 bot=$5 stroke=$6
    FACE=(-size "${w}x${h}" "gradient:${top}-${bot}"
        \( -size "${w}x${h}" xc:black -fill white
           -draw "roundrectangle 0,0 $((w-1)),$((h-1)) $r,$r" \)
        -alpha off -compose CopyOpacity -composite -compose Over
        -fill none -stroke "$stroke" -strokewidth 1
        -draw "roundrectangle 0.5,0.5 $((w-2)).5,$((h-2)).5 $r,$r"
        -stroke "rgba(255,255,255,0.45)" -draw "line $r,1.5 $((w-1-r)),1.5")
}

# Rounded gradient button with a centred label, flattened on white.
#   button OUT W H RADIUS TOP BOTTOM STROKE LABEL SIZE
button() {
    local out=$1 label=$8 size=$9
    button_face "$2" "$3" "$4" "$5" "$6" "$7"
    convert "${FACE[@]}" \
        -stroke none -font "$BOLD" -pointsize "$size" -gravity center \
        -fill "rgba(0,0,0,0.28)" -annotate +0+1 "$label" \
        -fill white -annotate +0+0 "$label" \
        -background white -flatten +dither -colors 128 "$out"
}

# Same button with a drawing (MVG, in a 4x canvas) instead of a label.
#   icon_button OUT W H RADIUS TOP BOTTOM STROKE MVG
icon_button() {
    local out=$1 w=$2 h=$3 mvg=$8
    button_face "$2" "$3" "$4" "$5" "$6" "$7"
    convert "${FACE[@]}" \
        \( -size "$((w*4))x$((h*4))" xc:none -draw "$mvg" -filter Box -resize 25% \) \
        -composite -background white -flatten +dither -colors 128 "$out"
}

# Small picture drawn at 4x and reduced, blended onto MATTE and then made
# transparent where the matte shows, so the edges suit the background it sits on.
#   icon OUT SIZE MATTE MVG      (SIZE = WxH of the result)
icon() {
    local out=$1 size=$2 matte=$3 mvg=$4
    local w=${size%x*} h=${size#*x}
    convert -size "$((w*4))x$((h*4))" xc:none -draw "$mvg" -filter Box -resize 25% \
        -background "$matte" -flatten -transparent "$matte" +dither -colors 64 "$out"
}

# --- top bar ---------------------------------------------------------------
convert -size 4x25 "gradient:${TOPBAR_T}-${TOPBAR_B}" +dither "$tpl/top-bg.gif"

# Navigation button: the top-bar tile with a white label and a separator at its right.
nav() {
    local out=$1 w=$2 label=$3
    convert -size "${w}x25" "gradient:${TOPBAR_T}-${TOPBAR_B}" \
        -font "$BOLD" -pointsize 13 -gravity center \
        -fill "rgba(10,40,80,0.55)" -annotate -1+1 "$label" \
        -fill white -annotate -1+0 "$label" \
        -stroke "rgba(16,55,105,0.9)" -draw "line $((w-2)),5 $((w-2)),19" \
        -stroke "rgba(120,170,225,0.8)" -draw "line $((w-1)),5 $((w-1)),19" \
        +dither -colors 128 "$out"
}
nav "$tpl/Home.gif" 62 "首页"
nav "$tpl/ClassMark.gif" 84 "班级评分"
nav "$tpl/Statistics.gif" 84 "评分统计"
nav "$tpl/Duty.gif" 72 "未评分"
nav "$tpl/Login.gif" 84 "用户登录"
nav "$tpl/Register.gif" 84 "用户注册"
nav "$tpl/About.gif" 62 "关于"
nav "$tpl/UserInfo.gif" 84 "用户资料"
nav "$tpl/Logout.gif" 84 "退出登录"
# Signed-in bar: same tab with a small person mark before the label.
convert -size 62x25 "gradient:${TOPBAR_T}-${TOPBAR_B}" \
    -font "$BOLD" -pointsize 13 -gravity center \
    -fill "rgba(10,40,80,0.55)" -annotate +5+1 "关于" \
    -fill white -annotate +5+0 "关于" \
    \( -size 40x100 xc:none -fill "#BFE3FF" \
       -draw "circle 20,38 20,28" -draw "ellipse 20,78 17,14 180,360" \
       -filter Box -resize 25% \) -gravity northwest -geometry +10+0 -composite \
    -stroke "rgba(16,55,105,0.9)" -draw "line 60,5 60,19" \
    -stroke "rgba(120,170,225,0.8)" -draw "line 61,5 61,19" \
    +dither -colors 128 "$tpl/About-Share.gif"

# --- banner row ------------------------------------------------------------
# 1x30 tile: soft light-blue gradient closed by a border line.
convert -size 1x29 "gradient:${BANNER_T}-${BANNER_B}" \
    \( -size 1x1 "xc:${BANNER_LINE}" \) -append "${PNG[@]}" "PNG24:$tpl/top.png"
cp "$tpl/top.png" "$tpl/Top.png"

# Logo mark: blue rounded square with a white tick and an orange star, 24 px.
LOGO_MVG="fill ${BLUE} roundrectangle 0,0 95,95 20,20
fill ${BLUE_L} roundrectangle 0,0 95,48 20,20 fill ${BLUE} rectangle 0,30 95,60
fill none stroke white stroke-width 11 stroke-linecap round stroke-linejoin round
polyline 22,50 40,68 72,30
stroke none fill #F9AE55 circle 74,22 74,12"

banner() {
    local out=$1 w=$2 label=$3
    convert -size "${w}x30" tile:"$tpl/top.png" \
        \( -size 96x96 xc:none -draw "$LOGO_MVG" -filter Box -resize 22x22 \) \
        -gravity northwest -geometry +10+3 -composite \
        -font "$BOLD" -pointsize 17 -gravity west \
        -fill white -annotate +41+0 "$label" \
        -fill "$BLUE" -annotate +40-1 "$label" \
        +dither -colors 255 "$out"
}
banner "$tpl/Logo.gif" 320 "朗木班级评分在线"
banner "$tpl/ClassMark-Title.gif" 320 "班级评分"
banner "$tpl/Statistics-Title.gif" 320 "评分统计"
banner "$tpl/Duty-Title.gif" 320 "未评分一览"
banner "$tpl/Login-Title.gif" 320 "用户登录"
banner "$tpl/Register-Title.gif" 320 "用户注册"
banner "$tpl/UserInfo-Title.gif" 320 "用户资料"
banner "$tpl/About-Title.gif" 320 "关于我们"

# --- image buttons (normal / hover) ----------------------------------------
# Hover: a lighter version of the same colour.
button "$tpl/in.gif" 69 17 4 "$BLUE_T" "$BLUE_B" "$BLUE_S" "登 录" 12
button "$tpl/in-over.gif" 69 17 4 "#6AA5E6" "#2E73C0" "$BLUE_S" "登 录" 12
button "$tpl/post.gif" 60 20 4 "$GREEN_T" "$GREEN_B" "$GREEN_S" "提 交" 12
button "$tpl/post-over.gif" 60 20 4 "#7BD089" "#45A85A" "$GREEN_S" "提 交" 12
button "$tpl/clear.gif" 60 20 4 "$GREY_T" "$GREY_B" "$GREY_S" "重 置" 12
button "$tpl/clear-over.gif" 60 20 4 "#C0CDDC" "#8FA2B8" "$GREY_S" "重 置" 12
button "$tpl/search.gif" 60 20 4 "$BLUE_T" "$BLUE_B" "$BLUE_S" "查 询" 12
button "$tpl/search-over.gif" 60 20 4 "#6AA5E6" "#2E73C0" "$BLUE_S" "查 询" 12
button "$tpl/prevweek.gif" 60 20 4 "$BLUE_T" "$BLUE_B" "$BLUE_S" "上一周" 12
button "$tpl/prevweek-over.gif" 60 20 4 "#6AA5E6" "#2E73C0" "$BLUE_S" "上一周" 12
button "$tpl/nextweek.gif" 60 20 4 "$BLUE_T" "$BLUE_B" "$BLUE_S" "下一周" 12
button "$tpl/nextweek-over.gif" 60 20 4 "#6AA5E6" "#2E73C0" "$BLUE_S" "下一周" 12
button "$tpl/mark.gif" 60 20 4 "$ORANGE_T" "$ORANGE_B" "$ORANGE_S" "确 定" 12
button "$tpl/close1.gif" 60 20 4 "$GREY_T" "$GREY_B" "$GREY_S" "关 闭" 12

GO_MVG="fill white stroke none polygon 30,22 56,40 30,58"
icon_button "$tpl/datego.gif" 20 20 4 "$BLUE_T" "$BLUE_B" "$BLUE_S" "$GO_MVG"
icon_button "$tpl/datego-over.gif" 20 20 4 "#6AA5E6" "#2E73C0" "$BLUE_S" "$GO_MVG"

# --- message bar and score pop-up title bar --------------------------------
# t2: 1 px repeating middle; t1/t3: rounded caps that close it at both ends.
convert -size 1x23 "gradient:${BAR_T}-${BAR_B}" \
    \( -size 1x1 "xc:white" \) +swap -append \
    \( -size 1x1 "xc:${BAR_LINE}" \) +swap -append \
    \( -size 1x1 "xc:${BAR_LINE}" \) -append "${PNG[@]}" "PNG24:$tpl/t2.png"
cap() {
    local out=$1 flip=$2
    convert -size 8x25 tile:"$tpl/t2.png" \
        \( -size 8x25 xc:black -fill white -draw "roundrectangle 0,0 15,24 5,5" \) \
        -alpha off -compose CopyOpacity -composite -compose Over \
        -fill none -stroke "$BAR_LINE" -draw "roundrectangle 0.5,0.5 15.5,23.5 5,5" \
        $flip "${PNG[@]}" "PNG32:$out"
}
cap "$tpl/t1.png" ""
cap "$tpl/t3.png" "-flop"

# Information icon on the bar colour.
icon "$tpl/message.gif" 24x24 "$BAR_MID" \
    "fill ${BLUE_D} circle 48,48 48,6 fill ${BLUE_L} circle 48,46 48,9
     fill white circle 48,27 48,20 roundrectangle 41,38 55,76 3,3"

# Pop-up title-bar marks, 16 px, on the bar colour.
icon "$tpl/plus.gif" 16x16 "$BAR_MID" \
    "fill ${BLUE} roundrectangle 4,4 59,59 12,12
     fill white rectangle 28,14 36,50 rectangle 14,28 50,36"
icon "$tpl/close.gif" 16x16 "$BAR_MID" \
    "fill #D9534F roundrectangle 4,4 59,59 12,12
     stroke white stroke-width 8 stroke-linecap round line 20,20 44,44 line 44,20 20,44"

# --- loading spinner: twelve dots, the bright one runs round ---------------
frames=()
for f in $(seq 0 11); do
    mvg=""
    for i in $(seq 0 11); do
        k=$(( (i - f + 12) % 12 ))
        alpha=$(awk -v k="$k" 'BEGIN{printf "%.2f", 1 - k*0.07}')
        cx=$(awk -v i="$i" 'BEGIN{printf "%.2f", 80 + 56*sin(i*3.14159265/6)}')
        cy=$(awk -v i="$i" 'BEGIN{printf "%.2f", 80 - 56*cos(i*3.14159265/6)}')
        ex=$(awk -v c="$cx" 'BEGIN{printf "%.2f", c + 10}')
        mvg="$mvg fill rgba(31,95,168,$alpha) circle $cx,$cy $ex,$cy"
    done
    convert -size 160x160 xc:none -draw "$mvg" -filter Box -resize 25% \
        -background white -flatten "/tmp/orvanta_spin_$f.miff"
    frames+=("/tmp/orvanta_spin_$f.miff")
done
convert -delay 8 -loop 0 "${frames[@]}" -transparent white +dither -colors 32 \
    -layers OptimizePlus "$tpl/loading.gif"
rm -f "${frames[@]}"

# --- sign-in page ----------------------------------------------------------
# Large user picture 107x97: silhouette on a pale disc.
convert -size 428x388 xc:white \
    -fill "#EAF3FC" -stroke "$BORDER" -strokewidth 4 -draw "circle 214,194 214,14" \
    -stroke none -fill "$BLUE_L" -draw "circle 214,150 214,92" \
    -draw "path 'M 104,330 C 104,250 150,222 214,222 C 278,222 324,250 324,330 Z'" \
    -fill "rgba(255,255,255,0.25)" -draw "circle 196,130 196,112" \
    -filter Box -resize 25% +dither -colors 128 "$tpl/user.gif"

# Vertical divider 5x292: a line that fades out at both ends.
convert -size 5x292 xc:white \
    \( -size 1x146 "gradient:white-${BORDER}" \( +clone -flip \) -append \) \
    -gravity center -geometry +0+0 -composite \
    +dither -colors 64 "$tpl/line.gif"

# Field labels with a small mark, 60x20.
label_pic() {
    local out=$1 label=$2 mvg=$3
    convert -size 60x20 xc:white \
        \( -size 56x56 xc:none -draw "$mvg" -filter Box -resize 14x14 \) \
        -gravity west -geometry +1+0 -composite \
        -font "$BOLD" -pointsize 13 -fill "$TEXT" -gravity west -annotate +18+0 "$label" \
        +dither -colors 64 "$out"
}
label_pic "$tpl/User1.gif" "用户名" \
    "fill ${BLUE_L} circle 28,18 28,6 path 'M 6,54 C 6,36 16,30 28,30 C 40,30 50,36 50,54 Z'"
label_pic "$tpl/Password.gif" "密码" \
    "fill none stroke ${BLUE_L} stroke-width 6 path 'M 17,27 L 17,17 C 17,4 39,4 39,17 L 39,27'
     stroke none fill ${BLUE_L} roundrectangle 8,24 48,54 5,5 fill white circle 28,38 28,33"

# Required-field marker.
icon "$tpl/arrow.gif" 10x10 white \
    "fill ${ORANGE_B} polygon 34,4 34,36 6,20"

# --- avatars 48x48 ---------------------------------------------------------
SKIN="#F7D6B8"
# Avatar: face and shoulders on a pale disc; every shape stays inside the disc.
draw_face() {
    local out=$1 bg=$2 hair=$3 back=$4 shirt=$5
    local long_hair=()
    [ -n "$back" ] && long_hair=(-fill "$hair" -draw "$back")
    convert -size 192x192 xc:none \
        -fill "$bg" -draw "circle 96,96 96,4" \
        "${long_hair[@]}" \
        -fill "$shirt" -draw "path 'M 40,172 C 48,146 70,138 96,138 C 122,138 144,146 152,172 C 136,186 116,192 96,192 C 76,192 56,186 40,172 Z'" \
        -fill "$SKIN" -draw "rectangle 84,118 108,142" \
        -fill "$SKIN" -draw "ellipse 96,90 36,42 0,360" \
        -fill "$hair" -draw "path 'M 58,92 C 54,42 138,42 134,92 C 122,66 82,62 58,92 Z'" \
        -fill "#3A3A3A" -draw "circle 82,94 82,88" -draw "circle 110,94 110,88" \
        -fill none -stroke "#C0574A" -strokewidth 5 -draw "arc 84,98 108,118 30,150" \
        -stroke none -fill "rgba(255,130,130,0.40)" -draw "circle 70,108 70,101" -draw "circle 122,108 122,101" \
        -filter Box -resize 25% -background white -flatten -transparent white +dither -colors 128 "$out"
}
draw_face "$tpl/face0.gif" "#D6E8FA" "#4A3426" "" "$BLUE_L"
draw_face "$tpl/face1.gif" "#FBE0E8" "#3B2A22" "path 'M 56,90 C 50,150 56,160 60,168 L 132,168 C 136,160 142,150 136,90 Z'" "#E07A9A"
draw_face "$tpl/face2.gif" "#DFF2E2" "#7A4B2A" "" "$GREEN_B"

# --- user status on the top bar, 16 px -------------------------------------
PERSON="fill white circle 32,24 32,14 path 'M 14,52 C 14,40 22,34 32,34 C 42,34 50,40 50,52 Z'"
status() {
    local out=$1 colour=$2
    icon "$out" 16x16 "$TOPBAR_MID" \
        "fill white circle 32,32 32,1 fill ${colour} circle 32,32 32,5 $PERSON"
}
status "$tpl/online0.gif" "$GREEN_B"    # teacher
status "$tpl/online1.gif" "#2F8FD8"     # student
status "$tpl/online2.gif" "$ORANGE_B"   # administrator
status "$tpl/offline.gif" "#8E9AA8"

# --- class mark page -------------------------------------------------------
medal() {
    local out=$1 ribbon=$2 disc=$3 rim=$4
    icon "$out" 24x24 white \
        "fill ${ribbon} polygon 24,4 42,4 54,40 40,44 polygon 72,4 54,4 42,40 56,44
         fill ${rim} circle 48,62 48,28 fill ${disc} circle 48,62 48,34
         fill white polygon 48,46 52,57 63,57 54,64 58,75 48,68 38,75 42,64 33,57 44,57"
}
medal "$tpl/award1.gif" "#D9534F" "$ORANGE_T" "$ORANGE_S"
medal "$tpl/award2.gif" "$BLUE" "#6FA8E8" "$BLUE_S"

# Class-card heading tints: a short soft gradient that settles on a flat tint,
# tall enough for a two-line class name.
tbg() {
    local out=$1 top=$2 tint=$3
    convert -size 88x12 "gradient:${top}-${tint}" \( -size 88x36 "xc:${tint}" \) -append \
        +dither -colors 32 "$out"
}
tbg "$tpl/tbg0.gif" "#F4F9FF" "#DDEBFA"
tbg "$tpl/tbg1.gif" "#F3FBF4" "#DCF1DF"
tbg "$tpl/tbg2.gif" "#FFFBEF" "#FBEFCB"
tbg "$tpl/tbg3.gif" "#FFF5F3" "#FADCD6"
tbg "$tpl/tbg4.gif" "#F8F5FF" "#E6DEF7"

# Separator between school systems: dashed 1 px line.
convert -size 6x1 xc:white -fill "$BORDER" -draw "rectangle 0,0 3,0" +dither "$pub/lineBg.gif"

# --- icons -----------------------------------------------------------------
ico() {
    local out=$1 mvg=$2
    convert \( -size 96x96 xc:none -draw "$mvg" -filter Box -resize 32x32 \) \
            \( -size 96x96 xc:none -draw "$mvg" -filter Box -resize 16x16 \) \
            "$out"
}
ico "$pub/Logo.ico" "$LOGO_MVG"
ico "$pub/User.ico" "fill ${BLUE} circle 48,48 48,2 fill white circle 48,36 48,18
     path 'M 18,80 C 18,62 32,54 48,54 C 64,54 78,62 78,80 C 70,88 60,92 48,92 C 36,92 26,88 18,80 Z'"

# --- the phone client's home-screen icons ------------------------------------
# Full-bleed square, the glyph inside the central 80 % a launcher's mask keeps.
mkdir -p "$site/m"
for size in 192 512; do
    convert -size "${size}x${size}" xc:'#1f6fb2' -fill white -font "$BOLD" -pointsize $((size * 48 / 100)) \
        -gravity center -annotate +0+0 '评' "${PNG[@]}" "PNG8:$site/m/icon-$size.png"
done

echo "site pictures written to $site"
