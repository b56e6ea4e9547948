#!/usr/bin/python3
"""Drives the real program the way a new user does, from outside its process.

The program and the local service run as separate processes. Widgets are found through the
accessibility tree (AT-SPI) by their visible names; every click and keystroke goes through the X
server with xdotool. Any crash, sanitizer report or Qt object-ownership warning fails the run.

usage: first_run_driver.py NORVANE PLINDO_SERVICE SCENARIO [NICKNAME]
  first-run:            register, bind a phone, reach the home shell, add an item moments before quitting
                        (it must be on the service after the quit), start again on the home shell; then
                        close the window with a change the silent service holds up and launch again with
                        a link at once: the new launch opens its own window on the link's screen
  first-run-no-keyring: the same where nothing can be kept: the second start asks to sign in again
  pending-phone:        register, quit before binding, start again on phone binding, bind, home shell
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

TEXT_ROLES = ("text", "password text")

# Lines of the program's error output that fail the run.
FAILURE_PATTERNS = [
    re.compile(p)
    for p in (
        r"ERROR: AddressSanitizer",
        r"ERROR: LeakSanitizer",
        r"runtime error:",
        r"shared QObject was deleted directly",
        r"QObject::setParent: Cannot set parent",
        r"QObject: Cannot create children",
        r"QObject::killTimer: Timers cannot be stopped",
        r"was deleted while",
        r"Deleting a QObject",
        r"QWidget::repaint: Recursive repaint",
        r"malloc\(\)|free\(\)|double free|corrupted",
    )
]

WAIT_S = float(os.environ.get("PLINDO_SMOKE_WAIT", "40"))  # a slow, sanitized start on a busy two-core machine


class SmokeFailure(Exception):
    pass


def log(text):
    print(f"[smoke] {text}", flush=True)


class Service:
    """The local service on a free port, its output (with the SMS codes it would send) kept in a file."""

    def __init__(self, binary, workdir):
        self.log_path = os.path.join(workdir, "service.log")
        self.log_file = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            [binary, "--port", "0", "--data", os.path.join(workdir, "service-data")],
            stdout=self.log_file,
            stderr=subprocess.STDOUT,
        )
        deadline = time.monotonic() + WAIT_S
        while time.monotonic() < deadline:
            match = re.search(r"listening on (\w+://)?([^\s:,]+:\d+)", self.output())
            if match:
                self.base_url = (match.group(1) or "http://") + match.group(2)
                return
            if self.proc.poll() is not None:
                raise SmokeFailure(f"the local service exited at start:\n{self.output()}")
            time.sleep(0.1)
        self.stop()
        raise SmokeFailure(f"the local service did not report its address:\n{self.output()}")

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def call(self, path, body, token=None):
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = f"Bearer {token}"
        request = urllib.request.Request(
            self.base_url + path, data=json.dumps(body).encode("utf-8"), headers=headers, method="POST"
        )
        with urllib.request.urlopen(request, timeout=WAIT_S) as reply:
            return json.loads(reply.read().decode("utf-8"))

    def item_titles(self, email, password):
        """The live items of the account, as a second sign-in finds them."""
        token = self.call("/auth/login", {"email": email, "password": password})["token"]
        records = self.call("/sync/pull", {"since": None}, token)["records"]
        return sorted(
            r["data"].get("title", "") for r in records if r["entity"] == "item" and not r.get("deleted")
        )

    def sms_code(self, phone, after=0):
        codes = re.findall(rf"SMS code for {phone} is (\d{{6}})", self.output())
        return codes[-1] if len(codes) > after else None

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.log_file.close()


class App:
    """One run of the program; its error output is checked when it ends."""

    def __init__(self, binary, service_url, workdir, run_name, args=(), logging="*.debug=false"):
        self.err_path = os.path.join(workdir, f"norvane-{run_name}.log")
        self.err_file = open(self.err_path, "wb")
        env = dict(os.environ)
        env.update(
            {
                "PLINDO_SERVICE_BASE_URL": service_url,
                "QT_QPA_PLATFORM": "xcb",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                "QT_ACCESSIBILITY": "1",
                "QT_LOGGING_RULES": logging,
                "PLINDO_REDUCE_MOTION": "1",
            }
        )
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
        self.name = run_name
        self.proc = subprocess.Popen([binary, *args], env=env, stdout=self.err_file, stderr=subprocess.STDOUT)
        self.window = None

    def errors(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def check_alive(self):
        if self.proc.poll() is not None:
            raise SmokeFailure(f"norvane ({self.name}) ended with {self.proc.returncode}:\n{self.errors()[-6000:]}")
        self.check_output()

    def check_output(self):
        text = self.errors()
        for line in text.splitlines():
            if any(p.search(line) for p in FAILURE_PATTERNS):
                raise SmokeFailure(f"norvane ({self.name}) reported: {line}\n{text[-6000:]}")

    def find_window(self):
        deadline = time.monotonic() + WAIT_S
        while time.monotonic() < deadline:
            self.check_alive()
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid), "--name", "^Plindo$"],
                capture_output=True,
                text=True,
            ).stdout.split()
            if found:
                self.window = int(found[0])
                return
            time.sleep(0.2)
        raise SmokeFailure("the main window did not appear")

    def quit(self):
        """Closes the main window as a window manager does; the program must then end cleanly."""
        close_window(self.window)
        self.wait_end()

    def wait_end(self):
        try:
            code = self.proc.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise SmokeFailure(f"norvane ({self.name}) did not quit after its window was closed")
        self.err_file.close()
        self.check_output()
        if code != 0:
            raise SmokeFailure(f"norvane ({self.name}) quit with {code}:\n{self.errors()[-6000:]}")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()


def close_window(window):
    """Sends WM_DELETE_WINDOW, what the close button of a window manager sends (Xvfb runs none)."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [
            ("type", ctypes.c_int),
            ("serial", ctypes.c_ulong),
            ("send_event", ctypes.c_int),
            ("display", ctypes.c_void_p),
            ("window", ctypes.c_ulong),
            ("message_type", ctypes.c_ulong),
            ("format", ctypes.c_int),
            ("data", ctypes.c_long * 5),
        ]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise SmokeFailure("cannot open the X display")
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", False)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", False)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, False, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


