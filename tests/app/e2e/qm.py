"""Drives the real Quillmark window on an X server, as a person uses it.

The scenarios (test_*.py beside this file) run under run_e2e.sh, which starts
a virtual X server (xvfb-run) and calls unittest with the path of the program
in QUILLMARK. A scenario runs under a window manager (openbox) unless its
class sets `window_manager = False` (a bare X server, where only the program
itself moves the keyboard between its windows). Everything reaches the program the way
a person's input does:

- keys and mouse through xdotool (real X key events: Shift, dead keys and
  the keyboard layout behave as on a desktop);
- the clipboard through xclip (what another program pastes);
- closing through the window manager's delete-window message;
- what the program did is read from the files it saves, from the clipboard
  and from screenshots of the screen.

Typical scenario:

    class Typing(qm.TestCase):
        def test_capitals(self):
            path = self.fixture("letter.htm", "<p>x</p>")
            app = self.start(path)
            app.key("ctrl+End")
            app.type("Hello World!")
            app.key("ctrl+s")
            self.assertIn("Hello World!", app.wait_saved(path))

`TestCase.start` opens the program with a file (a fresh copy in a temporary
folder), waits for its window and gives it the keyboard; the program is
ended after the test. `App.screenshot(name)` saves a PNG in the output
folder (E2E_OUTPUT, else a temporary folder) and returns it as a PIL image.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from PIL import Image, ImageGrab

try:
    from Xlib import X, display as xdisplay, protocol
except ImportError:  # only close() needs it; run_e2e.sh checks it is there
    xdisplay = None

# Waits are generous: the program may be a sanitizer build on a busy machine.
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "30"))


def run(*args, check=True, capture=True, timeout=TIMEOUT, input=None):
    r = subprocess.run(list(args), check=False, capture_output=capture, timeout=timeout, input=input)
    if check and r.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), r.returncode,
                                                   (r.stderr or b"").decode(errors="replace").strip()))
    return r


def wait_until(what, predicate, timeout=TIMEOUT, interval=0.1):
    """Calls predicate until it returns something true; that value, or an
    AssertionError naming `what` after the timeout."""
    end = time.monotonic() + timeout
    last = None
    while True:
        last = predicate()
        if last:
            return last
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def set_keyboard_layout(layout, variant=""):
    args = ["setxkbmap", "-layout", layout]
    if variant:
        args += ["-variant", variant]
    run(*args)


def clipboard(target="UTF8_STRING"):
    """What another program pastes from the clipboard in the given format
    (text by default); None when the clipboard does not offer it."""
    r = run("xclip", "-o", "-selection", "clipboard", "-t", target, check=False)
    return r.stdout if r.returncode == 0 else None


def set_clipboard(data, target="UTF8_STRING"):
    """Puts data on the clipboard as another program does (xclip keeps
    serving it in the background)."""
    if isinstance(data, str):
        data = data.encode()
    subprocess.Popen(["xclip", "-i", "-selection", "clipboard", "-t", target, "-loops", "5"],
                     stdin=subprocess.PIPE).communicate(data, timeout=TIMEOUT)


def windows(pid=None, name=None, visible=True):
    args = ["xdotool", "search"]
    if visible:
        args.append("--onlyvisible")
    if pid is not None:
        args += ["--pid", str(pid)]
    args += ["--name", name if name is not None else "."]
    r = run(*args, check=False)
    return [int(w) for w in r.stdout.split()] if r.returncode == 0 else []


def window_name(wid):
    r = run("xdotool", "getwindowname", str(wid), check=False)
    return r.stdout.decode(errors="replace").strip() if r.returncode == 0 else None


def window_geometry(wid):
    """(x, y, width, height) of a window's client area on the screen."""
    d = xdisplay.Display()
    try:
        w = d.create_resource_object("window", wid)
        g = w.get_geometry()
        origin = d.screen().root.translate_coords(w, 0, 0)
        return origin.x, origin.y, g.width, g.height
    finally:
        d.close()


def active_window():
    r = run("xdotool", "getactivewindow", check=False)
    return int(r.stdout) if r.returncode == 0 and r.stdout.strip() else None


