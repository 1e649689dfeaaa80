#!/bin/sh
# Checks the rendered user manual: it is there, is UTF-8, carries the page frame, every chapter the
# operators and teachers look for, rendered tables (no Markdown table left as text) and in-page links
# that all lead somewhere.
set -eu
HTML=${1:?usage: manual_check.sh MANUAL_HTML}
status=0
fail() { echo "manual: $*"; status=1; }

[ -s "$HTML" ] || { echo "manual: $HTML is missing or empty"; exit 1; }
iconv -f UTF-8 -t UTF-8 "$HTML" >/dev/null 2>&1 || fail "not valid UTF-8"

for piece in '<meta charset="utf-8">' '<title>使用手册</title>' '<nav class="toc"' '<style>'; do
    grep -qF "$piece" "$HTML" || fail "no $piece"
done

# The chapters, each a numbered heading with an anchor the table of contents points at.
for chapter in 概述 安装与启动 登录与账号 评分 周评分表 统计报表 管理后台 数据库维护 数据库密钥 作为系统服务运行 常见问题; do
    grep -qE "<h2 id=\"s[0-9]+\">[0-9]+ $chapter</h2>" "$HTML" || fail "no chapter heading '$chapter'"
done
# Facts an operator comes to the manual for.
for fact in 保存失败，请稍后重试。 Orvanta.bak Orvanta_yyyymmdd.bak ORVANTA_DB_KEY Orvanta.key --add-administrator \
    Restart=on-failure GB2312 Config.ini Misc.db; do
    grep -qF -- "$fact" "$HTML" || fail "does not mention $fact"
done

tables=$(grep -c '<table>' "$HTML" || true)
[ "$tables" -ge 10 ] || fail "only $tables rendered tables"
grep -q '<th>' "$HTML" || fail "no table header cells"
grep -q '^|.*|$' "$HTML" && fail "a Markdown table was left unrendered: $(grep -m1 '^|.*|$' "$HTML")"

# Every in-page link names an anchor of the page.
for target in $(grep -o 'href="#[^"]*"' "$HTML" | sed 's/^href="#//; s/"$//' | sort -u); do
    grep -qF "id=\"$target\"" "$HTML" || fail "link to #$target leads nowhere"
done

exit $status
