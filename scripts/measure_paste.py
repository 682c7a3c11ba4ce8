#!/usr/bin/python3
"""Measures a paste as a person does it: the program opens an empty page in
its real window, an HTML file goes on the clipboard as text/html (xclip),
Ctrl+V is typed into the window (xdotool); the script waits until the
program is idle again (its CPU time stops growing) and prints the peak
resident size before and after the paste and the time the paste took.

Usage (on an X display, e.g. under xvfb-run):
  xvfb-run -a -s "-screen 0 1280x1024x24" \\
      scripts/measure_paste.py build-rel/app/quillmark /tmp/mem/paste.html [RUNS]
The inputs come from scripts/gen_memory_inputs.py.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app", "e2e"))
import qm  # noqa: E402


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        parts = f.read().rsplit(")", 1)[1].split()
    return int(parts[11]) + int(parts[12])


def wait_idle(pid, quiet=1.5, timeout=600):
    """The moment the program last used the CPU, once it has been quiet for
    `quiet` seconds."""
    last = cpu_ticks(pid)
    last_change = time.monotonic()
    end = last_change + timeout
    while time.monotonic() < end:
        time.sleep(0.05)
        now = cpu_ticks(pid)
        if now != last:
            last, last_change = now, time.monotonic()
        elif time.monotonic() - last_change >= quiet:
            return last_change
    raise AssertionError("the program did not become idle")


def measure(program, html_path, folder):
    empty = os.path.join(folder, "empty.html")
    with open(empty, "w") as f:
        f.write("<html><body><p>x</p></body></html>")
    app = qm.App(program, empty, folder)
    try:
        wait_idle(app.proc.pid)
        before = status_kb(app.proc.pid, "VmHWM")
        with open(html_path, "rb") as f:
            qm.set_clipboard(f.read(), "text/html")
        app.activate()
        t0 = time.monotonic()
        qm.run("xdotool", "key", "ctrl+v")
        # PASTE_PERF=file: the paste is profiled into that file (perf record).
        perf = None
        if os.environ.get("PASTE_PERF"):
            perf = subprocess.Popen(["perf", "record", "-F", "99", "-g", "-o", os.environ["PASTE_PERF"],
                                     "-p", str(app.proc.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t1 = wait_idle(app.proc.pid)
        if perf:
            perf.send_signal(signal.SIGINT)
            perf.wait()
        after = status_kb(app.proc.pid, "VmHWM")
        return before, after, t1 - t0
    finally:
        app.kill()


def main():
    program, html_path = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    size = os.path.getsize(html_path)
    qm.window_manager(True)
    try:
        for _ in range(runs):
            with tempfile.TemporaryDirectory() as folder:
                before, after, secs = measure(program, html_path, folder)
            limit = 64 * 1024 + 10 * size // 1024
            print("input %.1f MB: empty page peak %d MB, after paste %d MB, +%d MB (limit +%d MB), %.1f s" %
                  (size / 1e6, before // 1024, after // 1024, (after - before) // 1024, limit // 1024, secs),
                  flush=True)
    finally:
        qm.window_manager(False)


if __name__ == "__main__":
    main()
