#!/usr/bin/env python3
"""Slow, silent and oversized clients against the demo school, on 127.0.0.1 only.

Starts orvanta-server with the demo school on a temporary data folder and a free port, then for
SECONDS (default 40) runs at once

  - 25 slow-header clients: each sends a request line and then one header byte per second; when the
    server closes the connection, it opens a new one a second later;
  - 25 silent clients: each connects and sends nothing; reconnects a second after a close;
  - 1 client declaring `Content-Length: 1000000000000` without sending a body, again and again;

while one normal client (from the same address) keeps fetching pages on fresh connections: GET / and
a POST of Get_HomePage, as the site's page posts it. It prints the normal client's answer times (and
its failures) before and during the attack, how long the server kept the attackers' connections and
what it answered them.

Usage: bench/slow_clients.py [--server PATH] [--seconds N]
(default server: build/bin/orvanta-server of this checkout)
"""
import argparse
import http.client
import os
import re
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HOST = "127.0.0.1"
SLOW_CLIENTS = 25
SILENT_CLIENTS = 25
# A normal request that takes longer than this counts as failed (the attack may hold it forever).
NORMAL_TIMEOUT = 35.0


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.items = []

    def add(self, item):
        with self.lock:
            self.items.append(item)

    def all(self):
        with self.lock:
            return list(self.items)


def ms(seconds):
    return f"{seconds * 1000:.0f} ms" if seconds < 10 else f"{seconds:.1f} s"


def summary(times):
    if not times:
        return "none"
    ordered = sorted(times)
    p90 = ordered[min(len(ordered) - 1, int(len(ordered) * 0.9))]
    return f"max {ms(ordered[-1])}, median {ms(statistics.median(ordered))}, p90 {ms(p90)}"


def normal_request(port, method, path, body=None):
    """(seconds, status or error text) of one request on a fresh connection."""
    started = time.perf_counter()
    connection = http.client.HTTPConnection(HOST, port, timeout=NORMAL_TIMEOUT)
    try:
        headers = {}
        if body is not None:
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request(method, path, body=body, headers=headers)
        reply = connection.getresponse()
        content = reply.read()
        status = reply.status if content else f"{reply.status} (empty)"
    except (OSError, http.client.HTTPException) as error:
        status = type(error).__name__
    finally:
        connection.close()
    return time.perf_counter() - started, status


def normal_client(port, stop, results):
    while not stop.is_set():
        results.add(("GET /",) + normal_request(port, "GET", "/"))
        if stop.is_set():
            break
        results.add(("POST Get_HomePage",) + normal_request(port, "POST", "/Get_HomePage", "seed=0.5"))
        stop.wait(0.2)


def wait_closed(sock, stop, deadline):
    """Waits until the server closes the connection (or sends something); (closed, reply bytes)."""
    while not stop.is_set() and time.monotonic() < deadline:
        readable, _, _ = select.select([sock], [], [], 0.2)
        if readable:
            try:
                data = sock.recv(4096)
            except OSError:
                return True, b""
            if not data:
                return True, b""
            rest = data
            try:
                sock.settimeout(1)
                while True:
                    more = sock.recv(4096)
                    if not more:
                        break
                    rest += more
            except OSError:
                pass
            return True, rest
    return False, b""


def first_line(reply):
    return reply.split(b"\r\n", 1)[0].decode("latin-1") if reply else "(closed without a reply)"


def slow_client(port, stop, connections):
    """connections gets (seconds open, closed by the server, what it answered)."""
    while not stop.is_set():
        try:
            sock = socket.create_connection((HOST, port), timeout=2)
        except OSError:
            stop.wait(1)
            continue
        opened = time.monotonic()
        closed, reply = False, b""
        try:
            sock.sendall(b"GET / HTTP/1.1\r\nHost: " + HOST.encode() + b"\r\nX-Slow: ")
            while not stop.is_set():
                closed, reply = wait_closed(sock, stop, time.monotonic() + 1)
                if closed:
                    break
                sock.sendall(b"a")
        except OSError:
            closed = True
        finally:
            sock.close()
        connections.add((time.monotonic() - opened, closed, first_line(reply) if closed else "(still open)"))
        stop.wait(1)


def silent_client(port, stop, connections):
    while not stop.is_set():
        try:
            sock = socket.create_connection((HOST, port), timeout=2)
        except OSError:
            stop.wait(1)
            continue
        opened = time.monotonic()
        closed, reply = wait_closed(sock, stop, float("inf"))
        sock.close()
        connections.add((time.monotonic() - opened, closed, first_line(reply) if closed else "(still open)"))
        stop.wait(1)


def huge_length_client(port, stop, attempts):
    request = (b"POST /Get_HomePage HTTP/1.1\r\nHost: " + HOST.encode() +
               b"\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000000000000\r\n\r\n")
    while not stop.is_set():
        started = time.monotonic()
        try:
            sock = socket.create_connection((HOST, port), timeout=2)
            sock.sendall(request)
            closed, reply = wait_closed(sock, stop, float("inf"))
            sock.close()
        except OSError:
            closed, reply = True, b""
        status = first_line(reply) if closed else "(no reply yet)"
        attempts.add((time.monotonic() - started, status, b"connection: close" in reply.lower()))
        stop.wait(2)