class Screen:
    """The program's accessibility tree as a user sees it: only what is showing counts."""

    def __init__(self, app):
        self.app = app

    def _application(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(i)
            try:
                if child and child.get_process_id() == self.app.proc.pid:
                    return child
            except gi.repository.GLib.Error:
                continue
        return None

    def nodes(self):
        root = self._application()
        found = []

        def walk(node):
            try:
                if not node.get_state_set().contains(Atspi.StateType.SHOWING) and node is not root:
                    return
                found.append(node)
                for i in range(node.get_child_count()):
                    child = node.get_child_at_index(i)
                    if child:
                        walk(child)
            except gi.repository.GLib.Error:
                pass  # a widget deleted under us

        if root:
            walk(root)
        return found

    def find(self, name, role=None):
        for node in self.nodes():
            try:
                roles = (role,) if isinstance(role, str) else role
                if node.get_name() == name and (role is None or node.get_role_name() in roles):
                    return node
            except gi.repository.GLib.Error:
                continue
        return None

    def wait(self, name, role=None, timeout=WAIT_S):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.app.check_alive()
            node = self.find(name, role)
            if node:
                return node
            time.sleep(0.2)
        raise SmokeFailure(f"'{name}' did not appear; showing: {self.names()}")

    def names(self):
        out = []
        for node in self.nodes():
            try:
                if node.get_name():
                    out.append(f"{node.get_role_name()}:{node.get_name()}")
            except gi.repository.GLib.Error:
                pass
        return out[:60]

    @staticmethod
    def box(node):
        e = node.get_extents(Atspi.CoordType.SCREEN)
        return e.x, e.y, e.width, e.height

    def window_box(self):
        app = self._application()
        frame = app.get_child_at_index(0)
        return self.box(frame)

    def require_inside_window(self, node, what):
        x, y, w, h = self.box(node)
        wx, wy, ww, wh = self.window_box()
        if w <= 0 or h <= 0 or x < wx or y < wy or x + w > wx + ww or y + h > wy + wh:
            raise SmokeFailure(f"{what} is not wholly inside the {ww}x{wh} window: {(x, y, w, h)}")

    def click(self, name, role="push button"):
        node = self.wait(name, role)
        self.require_inside_window(node, f"'{name}'")
        x, y, w, h = self.box(node)
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
        time.sleep(0.15)

    def type_into(self, field_name, text):
        """Clicks into the field, empties it and types as a keyboard does."""
        self.click(field_name, TEXT_ROLES)
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "12", text], check=True)
        time.sleep(0.15)

    def text_of(self, field_name):
        node = self.wait(field_name, "text")
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))

    def shot(self, name):
        """Saves the screen when PLINDO_SMOKE_SHOTS names a folder (scripts/first-run-screenshots.sh)."""
        folder = os.environ.get("PLINDO_SMOKE_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], check=True)


def register(screen, email, nickname):
    screen.click("注册", "check box")
    screen.wait("确认密码", TEXT_ROLES)
    screen.type_into("邮箱", email)
    screen.type_into("设置密码", "secret-1")
    screen.type_into("确认密码", "secret-1")
    if nickname:
        screen.type_into("昵称（可选）", nickname)
        typed = screen.text_of("昵称（可选）")
        if len(typed) > 20:
            raise SmokeFailure(f"the nickname field took {len(typed)} characters")
    screen.click("同意用户服务协议和隐私保护指引", "check box")
    screen.shot("register_1280x720")
    screen.click("注册并登录")
    screen.wait("绑定手机号", "label")


def bind_phone(screen, service, phone, shot):
    screen.wait("绑定手机号", "label")
    settle(screen.app, 0.5)
    screen.shot(shot)
    code_field = screen.wait("验证码", "text")
    code_button = screen.wait("获取验证码", "push button")
    if screen.box(code_button)[3] < screen.box(code_field)[3]:
        raise SmokeFailure(
            f"the code button is squashed: {screen.box(code_button)} beside the field {screen.box(code_field)}"
        )
    screen.type_into("手机号", phone)
    sent_before = len(re.findall(rf"SMS code for {phone} is", service.output()))
    screen.click("获取验证码")
    deadline = time.monotonic() + WAIT_S
    code = None
    while code is None and time.monotonic() < deadline:
        screen.app.check_alive()
        code = service.sms_code(phone, after=sent_before)
        time.sleep(0.2)
    if code is None:
        raise SmokeFailure("the service printed no SMS code")
    screen.type_into("验证码", code)
    screen.click("绑定并开始使用")


def wait_home(screen):
    screen.wait("设置", "push button")
    screen.wait("今日", "push button")
    # The sign-in set-up runs after the shell's first frame, and the replaced pages go with it: give it
    # time to finish, so a fault there shows before the window closes.
    settle(screen.app, 2.0)


def add_item(screen, title):
    """Adds an item through the to-do tab's quick-add bar, as a user types it."""
    screen.click("待办")
    screen.type_into("快速添加", title)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    settle(screen.app, 0.5)


def settle(app, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        app.check_alive()
        time.sleep(0.25)


def start(norvane, service, workdir, run_name):
    app = App(norvane, service.base_url, workdir, run_name)
    app.find_window()
    return app, Screen(app)


def first_run(norvane, service, workdir, tag, nickname, keyring=True):
    email = f"{tag}@example.com"
    app, screen = start(norvane, service, workdir, "register")
    try:
        register(screen, email, nickname)
        bind_phone(screen, service, phone_for(tag), "phone_bind_after_register")
        wait_home(screen)
        # Well inside the wait before the background sync: only the quit can send it.
        title = f"pushed at quit {tag}"
        add_item(screen, title)
        settle(app, 2.5)
        app.quit()
    finally:
        app.kill()
    titles = service.item_titles(email, "secret-1")
    if title not in titles:
        raise SmokeFailure(f"the item added before quitting is not on the service: {titles}")
    log("registered, bound a phone, reached the home shell, added an item, quit; the item is on the service")
    app, screen = start(norvane, service, workdir, "restart")
    try:
        if keyring:
            wait_home(screen)
            if screen.find("绑定手机号", "label") or screen.find("注册并登录"):
                raise SmokeFailure("the restart showed an account screen")
            log("started again on the home shell")
            relaunch_during_quit(norvane, service, workdir, app, screen, tag)
            return
        else:
            # Without a secure store the session cannot be kept: signing in again brings the same
            # account and its data back.
            screen.type_into("邮箱", email)
            screen.type_into("密码", "secret-1")
            screen.click("同意用户服务协议和隐私保护指引", "check box")
            screen.click("登录")
            wait_home(screen)
            log("started again on the sign-in screen, signed in, reached the home shell")
        app.quit()
    finally:
        app.kill()


def relaunch_during_quit(norvane, service, workdir, app, screen, tag):
    """Closes the window with a change to push while the service holds every request, and launches the
    program again half a second later with a link, as a double-click or a reminder's link does: the quitting
    program takes no link, and the new launch waits for it to end and opens a window of its own."""
    add_item(screen, f"left for the next start {tag}")
    service.proc.send_signal(signal.SIGSTOP)
    try:
        close_window(app.window)
        time.sleep(0.5)
        if app.proc.poll() is not None:
            raise SmokeFailure("the program had already ended half a second after its window closed")
        later = App(norvane, service.base_url, workdir, "relaunch", ["tavrel://moments"],
                    "*.debug=false\nplindo.shell.debug=true")
        try:
            app.wait_end()
            service.proc.send_signal(signal.SIGCONT)
            later.find_window()
            deadline = time.monotonic() + WAIT_S
            while "plindo.shell: tab 4" not in later.errors():
                if time.monotonic() > deadline:
                    raise SmokeFailure(f"the relaunch did not open the link's screen:\n{later.errors()[-3000:]}")
                later.check_alive()
                time.sleep(0.2)
            later.quit()
        finally:
            later.kill()
    finally:
        service.proc.send_signal(signal.SIGCONT)
    log("closed the window and launched again at once: the new launch opened its own window on the link")


def pending_phone(norvane, service, workdir, tag, nickname):
    app, screen = start(norvane, service, workdir, "register")
    try:
        register(screen, f"{tag}@example.com", nickname)
        settle(app, 1.0)
        app.quit()
    finally:
        app.kill()
    log("registered, quit before binding")
    app, screen = start(norvane, service, workdir, "pending")
    try:
        bind_phone(screen, service, phone_for(tag), "phone_bind_at_start")
        wait_home(screen)
        app.quit()
    finally:
        app.kill()
    log("started on phone binding, bound, reached the home shell, quit")


def phone_for(tag):
    return "139" + str(int(tag[1:]) % 10**8).zfill(8)


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    norvane, service_binary, scenario = sys.argv[1:4]
    nickname = sys.argv[4] if len(sys.argv) > 4 else ""
    workdir = tempfile.mkdtemp(prefix="plindo-smoke-")
    tag = f"u{os.getpid()}"
    try:
        service = Service(service_binary, workdir)
    except SmokeFailure as failure:
        log(f"FAILED ({scenario}): {failure}")
        return 1
    try:
        if scenario == "first-run":
            first_run(norvane, service, workdir, tag, nickname)
        elif scenario == "first-run-no-keyring":
            first_run(norvane, service, workdir, tag, nickname, keyring=False)
        elif scenario == "pending-phone":
            pending_phone(norvane, service, workdir, tag, nickname)
        else:
            print(f"unknown scenario {scenario}", file=sys.stderr)
            return 2
    except SmokeFailure as failure:
        service.stop()
        log(f"FAILED ({scenario}): {failure}\n[smoke] logs kept in {workdir}")
        return 1
    except BaseException:
        service.stop()
        raise
    service.stop()
    log(f"passed ({scenario})")
    if os.environ.get("PLINDO_SMOKE_KEEP"):
        log(f"logs kept in {workdir}")
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
