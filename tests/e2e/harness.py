"""Shared machinery of the end-to-end tests: one call of scripts/run-in-host
per invocation, each in a Wine prefix of its own from a small pool, so that
independent invocations run side by side.

    import harness
    r = harness.run(["/M:S"], text=b"HELLO WORLD.", select=(0, 5))
    r.exit_code, r.boxes, r.dialog, r.preview, r.shown, r.selection, r.undo, r.host_messages,
    r.errors
    r.text          # the host's final text, bytes
    r.tool_ini      # the tool's ini file after the run, bytes or None
    r.log           # the host's log: LogEntry(window, name, wparam, lparam, result, detail)
    results = harness.run_many([dict(switches=[...], text=...), ...])

Environment: QUORVALE_BUILD (the Win32 build tree, default build/win32),
QUORVALE_E2E_JOBS (prefixes used side by side), QUORVALE_E2E_POOL (the
folder of the prefixes and runs, default <build>/e2e), QUORVALE_E2E_KEEP=1
(keep every run's folder under <pool>/runs).
"""
import collections
import concurrent.futures
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RUN_IN_HOST = os.path.join(ROOT, "scripts", "run-in-host")
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")

LogEntry = collections.namedtuple("LogEntry", "window name wparam lparam result detail")


def build_dir():
    return os.path.abspath(os.environ.get("QUORVALE_BUILD") or os.path.join(ROOT, "build", "win32"))