def report_connections(label, connections):
    items = connections.all()
    closed = [seconds for seconds, by_server, _ in items if by_server]
    still = [seconds for seconds, by_server, _ in items if not by_server]
    answers = [answer for _, by_server, answer in items if by_server]
    print(f"{label}: {len(items)} connections; closed by the server: {len(closed)}, after {summary(closed)}")
    print(f"  what the server sent them: {dict((a, answers.count(a)) for a in sorted(set(answers)))}")
    print(f"  still open when the attack ended: {len(still)}, open for {summary(still)}")


def start_server(binary, home, port):
    out_path = os.path.join(home, "server.out")
    with open(out_path, "w") as out:
        server = subprocess.Popen([binary, "--home", home, "--port", str(port), "--sample-school"],
                                  stdout=out, stderr=subprocess.STDOUT)
    for _ in range(1800):
        text = open(out_path, encoding="utf-8", errors="replace").read()
        if "http://" in text:
            return server
        if server.poll() is not None:
            sys.exit("the server ended at start:\n" + text)
        time.sleep(0.1)
    server.terminate()
    sys.exit("the server did not start within 180 s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--server", default=os.path.join(ROOT, "build", "bin", "orvanta-server"))
    parser.add_argument("--seconds", type=int, default=40)
    args = parser.parse_args()
    seconds = max(10, min(args.seconds, 300))

    home = tempfile.mkdtemp()
    port = free_port()
    server = start_server(args.server, home, port)
    try:
        print(f"server: {args.server}")
        print(f"attack: {SLOW_CLIENTS} slow-header + {SILENT_CLIENTS} silent clients + 1 client declaring "
              f"Content-Length 1000000000000, {seconds} s, all from {HOST}")

        quiet = Stats()
        for _ in range(10):
            quiet.add(("GET /",) + normal_request(port, "GET", "/"))
            quiet.add(("POST Get_HomePage",) + normal_request(port, "POST", "/Get_HomePage", "seed=0.5"))
        print(f"normal client before the attack: {len(quiet.all())} requests, "
              f"statuses {sorted(set(str(s) for _, _, s in quiet.all()))}, {summary([t for _, t, _ in quiet.all()])}")

        stop = threading.Event()
        slow, silent, huge, normal = Stats(), Stats(), Stats(), Stats()
        attackers = [threading.Thread(target=slow_client, args=(port, stop, slow)) for _ in range(SLOW_CLIENTS)]
        attackers += [threading.Thread(target=silent_client, args=(port, stop, silent)) for _ in range(SILENT_CLIENTS)]
        attackers.append(threading.Thread(target=huge_length_client, args=(port, stop, huge)))
        for thread in attackers:
            thread.daemon = True
            thread.start()
        time.sleep(2)  # the attackers are in place before the first visitor comes
        visitor = threading.Thread(target=normal_client, args=(port, stop, normal), daemon=True)
        visitor.start()
        time.sleep(seconds - 2)
        stop.set()
        visitor.join(NORMAL_TIMEOUT + 5)
        for thread in attackers:
            thread.join(5)

        results = normal.all()
        answered = [r for r in results if r[2] == 200]
        failed = [r for r in results if r[2] != 200]
        print(f"normal client during the attack: {len(results)} requests, {len(answered)} answered 200, "
              f"{len(failed)} failed {sorted(set(str(s) for _, _, s in failed))}")
        print(f"  every request:     {summary([t for _, t, _ in results])}")
        for label in ("GET /", "POST Get_HomePage"):
            print(f"  {label + ':':18} {summary([t for name, t, _ in results if name == label])}")
        within = sum(1 for _, t, s in results if s == 200 and t <= 1.0)
        print(f"  answered within 1 s: {within} of {len(results)}")
        report_connections("slow-header clients", slow)
        report_connections("silent clients", silent)
        big = huge.all()
        answered_big = [(t, status, closing) for t, status, closing in big if status != "(no reply yet)"]
        print(f"Content-Length 1000000000000: {len(big)} attempts, {len(answered_big)} answered "
              f"{sorted(set(status for _, status, _ in answered_big))} after {summary([t for t, _, _ in answered_big])}, "
              f"with Connection: close {sum(1 for _, _, closing in answered_big if closing)}; "
              f"unanswered at the end: {len(big) - len(answered_big)}")
        after = normal_request(port, "GET", "/")
        print(f"after the attack: GET / {after[1]} in {ms(after[0])}")
    finally:
        server.terminate()
        try:
            server.wait(timeout=60)
        except subprocess.TimeoutExpired:
            server.kill()
        subprocess.run(["rm", "-rf", home])


if __name__ == "__main__":
    main()
