#!/usr/bin/env python3
"""Sign-in under attack, on 127.0.0.1 only: starts build/bin/orvanta-server with the demo school on a
temporary data folder and prints

  1. 20 simultaneous correct sign-ins: the time until all are answered, the server's peak resident
     memory, and the slowest answer of a page fetched over and over meanwhile;
  2. reply times of wrong passwords for an existing user and for names that do not exist (they
     should not tell one from the other);
  3. 40 wrong passwords in a row for one user, then the right one: which replies came back.

Usage: bench/sign_in.py [BUILD_DIR]   (default: build)
"""
import concurrent.futures
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def post(url, fields, timeout=60):
    data = urllib.parse.urlencode(fields).encode()
    started = time.perf_counter()
    with urllib.request.urlopen(urllib.request.Request(url, data=data), timeout=timeout) as reply:
        body = reply.read().decode("gb18030")
    return body, time.perf_counter() - started


def get_seconds(url):
    started = time.perf_counter()
    with urllib.request.urlopen(url, timeout=60) as reply:
        reply.read()
    return time.perf_counter() - started


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def main():
    home = tempfile.mkdtemp()
    port = free_port()
    out_path = os.path.join(home, "server.out")
    with open(out_path, "w") as out:
        server = subprocess.Popen([os.path.join(BUILD, "bin", "orvanta-server"), "--home", home, "--port",
                                   str(port), "--sample-school"], stdout=out, stderr=subprocess.STDOUT)
    try:
        for _ in range(600):
            text = open(out_path, encoding="utf-8", errors="replace").read()
            if "http://" in text:
                break
            time.sleep(0.1)
        accounts = dict(re.findall(r"^\s+\S+\s+(\w+)\s+(\S+)\s*$", text, re.M))
        if "admin" not in accounts or "lilaoshi" not in accounts:
            sys.exit("no demo accounts in the server's output:\n" + text)
        password = accounts["admin"]
        base = f"http://127.0.0.1:{port}"
        sign_in = base + "/AuthorizeUser"

        print("1. 20 simultaneous correct sign-ins")
        rss_before = status_kb(server.pid, "VmRSS")
        stop = threading.Event()
        page_times = []

        def fetch_pages():
            while not stop.is_set():
                page_times.append(get_seconds(base + "/style.css"))
                time.sleep(0.02)

        watcher = threading.Thread(target=fetch_pages)
        watcher.start()
        started = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(20) as pool:
            replies = list(pool.map(lambda _: post(sign_in, {"Username": "admin", "Password": password})[0],
                                    range(20)))
        all_answered = time.perf_counter() - started
        stop.set()
        watcher.join()
        print(f"   replies: {sorted(set(replies))}  all answered after {all_answered * 1000:.0f} ms")
        print(f"   server memory: {rss_before} kB before, peak {status_kb(server.pid, 'VmHWM')} kB")
        print(f"   page fetches meanwhile: {len(page_times)}, slowest {max(page_times) * 1000:.1f} ms, "
              f"median {statistics.median(page_times) * 1000:.1f} ms")

        print("2. wrong password for an existing user vs an unknown name (4 each, below every threshold)")
        known = [post(sign_in, {"Username": "zhanglaoshi", "Password": f"wrong{i}"}) for i in range(4)]
        unknown = [post(sign_in, {"Username": f"nobody{i}", "Password": "wrong"}) for i in range(4)]
        for label, results in (("existing user", known), ("unknown name ", unknown)):
            print(f"   {label}: replies {sorted(set(r for r, _ in results))}, median "
                  f"{statistics.median(t for _, t in results) * 1000:.0f} ms")

        print("3. 40 wrong passwords for one user, then the right one")
        replies = [post(sign_in, {"Username": "lilaoshi", "Password": f"guess{i}"})[0] for i in range(40)]
        counts = {code: replies.count(code) for code in sorted(set(replies))}
        print(f"   wrong attempts answered: {counts}")
        right = post(sign_in, {"Username": "lilaoshi", "Password": accounts["lilaoshi"]})[0]
        print(f"   then the right password: {right}")
        other = post(sign_in, {"Username": "admin", "Password": password})[0]
        print(f"   another user's right password from the same address: {other}")
    finally:
        server.terminate()
        server.wait(timeout=30)
        subprocess.run(["rm", "-rf", home])


if __name__ == "__main__":
    main()