def jobs():
    wanted = os.environ.get("QUORVALE_E2E_JOBS")
    if wanted:
        return max(1, int(wanted))
    return max(2, min(8, (os.cpu_count() or 2) // 2))


def testhost_exe(name):
    """A program of the test host's build, such as FakeTool.exe."""
    return os.path.join(build_dir(), "testhost", name)


def tool_exe():
    return os.path.join(build_dir(), "app", "Quorvale.exe")


def windows_path(path):
    """The path as programs under Wine see it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def pool_dir():
    path = os.environ.get("QUORVALE_E2E_POOL") or os.path.join(build_dir(), "e2e")
    os.makedirs(path, exist_ok=True)
    return path


class _Slot:
    """One prefix of the pool, held by an exclusive lock for one run."""

    def __enter__(self):
        while True:
            for i in range(jobs()):
                f = open(os.path.join(pool_dir(), "wp-%d.slot" % i), "w")
                try:
                    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except OSError:
                    f.close()
                    continue
                self.file = f
                self.prefix = os.path.join(pool_dir(), "wp-%d" % i)
                return self
            time.sleep(0.05)

    def __exit__(self, *exc):
        self.file.close()


def stop_pool():
    """Stops the wineserver and Xvfb of every prefix of the pool."""
    for i in range(16):
        prefix = os.path.join(pool_dir(), "wp-%d" % i)
        if os.path.isdir(prefix) or os.path.exists(prefix + ".xvfb.pid"):
            env = dict(os.environ, QUORVALE_WINEPREFIX=prefix)
            subprocess.run([WINE_RUN, "--stop"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)


class Result:
    def __init__(self, report, folder):
        self.json = report
        self.exit_code = report.get("exit_code")
        self.boxes = report.get("boxes", [])
        self.dialog = report.get("dialog")
        self.preview = report.get("preview")
        self.shown = report.get("shown", [])
        self.selection = report.get("selection")
        self.undo = report.get("undo")
        self.host_messages = report.get("host_messages", [])
        self.elapsed_ms = report.get("elapsed_ms")
        self.errors = report.get("errors", [])
        self.folder = folder
        self.text = _read(os.path.join(folder, "text"))
        self.tool_ini = _read(os.path.join(folder, "tool.ini"))
        fake = _read(os.path.join(folder, "inputs", "fake.out")) or b""
        self.fake_output = [line.split("\t") for line in fake.decode("latin-1").splitlines()]
        self.log = []
        self.events = []  # the log's other lines: tool-start, tool-exit, ...
        for line in (_read(os.path.join(folder, "work", "out", "host.log")) or b"").splitlines():
            fields = line.decode("latin-1").split("\t")
            if fields[0] == "msg" and len(fields) >= 8:
                detail = dict(item.split("=", 1) for item in fields[7].split() if "=" in item)
                if fields[7] and "=" not in fields[7]:
                    detail["note"] = fields[7]
                self.log.append(LogEntry(fields[2], fields[3], int(fields[4]), int(fields[5]),
                                         int(fields[6]), detail))
            else:
                self.events.append(fields)

    def __repr__(self):
        return "Result(%s)" % json.dumps(self.json, ensure_ascii=False)


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def _as_file(value, folder, name):
    """A bytes value becomes a file of the run; a str is a path already."""
    if value is None or isinstance(value, str):
        return value
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(value)
    return path


_built = []
_build_lock = threading.Lock()


def _build_once():
    """Brings the whole Win32 build up to date once per process, so that the
    runs side by side need not each ask the build whether anything changed."""
    with _build_lock:
        if _built:
            return
        # The lock file that run-in-host and scripts/package take too: one
        # builder at a time in the tree, across the test files' processes.
        os.makedirs(build_dir(), exist_ok=True)
        with open(os.path.join(build_dir(), ".build.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            subprocess.run(["cmake", "--build", build_dir(), "-j", str(os.cpu_count() or 2)],
                           check=True, stdout=subprocess.DEVNULL)
        _built.append(True)


def run(switches=(), text=None, select=None, host_version=None, piece=None, refuse_map=None,
        host_ini=None, keywords=None, abbreviations=None, tool_ini=None, no_host=False,
        dialog=None, tool=None, host_args=(), front_window=False, raw_tail=None, timeout=30,
        fake_output=False, preview=None, preview_marks=None):
    """One invocation; text, host_ini, keywords, abbreviations and tool_ini are
    bytes or paths;
    preview answers the preview of the conversion (ok, enter, cancel, close,
    escape; run-in-host cancels it by default), reading at most preview_marks
    of its changes;
    tool is the program in the tool's place (default: the real Quorvale.exe).
    With fake_output the tool is FakeTool (when no tool is named) and the
    lines it writes come back in the result's fake_output, split at tabs."""
    runs = os.path.join(pool_dir(), "runs")
    os.makedirs(runs, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="run-", dir=runs)
    inputs = os.path.join(folder, "inputs")
    os.makedirs(inputs)
    if fake_output:
        tool = tool or testhost_exe("FakeTool.exe")
        switches = ["out:" + windows_path(os.path.join(inputs, "fake.out"))] + list(switches)
    _build_once()
    # The pool's prefixes stay up between runs; stop_pool ends them.
    cmd = [RUN_IN_HOST, "--result", folder, "--timeout", str(timeout), "--no-build",
           "--keep-running"]
    for option, value, name in (("--text", text, "text.in"), ("--host-ini", host_ini, "host.ini"),
                                ("--keywords", keywords, "Quorvale.kwd"),
                                ("--abbreviations", abbreviations, "Quorvale.abr"),
                                ("--tool-ini", tool_ini, "tool.ini.in")):
        path = _as_file(value, inputs, name)
        if path is not None:
            cmd += [option, path]
    if select is not None:
        cmd += ["--select", "%d:%d" % tuple(select)]
    if host_version:
        cmd += ["--host-version", host_version]
    if piece:
        cmd += ["--piece", str(piece)]
    if refuse_map:
        cmd += ["--refuse-map", refuse_map]
    if no_host:
        cmd.append("--no-host")
    if dialog:
        cmd += ["--dialog", dialog]
    if preview:
        cmd += ["--preview", preview]
    if preview_marks is not None:
        cmd += ["--preview-marks", str(preview_marks)]
    if tool:
        cmd += ["--tool-exe", tool]
    for knob in host_args:
        cmd.append("--host-arg=" + knob)
    if front_window:
        cmd.append("--front-window")
    if raw_tail is not None:
        cmd += ["--raw-tail", raw_tail]
    cmd += ["--"] + list(switches)

    env = dict(os.environ)
    env.pop("DISPLAY", None)  # each prefix on its own Xvfb: the foreground is per display
    env["QUORVALE_BUILD"] = build_dir()
    # Output to files, not pipes: the call ends when run-in-host ends, not
    # when the last process that inherited its output lets go of it.
    with _Slot() as slot, open(os.path.join(inputs, "report.json"), "w+b") as out, \
            open(os.path.join(inputs, "run-in-host.stderr"), "w+b") as err:
        env["QUORVALE_WINEPREFIX"] = slot.prefix
        done = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=timeout + 240)
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    try:
        report = json.loads(stdout.decode("utf-8"))
    except ValueError:
        report = {"errors": ["run-in-host gave no JSON (%d): %s" % (
            done.returncode, stderr.decode("utf-8", "replace")[-2000:])]}
    result = Result(report, folder)
    if os.environ.get("QUORVALE_E2E_KEEP") != "1":
        shutil.rmtree(folder, ignore_errors=True)
    return result


def run_many(cases):
    """Runs each case (a dict of run's arguments) side by side; results in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs()) as pool:
        return list(pool.map(lambda case: run(**case), cases))
