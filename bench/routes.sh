#!/bin/sh
# Latency and throughput of the site's routes, on the demo school and on generated schools of N marks.
#
#   bench/routes.sh [--server PATH] [--marks N ...] [--seconds S] [--max-seconds M] [--no-sample]
#                   [--no-nginx] [--maker PATH] [--data DIR]
#
# For every data set the server runs on a temporary copy of the data on a free 127.0.0.1 port; every route
# gets one client for S seconds (median and 99th percentile latency), then 20 clients for S seconds
# (requests per second); a route too slow for S runs longer, up to M seconds (default 60). N may be
# written 20000, 20k or 1M. Generated schools are kept in DIR/<N> (default build/bench-data) and made
# again only when they were made on another day or by another generator. See bench/README.md.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SERVER=$ROOT/build/bin/orvanta-server
MAKER=$ROOT/build/bin/orvanta-make-school
DATA=$ROOT/build/bench-data
SECS=5
MARKS=""
SAMPLE=1
NGINX=1
CLASSES=60
SEED=1
START_TIMEOUT=180   # seconds a server may take to open a data folder
MAX_SECS=60         # a slow route runs longer than --seconds, but never longer than this
REQUEST_TIMEOUT=300 # seconds the first request of a route may take
IDLE_TIMEOUT=120    # seconds to wait for the server to finish requests left over by wrk, then it restarts

usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit "$1"
}

die() {
    echo "routes.sh: $*" >&2
    exit 1
}

# 20000, 20k, 3M -> a plain number
count_of() {
    case $1 in
        *[kK]) n=${1%?}; m=1000 ;;
        *[mM]) n=${1%?}; m=1000000 ;;
        *) n=$1; m=1 ;;
    esac
    case $n in '' | *[!0-9]*) die "not a mark count: $1" ;; esac
    echo $((n * m))
}

# 3000000 -> 3M, 20000 -> 20k
label_of() {
    if [ "$1" -ge 1000000 ] && [ $(($1 % 1000000)) -eq 0 ]; then echo "$(($1 / 1000000))M"
    elif [ "$1" -ge 1000 ] && [ $(($1 % 1000)) -eq 0 ]; then echo "$(($1 / 1000))k"
    else echo "$1"; fi
}

while [ $# -gt 0 ]; do
    case $1 in
        --server) [ $# -ge 2 ] || usage 64; SERVER=$2; shift 2 ;;
        --maker) [ $# -ge 2 ] || usage 64; MAKER=$2; shift 2 ;;
        --data) [ $# -ge 2 ] || usage 64; DATA=$2; shift 2 ;;
        --seconds) [ $# -ge 2 ] || usage 64; SECS=$(count_of "$2"); shift 2 ;;
        --max-seconds) [ $# -ge 2 ] || usage 64; MAX_SECS=$(count_of "$2"); shift 2 ;;
        --marks)
            shift
            [ $# -ge 1 ] || usage 64
            while [ $# -gt 0 ]; do
                case $1 in -*) break ;; esac
                MARKS="$MARKS $(count_of "$1")"
                shift
            done
            ;;
        --no-sample) SAMPLE=0; shift ;;
        --no-nginx) NGINX=0; shift ;;
        -h | --help) usage 0 ;;
        *) echo "routes.sh: unknown argument $1" >&2; usage 64 ;;
    esac
