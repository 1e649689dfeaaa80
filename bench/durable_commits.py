#!/usr/bin/env python3
"""What durable commits cost, on 127.0.0.1 only: for a plain and an encrypted data folder, starts the
server with the demo school on a fresh temporary folder and prints

  1. the first start: seconds until the server serves (schema, demo school, accounts, all committed);
  2. sequential submissions (PostClassMark, 5 classes a day, one keep-alive connection): median and p99 ms,
     each answered only after its commit is on the disk;
  3. the data folder's files and folders that other users may open (0 when everything is the program's
     user's alone).

Usage: bench/durable_commits.py [--server PATH] [--posts N] [--starts N]
       (defaults: build/bin/orvanta-server, 300 posts, 3 starts per folder kind)
"""
import argparse
import datetime
import http.client
import os
import re
import shutil
import socket
import stat
import statistics
import subprocess
import tempfile
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(server, home, key):
    """Starts the server with the demo school; returns (process, port, output, seconds until it serves)."""
    port = free_port()
    env = dict(os.environ, ORVANTA_DB_KEY=key)
    out_path = os.path.join(os.path.dirname(home), os.path.basename(home) + ".out")
    started = time.perf_counter()
    with open(out_path, "w") as out:
        process = subprocess.Popen([server, "--home", home, "--port", str(port), "--sample-school"], stdout=out,
                                   stderr=subprocess.STDOUT, env=env)
    while True:
        text = open(out_path, encoding="utf-8", errors="replace").read()
        if "http://" in text:
            return process, port, text, time.perf_counter() - started
        if process.poll() is not None or time.perf_counter() - started > 120:
            raise SystemExit("the server did not start:\n" + text)
        time.sleep(0.01)


def stop(process):
    process.terminate()
    process.wait(timeout=60)


def open_to_others(home):
    count = 0
    for folder, folders, files in os.walk(home):
        for name in [folder] + [os.path.join(folder, f) for f in folders + files]:
            if not os.path.islink(name) and stat.S_IMODE(os.stat(name).st_mode) & 0o077:
                count += 1
    return count


def post_latencies(port, output, posts):
    accounts = dict(re.findall(r"^\s+\S+\s+(\w+)\s+(\S+)\s*$", output, re.M))
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    headers = {"Content-Type": "application/x-www-form-urlencoded"}
    connection.request("POST", "/AuthorizeUser",
                       urllib.parse.urlencode({"Username": "admin", "Password": accounts["admin"]}), headers)
    reply = connection.getresponse()
    reply.read()
    headers["Cookie"] = reply.getheader("Set-Cookie").split(";")[0]
    day = datetime.date(2020, 1, 1)
    seconds = []
    for n in range(posts):
        fields = {"selCategory": 1, "CategoryDetailed": 0, "selPeriod": 0,
                  "txtCreateDate": (day + datetime.timedelta(days=n)).isoformat()}
        fields.update({f"txtClassScore-{c}": 5 + c for c in range(1, 6)})
        started = time.perf_counter()
        connection.request("POST", "/PostClassMark", urllib.parse.urlencode(fields), headers)
        body = connection.getresponse().read()
        seconds.append(time.perf_counter() - started)
        if body != b"800":
            raise SystemExit(f"PostClassMark answered {body!r}, not 800")
    connection.close()
    seconds.sort()
    return statistics.median(seconds) * 1000, seconds[int(len(seconds) * 0.99) - 1] * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default=os.path.join(ROOT, "build", "bin", "orvanta-server"))
    parser.add_argument("--posts", type=int, default=300)
    parser.add_argument("--starts", type=int, default=3)
    options = parser.parse_args()
    print(f"server: {options.server}")
    print(f"{'data folder':<12} {'first start s':>14} {'post median ms':>15} {'post p99 ms':>12} {'open to others':>15}")
    for kind, key in (("plain", ""), ("encrypted", "bench key")):
        starts, medians, p99s, opened = [], [], [], 0
        for run in range(options.starts):
            base = tempfile.mkdtemp()
            home = os.path.join(base, "data")
            try:
                process, port, output, seconds = start(options.server, home, key)
                starts.append(seconds)
                try:
                    if run == 0:
                        median, p99 = post_latencies(port, output, options.posts)
                        medians.append(median)
                        p99s.append(p99)
                finally:
                    stop(process)
                if run == 0:
                    opened = open_to_others(home)
            finally:
                shutil.rmtree(base, ignore_errors=True)
        print(f"{kind:<12} {statistics.median(starts):>14.2f} {medians[0]:>15.2f} {p99s[0]:>12.2f} {opened:>15}")


if __name__ == "__main__":
    main()