def send_delete_window(wid):
    """The window manager's close: a WM_DELETE_WINDOW client message."""
    d = xdisplay.Display()
    try:
        w = d.create_resource_object("window", wid)
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        ev = protocol.event.ClientMessage(window=w, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(ev, event_mask=X.NoEventMask)
        d.flush()
    finally:
        d.close()


_wm = None


def window_manager(on):
    """Starts or stops the window manager (openbox). Without one, no window
    is given the keyboard or raised except by the program itself, as on a
    bare X server or a kiosk."""
    global _wm
    running = _wm is not None and _wm.poll() is None
    if on and not running:
        _wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        wait_until("the window manager", lambda: b"window id" in run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout)
    elif not on and running:
        _wm.terminate()
        _wm.wait(timeout=TIMEOUT)
        _wm = None
        run("xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK", check=False)
        run("xprop", "-root", "-remove", "_NET_ACTIVE_WINDOW", check=False)


def has_window_manager():
    return _wm is not None and _wm.poll() is None


def focused_window():
    """The window with the keyboard: the active one under a window manager,
    else the X input focus."""
    if has_window_manager():
        return active_window()
    r = run("xdotool", "getwindowfocus", "-f", check=False)
    return int(r.stdout) if r.returncode == 0 and r.stdout.strip() else None


def screen_image():
    return ImageGrab.grab(xdisplay=os.environ.get("DISPLAY"))


def count_pixels(img, predicate, box=None):
    """How many pixels of img (within box) satisfy predicate((r, g, b))."""
    if box:
        img = img.crop(box)
    img = img.convert("RGB")
    return sum(1 for p in img.getdata() if predicate(p))


def find_color(img, rgb, tolerance=8):
    """The bounding box (left, top, right, bottom) of the pixels of one
    colour, or None."""
    img = img.convert("RGB")
    w, h = img.size
    px = img.load()
    left = top = None
    right = bottom = -1
    for y in range(h):
        for x in range(w):
            p = px[x, y]
            if abs(p[0] - rgb[0]) <= tolerance and abs(p[1] - rgb[1]) <= tolerance and \
                    abs(p[2] - rgb[2]) <= tolerance:
                left = x if left is None else min(left, x)
                top = y if top is None else top
                right = max(right, x)
                bottom = y
    return None if left is None else (left, top, right + 1, bottom + 1)


# The centres of the main tool bar's buttons in the window's coordinates
# (the Fusion style at 96 dpi, as run_e2e.sh starts the program).
TOOLBAR_Y = 19
TOOLBAR_X = {
    "NewBtn": 19, "OpenBtn": 52, "SaveBtn": 85, "SaveAsBtn": 119, "CopyBtn": 152, "PasteBtn": 184,
    "CutBtn": 217, "PasteImageBtn": 250, "UndoBtn": 282, "RedoBtn": 318, "FindBtn": 349, "ReplaceBtn": 383,
    "BoldBtn": 422, "ItalicBtn": 455, "UnderlineBtn": 488, "StrikeBtn": 521, "SubScriptBtn": 562,
    "SuperScriptBtn": 595, "AlignLeftBtn": 635, "AlignCenterBtn": 667, "AlignRightBtn": 700,
    "AlignFullBtn": 733, "DecreaseIndentBtn": 773, "IncreaseIndentBtn": 806, "AddUrlBtn": 839,
    "AddCharBtn": 872, "OrderedListBtn": 907, "UnorderedList": 941, "MergeCellsBtn": 972,
}


class App:
    """One running Quillmark."""

    def __init__(self, program, path, output_dir, env=None):
        self.output_dir = output_dir
        self.log = open(os.path.join(output_dir, "quillmark-%d.log" % int(time.monotonic() * 1000)), "wb")
        args = [program] + ([path] if path else [])
        self.proc = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT,
                                     env=dict(os.environ, **(env or {})))
        self.window = wait_until("the Quillmark window", self._main_window, timeout=TIMEOUT * 2)
        self.activate()
        # The first paint and the pictures that load in the background.
        self.idle()

    def _main_window(self):
        if self.proc.poll() is not None:
            raise AssertionError("Quillmark ended at start (exit %s)" % self.proc.returncode)
        for w in windows(pid=self.proc.pid, name="Quillmark"):
            # The main window, not one of the toolkit's small helper windows.
            if (window_name(w) or "").endswith("Quillmark") and window_geometry(w)[2] > 400:
                return w
        return None

    # ---- windows ----
    def title(self):
        return window_name(self.window)

    def dialogs(self):
        """The program's visible top-level windows other than the main one."""
        return [w for w in windows(pid=self.proc.pid) if w != self.window]

    def wait_dialog(self, name=None):
        def find():
            for w in self.dialogs():
                # The platform may add the program's name to a dialog's title.
                title = window_name(w) or ""
                if name is None or title == name or title.startswith(name + " "):
                    return w
            return None
        try:
            return wait_until("a dialog" + (" named " + name if name else ""), find)
        except AssertionError:
            self.screenshot("no-dialog")
            raise

    def wait_no_dialog(self):
        wait_until("the dialogs to close", lambda: not self.dialogs())

    def activate(self, wid=None):
        """Gives a window the keyboard, as a click on it does."""
        wid = wid or self.window
        if has_window_manager():
            run("xdotool", "windowactivate", "--sync", str(wid), check=False)
        else:
            run("xdotool", "windowfocus", "--sync", str(wid), check=False)
        wait_until("window focus", lambda: focused_window() == wid, timeout=5)

    def geometry(self):
        return window_geometry(self.window)

    def toolbar_button(self, name):
        """The window point of a main tool bar button, by its name."""
        return TOOLBAR_X[name], TOOLBAR_Y

    def alive(self):
        return self.proc.poll() is None

    def close(self):
        """Closes the window as the window manager's close button does. Like
        a person who sees nothing happen, it asks once more after a while:
        the toolkit now and then misses a close that arrives just after
        typing (the program then ends or asks "Save changes?")."""
        send_delete_window(self.window)
        end = time.monotonic() + 5
        while time.monotonic() < end:
            if not self.alive() or self.dialogs():
                return
            time.sleep(0.1)
        send_delete_window(self.window)

    def wait_exit(self):
        try:
            wait_until("Quillmark to end", lambda: not self.alive())
        except AssertionError:
            self.screenshot("not-ended")
            raise AssertionError("Quillmark did not end; its windows: %s" % [
                (w, window_name(w)) for w in windows(pid=self.proc.pid, visible=False)])
        return self.proc.returncode

    def kill(self):
        if self.alive():
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait(timeout=TIMEOUT)
        self.log.close()

    # ---- keyboard and mouse ----
    def key(self, *keys, delay=40):
        """Presses key combinations (xdotool names: "ctrl+s", "Return",
        "shift+Right") with the keyboard focus where it is."""
        run("xdotool", "key", "--delay", str(delay), *keys)
        self.idle()

    def type(self, text, delay=40):
        """Types text as a keyboard does, Shift and all."""
        run("xdotool", "type", "--delay", str(delay), "--", text)
        self.idle()

    def click(self, x, y, button=1, repeat=1):
        """Clicks at (x, y) in the window's coordinates."""
        gx, gy, _, _ = self.geometry()
        run("xdotool", "mousemove", "--sync", str(gx + x), str(gy + y))
        run("xdotool", "click", "--repeat", str(repeat), str(button))
        self.idle()

    def drag(self, x1, y1, x2, y2):
        gx, gy, _, _ = self.geometry()
        run("xdotool", "mousemove", "--sync", str(gx + x1), str(gy + y1), "mousedown", "1")
        for i in range(1, 6):
            run("xdotool", "mousemove", "--sync", str(gx + x1 + (x2 - x1) * i // 5),
                str(gy + y1 + (y2 - y1) * i // 5))
        run("xdotool", "mouseup", "1")
        self.idle()

    def idle(self, settle=0.15):
        """Waits until the screen has stopped changing (the program has
        handled what it was sent)."""
        time.sleep(settle)
        prev = None
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            img = screen_image().tobytes()
            if img == prev:
                return
            prev = img
            time.sleep(settle)

    # ---- what it shows ----
    def screenshot(self, name=None):
        """The screen (the window lies at geometry()); saved as name.png in
        the output folder when a name is given."""
        img = screen_image()
        if name:
            img.save(os.path.join(self.output_dir, name + ".png"))
        return img

    def window_image(self, name=None):
        x, y, w, h = self.geometry()
        img = screen_image().crop((x, y, x + w, y + h))
        if name:
            img.save(os.path.join(self.output_dir, name + ".png"))
        return img

    def wait_saved(self, path, since=None):
        """The text of a file once the program has (re)written it: newer than
        `since` (a modification time; by default the file's time now)."""
        if since is None:
            since = os.stat(path).st_mtime_ns if os.path.exists(path) else 0

        def written():
            try:
                st = os.stat(path)
            except FileNotFoundError:
                return None
            if st.st_mtime_ns <= since:
                return None
            with open(path, "rb") as f:
                return f.read().decode("utf-8-sig")
        return wait_until("%s to be saved" % path, written)

    def save(self, path):
        """Ctrl+S into an existing file; its new text."""
        since = os.stat(path).st_mtime_ns
        # A save within the same clock tick as the fixture's write still shows.
        time.sleep(0.02)
        self.key("ctrl+s")
        return self.wait_saved(path, since)


class TestCase(unittest.TestCase):
    """A scenario: a temporary folder for fixtures and the programs it
    started, which end with it."""

    program = os.environ.get("QUILLMARK")
    # Whether the scenario runs under a window manager (a desktop) or on a
    # bare X server.
    window_manager = True

    def setUp(self):
        if not self.program:
            self.skipTest("QUILLMARK is not set")
        self.dir = tempfile.mkdtemp(prefix="qm-e2e-")
        self.output_dir = os.environ.get("E2E_OUTPUT") or self.dir
        os.makedirs(self.output_dir, exist_ok=True)
        self.apps = []
        set_keyboard_layout("us")
        window_manager(self.window_manager)

    def tearDown(self):
        for app in self.apps:
            app.kill()
        set_keyboard_layout("us")
        shutil.rmtree(self.dir, ignore_errors=True)

    def fixture(self, name, text):
        """Writes a file into the scenario's folder; its path."""
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def start(self, path=None, env=None):
        app = App(self.program, path, self.output_dir, env)
        self.apps.append(app)
        return app

    @staticmethod
    def body_text(html):
        """The text of saved HTML without tags, white space collapsed."""
        text = re.sub(r"(?s)<head.*?</head>", "", html)
        text = re.sub(r"<[^>]*>", "", text)
        return re.sub(r"\s+", " ", text).strip()