done
[ "$SECS" -ge 1 ] || die "--seconds must be at least 1"
[ "$MAX_SECS" -ge "$SECS" ] || MAX_SECS=$SECS
case $SERVER in /*) ;; *) SERVER=$(pwd)/$SERVER ;; esac
[ -x "$SERVER" ] || die "no server at $SERVER (build it, or pass --server)"
case $MAKER in /*) ;; *) MAKER=$(pwd)/$MAKER ;; esac
[ -x "$MAKER" ] || die "no generator at $MAKER (cmake --build build --target orvanta-make-school)"
command -v wrk >/dev/null || die "wrk is not installed (apt-get install wrk)"
command -v curl >/dev/null || die "curl is not installed (apt-get install curl)"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-bench.XXXXXX")
RESULTS=$WORK/results.tsv
: >"$RESULTS"
SERVER_PID=""
NGINX_PID=""

stop_pid() { # pid, seconds to wait before SIGKILL
    kill -TERM "$1" 2>/dev/null || return 0
    waited=0
    while kill -0 "$1" 2>/dev/null && [ $waited -lt $(($2 * 10)) ]; do sleep 0.1; waited=$((waited + 1)); done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

cleanup() {
    [ -n "$SERVER_PID" ] && stop_pid "$SERVER_PID" 30
    [ -n "$NGINX_PID" ] && stop_pid "$NGINX_PID" 5
    SERVER_PID=""
    NGINX_PID=""
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A port nobody listens on (the server's exit status 2 still catches a race).
free_port() {
    i=0
    while [ $i -lt 100 ]; do
        i=$((i + 1))
        p=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 40000))
        if command -v ss >/dev/null; then
            ss -Htln "sport = :$p" 2>/dev/null | grep -q . && continue
        fi
        echo "$p"
        return 0
    done
    die "no free port found"
}

# start_server DIR [options]: runs the server on DIR, sets SERVER_PID and URL; tries a few ports.
start_server() {
    dir=$1
    shift
    attempt=0
    while [ $attempt -lt 5 ]; do
        attempt=$((attempt + 1))
        port=$(free_port)
        : >"$dir.out"
        "$SERVER" --home "$dir" --port "$port" "$@" >"$dir.out" 2>&1 &
        SERVER_PID=$!
        i=0
        while [ $i -lt $((START_TIMEOUT * 10)) ]; do
            if grep -q "http://" "$dir.out"; then
                URL=http://127.0.0.1:$port
                return 0
            fi
            kill -0 "$SERVER_PID" 2>/dev/null || break
            sleep 0.1
            i=$((i + 1))
        done
        if kill -0 "$SERVER_PID" 2>/dev/null; then
            stop_pid "$SERVER_PID" 5
            SERVER_PID=""
            die "the server did not start within $START_TIMEOUT s: $(cat "$dir.out")"
        fi
        rc=0
        wait "$SERVER_PID" || rc=$?
        SERVER_PID=""
        [ $rc -eq 2 ] && continue # port taken meanwhile
        die "the server stopped at start (exit $rc): $(cat "$dir.out")"
    done
    die "no port could be used"
}

stop_server() {
    [ -n "$SERVER_PID" ] && stop_pid "$SERVER_PID" 30
    SERVER_PID=""
}

# ---------------------------------------------------------------------------------------------------------
# Data sets: DATASET_DB is the main database to copy for a run.

prepare_sample() {
    dir=$WORK/sample
    rm -rf "$dir"
    mkdir -p "$dir"
    start_server "$dir" --sample-school
    stop_server
    DATASET_DB=$dir/Database/Orvanta.db
}

# The generated school of N marks, from the cache when it was made today with the same settings.
prepare_marks() {
    n=$1
    cache=$DATA/$n
    stamp="day=$(date +%F) classes=$CLASSES seed=$SEED maker=$(cksum <"$MAKER" | cut -d' ' -f1) tz=$(date +%z)"
    if [ -f "$cache/Orvanta.db" ] && [ "$(cat "$cache/stamp" 2>/dev/null)" = "$stamp" ]; then
        echo "   using $cache (made today)"
        DATASET_DB=$cache/Orvanta.db
        return 0
    fi
    echo "   generating $n marks into $cache ..."
    dir=$WORK/make-$n
    rm -rf "$dir"
    mkdir -p "$dir"
    start_server "$dir" # a new, empty main database made by the server itself
    stop_server
    "$MAKER" --db "$dir/Database/Orvanta.db" --marks "$n" --classes "$CLASSES" --seed "$SEED" >"$dir/made.txt" ||
        die "the generator failed"
    sed 's/^/      /' "$dir/made.txt"
    mkdir -p "$cache"
    rm -f "$cache/stamp"
    mv "$dir/Database/Orvanta.db" "$cache/Orvanta.db"
    mv "$dir/made.txt" "$cache/made.txt"
    echo "$stamp" >"$cache/stamp"
    rm -rf "$dir"
    DATASET_DB=$cache/Orvanta.db
}

# ---------------------------------------------------------------------------------------------------------
# Measurements

# wrk latency figures ("950.00us", "1.23ms", "2.00s", "1.50m") in milliseconds
to_ms() {
    awk -v v="$1" 'BEGIN {
        if (v ~ /us$/) printf "%.2f", substr(v, 1, length(v) - 2) / 1000;
        else if (v ~ /ms$/) printf "%.2f", substr(v, 1, length(v) - 2);
        else if (v ~ /s$/) printf "%.0f", substr(v, 1, length(v) - 1) * 1000;
        else if (v ~ /m$/) printf "%.0f", substr(v, 1, length(v) - 1) * 60000;
        else printf "-";
    }'
}

# Seconds for one wrk run: SECS, or longer for a slow route (FIRST = seconds of its first request) so that
# the run still completes enough requests: about 10 with one client, 25 with 20 clients; at most MAX_SECS.
duration_for() { # FACTOR
    awk -v t="$FIRST" -v f="$1" -v s="$SECS" -v m="$MAX_SECS" 'BEGIN {
        d = int(t * f + 0.999); if (d < s) d = s; if (d > m) d = m; print d }'
}

# run_wrk OUTFILE THREADS CONNECTIONS SECONDS URL [wrk options]
run_wrk() {
    out=$1 threads=$2 connections=$3 secs=$4 url=$5
    shift 5
    # No request times out inside the run: a slow reply is a figure, not an error.
    timeout $((secs + 60)) wrk -t"$threads" -c"$connections" -d"${secs}s" --timeout "$((secs + 5))s" \
        --latency "$@" "$url" >"$out" 2>&1 || true
}

# Waits until the server is idle (under 4% of a core for half a second): requests that were still running
# when wrk stopped are finished by the server all the same and would slow down the next measurement. A
# server still busy after IDLE_TIMEOUT is restarted on the same data (URL changes with it).
wait_idle() {
    [ -n "$SERVER_PID" ] || return 0
    ticks() { awk '{ print $14 + $15 }' "/proc/$SERVER_PID/stat" 2>/dev/null || echo 0; }
    before=$(ticks) idle_waited=0
    while [ $idle_waited -lt $((IDLE_TIMEOUT * 2)) ]; do
        sleep 0.5
        after=$(ticks)
        if [ $((after - before)) -le 2 ]; then
            [ $idle_waited -ge 20 ] && echo "   (waited $((idle_waited / 2)) s for the server to finish left-over requests)"
            return 0
        fi
        before=$after idle_waited=$((idle_waited + 1))
    done
    echo "   (the server was still busy after $IDLE_TIMEOUT s with left-over requests: restarting it)"
    stop_pid "$SERVER_PID" 5
    SERVER_PID=""
    start_server "$RUN_DIR" --add-administrator bench
    sign_in_as_bench "$RUN_DIR.out"
}

# Problems wrk saw: failed replies, socket errors, too few requests for the figures to mean much.
wrk_notes() {
    awk '
        /Non-2xx/ { printf "%s non-2xx; ", $NF }
        /Socket errors/ { gsub(",", ""); if ($4 + $6 + $8 + $10 > 0) printf "errors c%s r%s w%s t%s; ", $4, $6, $8, $10 }
        / requests in / { if ($1 < 100) printf "n=%s; ", $1 }
    ' "$1"
}

# measure DATASET NAME PATH-OR-URL REPLY_FILE [wrk options]: one client, then 20 clients; one line in
# RESULTS. FIRST holds the seconds of the route's first request (from fetch). A path is taken relative to
# the server's URL at the time of each run (the server may have been restarted in between).
measure() {
    dataset=$1 name=$2 target=$3 reply=$4
    shift 4
    single=$WORK/wrk1.txt
    many=$WORK/wrk20.txt
    d1=$(duration_for 10)
    d20=$(duration_for 25)
    case $target in http://*) url=$target ;; *) url=$URL/$target ;; esac
    run_wrk "$single" 1 1 "$d1" "$url" "$@"
    wait_idle
    case $target in http://*) url=$target ;; *) url=$URL/$target ;; esac
    run_wrk "$many" 2 20 "$d20" "$url" "$@"
    wait_idle
    n1=$(awk '/ requests in / { print $1 }' "$single")
    n20=$(awk '/ requests in / { print $1 }' "$many")
    p50=- p99=- rps=-
    if [ "${n1:-0}" -gt 0 ]; then
        p50=$(to_ms "$(awk '$1 == "50%" { print $2 }' "$single")")
        p99=$(to_ms "$(awk '$1 == "99%" { print $2 }' "$single")")
    fi
    [ "${n20:-0}" -gt 0 ] &&
        rps=$(awk '/^Requests\/sec/ { v = $2 + 0; if (v >= 100) printf "%.0f", v; else printf "%.1f", v }' "$many")
    bytes=$(wc -c <"$reply" | tr -d ' ')
    notes=$(wrk_notes "$single")
    notes20=$(wrk_notes "$many")
    [ -n "$notes20" ] && notes="${notes}at 20: $notes20"
    [ "$d1" -gt "$SECS" ] || [ "$d20" -gt "$SECS" ] && notes="${notes}ran ${d1}s/${d20}s; "
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$dataset" "$name" "$p50" "$p99" "$rps" "$bytes" "$notes" >>"$RESULTS"
    printf '   %-36s %9s %9s %9s   %s\n' "$name" "$p50" "$p99" "$rps" "$notes"
}

# One request with curl first: checks the route answers, keeps the reply (for its size and for nginx) and
# sets FIRST to its seconds.
# sign_in_as_bench SERVER_OUTPUT: signs in as the administrator "bench" whose password the server printed
# (--add-administrator bench) and exports COOKIE, which fetch and the wrk scripts send: scoring and the
# scoring form need a signed-in user.
sign_in_as_bench() {
    password=$(sed -n 's/^管理员 bench 的新密码 (只显示这一次): //p' "$1")
    [ -n "$password" ] || die "the server printed no password for bench: $(cat "$1")"
    COOKIE=$(curl -s -D - -o /dev/null --max-time "$REQUEST_TIMEOUT" \
        -H 'Content-Type: application/x-www-form-urlencoded' --data-binary "Username=bench&Password=$password" \
        "$URL/AuthorizeUser" | sed -n 's/^[Ss]et-[Cc]ookie: \(OrvantaSession=[0-9a-f]*\).*/\1/p')
    [ -n "$COOKIE" ] || die "signing in as bench failed"
    export COOKIE
}

