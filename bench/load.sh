#!/bin/sh
# HTTP load figures of the demo school: starts build/bin/orvanta-server on a temporary data folder
# with --sample-school on 127.0.0.1 and runs wrk against the main routes. Usage: bench/load.sh [seconds] [connections]
# Per-route latency, generated schools and the nginx reference: bench/routes.sh.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_PER_RUN=${1:-10}
CONNECTIONS=${2:-20}
HOME_DIR=$(mktemp -d)
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("",0)); print(s.getsockname()[1])')
OUT="$HOME_DIR/server.out"
"$ROOT/build/bin/orvanta-server" --home "$HOME_DIR" --port "$PORT" --sample-school >"$OUT" 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; wait $SERVER 2>/dev/null; rm -rf "$HOME_DIR"' EXIT
for _ in $(seq 1 100); do grep -q "http://" "$OUT" && break; sleep 0.1; done
URL="http://127.0.0.1:$PORT"
TODAY=$(date +%Y-%m-%d)
# Scoring and the scoring form need a signed-in user: the demo administrator, whose password was printed.
PASSWORD=$(awk '$2 == "admin" { print $3; exit }' "$OUT")
COOKIE=$(curl -s -D - -o /dev/null -H 'Content-Type: application/x-www-form-urlencoded' \
    --data-binary "Username=admin&Password=$PASSWORD" "$URL/AuthorizeUser" |
    sed -n 's/^[Ss]et-[Cc]ookie: \(OrvantaSession=[0-9a-f]*\).*/\1/p')
export COOKIE

run() {
    name=$1; shift
    printf '\n== %s\n' "$name"
    wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_PER_RUN}s" --latency "$@" | grep -E 'Requests/sec|Latency|50%|99%|Non-2xx|Socket errors'
}

run "GET / (home page template)" "$URL/"
run "GET /style.css (static file)" "$URL/style.css"
BODY="seed=1&CategoryID=7&GradeID=10&CreateDate=$TODAY" run "POST Get_HomePage (weekly table)" -s "$ROOT/bench/post_form.lua" "$URL/Get_HomePage"
BODY="seed=1&ReportCurCategoryID=1&ReportCurGradeID=10&ReportCurDate=$TODAY&ReportCategory=1&ReportCategory=2&ReportCategory=3" \
    run "POST Get_HomePage_Report (report)" -s "$ROOT/bench/post_form.lua" "$URL/Get_HomePage_Report"
BODY="seed=1&CategoryID=3&Period=0&CreateDate=$TODAY" run "POST Get_ClassMarkPage (scoring form)" -s "$ROOT/bench/post_form.lua" "$URL/Get_ClassMarkPage"
# Two bodies in turn, so that every post changes the stored scores (see post_alternating.lua).
POST="seed=1&selCategory=1&CategoryDetailed=0&txtCreateDate=$TODAY&selPeriod=0"
BODY_A="$POST&txtClassScore-1=95&txtClassScore-2=90&txtClassScore-3=88" \
BODY_B="$POST&txtClassScore-1=94&txtClassScore-2=91&txtClassScore-3=87" \
    run "POST PostClassMark (3 scores, write transaction)" -s "$ROOT/bench/post_alternating.lua" "$URL/PostClassMark"
BODY="seed=1&GradeID=10&CategoryID=1&CreateDate=$TODAY" run "POST App_GetHome (JSON)" -s "$ROOT/bench/post_form.lua" "$URL/App_GetHome"
printf '\nserver resident memory: %s kB\n' "$(awk '/VmRSS/{print $2}' /proc/$SERVER/status)"