fetch() { # OUTFILE PATH [BODY]
    if [ $# -ge 3 ]; then
        result=$(curl -s -o "$1" -w '%{http_code} %{time_total}' --max-time "$REQUEST_TIMEOUT" -H "Cookie: ${COOKIE:-}" \
            -H 'Content-Type: application/x-www-form-urlencoded' --data-binary "$3" "$URL/$2") || result="000 0"
    else
        result=$(curl -s -o "$1" -w '%{http_code} %{time_total}' --max-time "$REQUEST_TIMEOUT" -H "Cookie: ${COOKIE:-}" \
            "$URL/$2") || result="000 0"
    fi
    code=${result% *}
    FIRST=${result#* }
    [ "$code" = 200 ] || echo "   warning: /$2 answered HTTP $code"
    [ -s "$1" ] || echo "   warning: /$2 answered with an empty reply"
    wait_idle
}

# nginx serving given bytes on another loopback port; sets NGINX_URL (empty when there is no nginx)
start_nginx() {
    NGINX_URL=""
    [ "$NGINX" = 1 ] || return 0
    if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
        if [ "$(id -u)" != 0 ]; then
            echo "   note: nginx is not installed and this is not root: no nginx reference"
            return 0
        fi
        echo "   installing nginx (Debian package) for the reference figure ..."
        # Keep the package from starting its own service on port 80.
        own_policy=0
        if [ ! -e /usr/sbin/policy-rc.d ]; then
            printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod 755 /usr/sbin/policy-rc.d && own_policy=1
        fi
        (apt-get install -y --no-install-recommends nginx >/dev/null 2>&1 ||
            { apt-get update >/dev/null 2>&1 && apt-get install -y --no-install-recommends nginx >/dev/null 2>&1; }) ||
            echo "   note: nginx could not be installed: no nginx reference"
        [ $own_policy = 1 ] && rm -f /usr/sbin/policy-rc.d
    fi
    bin=$(command -v nginx || echo /usr/sbin/nginx)
    [ -x "$bin" ] || return 0
    ngx=$WORK/nginx
    rm -rf "$ngx"
    mkdir -p "$ngx/www" "$ngx/tmp"
    cp "$1" "$ngx/www/reply.html"
    chmod -R a+rX "$ngx"
    i=0
    while [ $i -lt 5 ]; do
        i=$((i + 1))
        nport=$(free_port)
        user_line=""
        [ "$(id -u)" = 0 ] && user_line="user root;"
        cat >"$ngx/nginx.conf" <<EOF
$user_line
worker_processes 2;
daemon off;
pid $ngx/nginx.pid;
error_log $ngx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    keepalive_requests 10000000;
    client_body_temp_path $ngx/tmp;
    proxy_temp_path $ngx/tmp;
    fastcgi_temp_path $ngx/tmp;
    uwsgi_temp_path $ngx/tmp;
    scgi_temp_path $ngx/tmp;
    types { text/html html; }
    server {
        listen 127.0.0.1:$nport;
        root $ngx/www;
    }
}
EOF
        "$bin" -c "$ngx/nginx.conf" -p "$ngx" >"$ngx/out.txt" 2>&1 &
        NGINX_PID=$!
        j=0
        while [ $j -lt 50 ]; do
            if curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$nport/reply.html"; then
                NGINX_URL=http://127.0.0.1:$nport/reply.html
                return 0
            fi
            kill -0 "$NGINX_PID" 2>/dev/null || break
            sleep 0.1
            j=$((j + 1))
        done
        stop_pid "$NGINX_PID" 5
        NGINX_PID=""
    done
    echo "   note: nginx did not start: $(cat "$ngx/error.log" "$ngx/out.txt" 2>/dev/null | tail -n 3)"
}

stop_nginx() {
    [ -n "$NGINX_PID" ] && stop_pid "$NGINX_PID" 5
    NGINX_PID=""
}

# run_dataset LABEL: measures every route on a copy of DATASET_DB
run_dataset() {
    label=$1
    run=$WORK/run
    RUN_DIR=$run
    rm -rf "$run" "$run.out"
    mkdir -p "$run/Database"
    cp "$DATASET_DB" "$run/Database/Orvanta.db"

    # What to ask for: the day, grade, categories, scores and term (read from the copy before the start).
    info=$("$MAKER" --db "$run/Database/Orvanta.db" --describe) || die "cannot read the data set"
    eval "$info"
    classes=$("$MAKER" --db "$run/Database/Orvanta.db" --list-classes) || die "cannot read the classes"
    start_server "$run" --add-administrator bench
    sign_in_as_bench "$run.out"
    echo "   server pid $SERVER_PID at $URL; day $BENCH_DAY, grade $BENCH_GRADE, $BENCH_CLASSES classes," \
        "$BENCH_MARKS marks ($BENCH_DAY_MARKS on the day), term $BENCH_TERM_START..$BENCH_TERM_END"
    [ "$BENCH_DAY_MARKS" -gt 0 ] || echo "   warning: no marks on $BENCH_DAY"

    cats=""
    for c in $BENCH_REPORT_CATEGORIES; do cats="$cats&ReportCategory=$c"; done
    # shellcheck disable=SC2086 # two numbers, split on purpose
    set -- $BENCH_SCORES
    high=$1 low=$2
    # Two bodies that give every class the other of two scores: each post changes every stored score.
    post="seed=1&selCategory=$BENCH_DAY_CATEGORY&CategoryDetailed=0&txtCreateDate=$BENCH_DAY&selPeriod=0"
    body_a=$post body_b=$post k=0
    for id in $classes; do
        if [ $((k % 2)) -eq 0 ]; then a=$high b=$low; else a=$low b=$high; fi
        body_a="$body_a&txtClassScore-$id=$a"
        body_b="$body_b&txtClassScore-$id=$b"
        k=$((k + 1))
    done

    home="seed=1&CategoryID=$BENCH_PERIOD_CATEGORY&GradeID=$BENCH_GRADE&CreateDate=$BENCH_DAY"
    week="seed=1&ReportCurCategoryID=$BENCH_DAY_CATEGORY&ReportCurGradeID=$BENCH_GRADE&ReportCurDate=$BENCH_DAY"
    week="$week&ReportGradeID=$BENCH_GRADE&ReportStartDate=&ReportEndDate=&ReportSchoolWeek=$cats"
    term="seed=1&ReportCurCategoryID=&ReportCurGradeID=&ReportCurDate=&ReportGradeID=$BENCH_GRADE"
    term="$term&ReportStartDate=$BENCH_TERM_START&ReportEndDate=$BENCH_TERM_END"
    term="$term&ReportSchoolWeek=$BENCH_TERM_START%60$BENCH_TERM_END$cats"
    markpage="seed=1&CategoryID=$BENCH_PERIOD_CATEGORY&Period=1&CreateDate=$BENCH_DAY"
    app="seed=1&GradeID=$BENCH_GRADE&CategoryID=$BENCH_DAY_CATEGORY&CreateDate=$BENCH_DAY"
    one=$ROOT/bench/post_form.lua
    two=$ROOT/bench/post_alternating.lua
    r=$WORK/reply

    printf '   %-36s %9s %9s %9s\n' "route ($label)" "median ms" "p99 ms" "req/s@20"
    fetch "$r.home" Get_HomePage "$home"
    export BODY="$home"
    measure "$label" "Get_HomePage (week table)" Get_HomePage "$r.home" -s "$one"
    fetch "$r.week" Get_HomePage_Report "$week"
    export BODY="$week"
    measure "$label" "Get_HomePage_Report (1 week, 3 cat)" Get_HomePage_Report "$r.week" -s "$one"
    fetch "$r.term" Get_HomePage_Report "$term"
    export BODY="$term"
    measure "$label" "Get_HomePage_Report (term, 3 cat)" Get_HomePage_Report "$r.term" -s "$one"
    fetch "$r.mark" Get_ClassMarkPage "$markpage"
    export BODY="$markpage"
    measure "$label" "Get_ClassMarkPage" Get_ClassMarkPage "$r.mark" -s "$one"
    fetch "$r.app" App_GetHome "$app"
    export BODY="$app"
    measure "$label" "App_GetHome" App_GetHome "$r.app" -s "$one"
    fetch "$r.post" PostClassMark "$body_a"
    [ "$(cat "$r.post")" = 800 ] || echo "   warning: PostClassMark answered '$(head -c 80 "$r.post")', not 800"
    export BODY_A="$body_a" BODY_B="$body_b"
    measure "$label" "PostClassMark (all classes)" PostClassMark "$r.post" -s "$two"
    fetch "$r.css" style.css
    measure "$label" "GET /style.css (static)" style.css "$r.css"

    rss=$(awk '/VmRSS/ { print $2 }' "/proc/$SERVER_PID/status" 2>/dev/null || echo "?")
    stop_server
    # The reference: the same bytes as the week table, served by nginx.
    start_nginx "$r.home"
    if [ -n "$NGINX_URL" ]; then
        FIRST=0
        measure "$label" "nginx: week table bytes (GET)" "$NGINX_URL" "$r.home"
        stop_nginx
    fi
    echo "   server resident memory at the end: $rss kB"
    rm -rf "$run" "$run.out"
}

print_table() { # DATASET
    awk -F '\t' -v d="$1" '$1 == d { printf "%-36s %9s %9s %9s %9s  %s\n", $2, $3, $4, $5, $6, $7 }' "$RESULTS"
}

# ---------------------------------------------------------------------------------------------------------

echo "orvanta route bench: server $SERVER, $SECS s per measurement, $(nproc 2>/dev/null || echo '?') cores, $(date '+%F %T %z')"
DATASETS=""
if [ "$SAMPLE" = 1 ]; then
    echo
    echo "== demo school (--sample-school)"
    prepare_sample
    run_dataset demo
    DATASETS="demo"
fi
for n in $MARKS; do
    label=$(label_of "$n")
    echo
    echo "== generated school, $label marks"
    prepare_marks "$n"
    run_dataset "$label"
    DATASETS="$DATASETS $label"
done
[ -n "$DATASETS" ] || die "nothing to measure (--no-sample and no --marks)"

for d in $DATASETS; do
    echo
    echo "-- $d"
    printf '%-36s %9s %9s %9s %9s  %s\n' route "median ms" "p99 ms" "req/s@20" bytes notes
    print_table "$d"
done

echo
echo "-- all data sets: median ms / p99 ms / req/s at 20 clients"
awk -F '\t' -v sets="$DATASETS" '
    BEGIN { n = split(sets, set, " ") }
    { if (!(($2) in seen)) { seen[$2] = 1; order[++routes] = $2 } cell[$1, $2] = $3 " / " $4 " / " $5 }
    END {
        printf "%-36s", "route"
        for (i = 1; i <= n; i++) printf "  %-24s", set[i]
        printf "\n"
        for (r = 1; r <= routes; r++) {
            printf "%-36s", order[r]
            for (i = 1; i <= n; i++) printf "  %-24s", ((set[i], order[r]) in cell) ? cell[set[i], order[r]] : "-"
            printf "\n"
        }
    }' "$RESULTS"
