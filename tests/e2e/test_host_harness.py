"""scripts/run-in-host itself, with FakeTool in the tool's place: message
boxes read and answered, the settings dialog read and answered by its
actions, exit codes, runs without a host, and runs that do not end; and as a
user calls it: an error is one line, and a run leaves nothing behind."""
import glob
import json
import os
import subprocess
import tempfile
import unittest

import harness

INI = (b"[Option]\r\nEditmode=3\r\nProcessCaseMixedWord=1\r\nProcessURLString=1\r\n")


def h(data):
    return data.hex()


def ini_values(data):
    values = {}
    for line in (data or b"").decode("ascii").splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            values[key.strip()] = value.strip()
    return values


CASES = [
    dict(name="boxes in order", text=b"abc",
         switches=["box:error:host:" + h("テキストの取得に失敗しました。".encode("cp932")),
                   "box:info:none:" + h(b"second"), "exit:0"],
         boxes=[{"text": "テキストの取得に失敗しました。", "caption": "Quorvale", "icon": "error",
                 "owner": "host"},
                {"text": "second", "caption": "Quorvale", "icon": "information", "owner": "none"}],
         exit_code=0),
    dict(name="dialog read, settings clicked, ok", tool_ini=INI, dialog="mode=2,1009=1,1011=0,ok",
         switches=["dialog", "exit:0"],
         shown=(3, {"1010": (True, True), "1011": (True, True), "1009": (False, False),
                    "1015": (False, True), "1007": (False, True)}),
         fake=[["dialog", "ok"]],
         ini={"Editmode": "2", "DistinguishingCharWidth": "1", "ProcessCaseMixedWord": "1",
              "ProcessURLString": "0"}),
    dict(name="dialog cancelled", tool_ini=INI, dialog="mode=0,cancel", switches=["dialog", "exit:-1"],
         fake=[["dialog", "cancel"]], ini_unchanged=True, exit_code=-1),
    dict(name="dialog closed by its close box", tool_ini=INI, dialog="close", switches=["dialog"],
         fake=[["dialog", "cancel"]], ini_unchanged=True),
    dict(name="dialog left with the Escape key", tool_ini=INI, dialog="escape", switches=["dialog"],
         fake=[["dialog", "cancel"]], ini_unchanged=True),
    dict(name="no dialog action: cancelled", switches=["dialog"], fake=[["dialog", "cancel"]]),
    # A disabled box can't be clicked: the run says so and goes on.
    dict(name="disabled box refused", tool_ini=INI, dialog="mode=0,1010=0,ok", switches=["dialog"],
         fake=[["dialog", "ok"]], ini={"Editmode": "0", "ProcessCaseMixedWord": "1"},
         errors=["dialog action 1010=0: disabled"]),
    # The dialog's own box (owned by the dialog), then Cancel.
    dict(name="box of the dialog", dialog="mode=none,ok,cancel", switches=["dialog"],
         fake=[["dialog", "cancel"]],
         boxes=[{"text": "choose a mode", "caption": "Quorvale", "icon": "information",
                 "owner": "dialog"}]),
    dict(name="exit code -1", switches=["exit:-1"], exit_code=-1),
    dict(name="exit code -2", switches=["exit:4294967294"], exit_code=-2),
    dict(name="raw command line", raw_tail='exit:5 exit:6', exit_code=5),
    dict(name="crash", switches=["crash"], exit_code=-1073741819),
    dict(name="no host", no_host=True, switches=["find", "box:error:host:" + h(b"alone"), "exit:-1"],
         fake=[["find", "-", "-"], ["box", "1"]],
         boxes=[{"text": "alone", "caption": "Quorvale", "icon": "error", "owner": "none"}],
         exit_code=-1, selection=None, messages=[]),
    dict(name="no host, a window in front", no_host=True, front_window=True,
         switches=["foreground", "exit:3"], fake=[["foreground", "oniwnd0"]], exit_code=3),
    # A tool that does not end is ended at the time limit, and the host closes.
    dict(name="time limit", switches=["sleep:60000"], timeout=4, max_ms=20000,
         exit_code=-1073741510, errors=["the tool did not end within 4 s"]),
]


class HarnessTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        runs = []
        for c in CASES:
            runs.append(dict(switches=c.get("switches", []), text=c.get("text", b""),
                             tool_ini=c.get("tool_ini"), dialog=c.get("dialog"),
                             no_host=c.get("no_host", False), front_window=c.get("front_window", False),
                             raw_tail=c.get("raw_tail"), timeout=c.get("timeout", 30),
                             fake_output=True))
        cls.results = harness.run_many(runs)

    def test_cases(self):
        for c, r in zip(CASES, self.results):
            with self.subTest(c["name"]):
                self.assertEqual(r.errors, c.get("errors", []), r)
                self.assertEqual(r.exit_code, c.get("exit_code", 0))
                self.assertIsInstance(r.elapsed_ms, int)
                self.assertEqual(r.boxes, c.get("boxes", []))
                if "fake" in c:
                    self.assertEqual(r.fake_output, c["fake"])
                if "shown" in c:
                    mode, checks = c["shown"]
                    self.assertEqual(r.dialog["caption"], "Quorvale - 大文字小文字変換の設定")
                    self.assertEqual(r.dialog["mode"], mode)
                    self.assertEqual(sorted(r.dialog["checks"]), [str(i) for i in range(1007, 1016)])
                    for ident, (checked, enabled) in checks.items():
                        self.assertEqual(r.dialog["checks"][ident],
                                         {"checked": checked, "enabled": enabled}, ident)
                elif "dialog" not in c.get("switches", [""])[0]:
                    self.assertIsNone(r.dialog)
                if "ini" in c:
                    values = ini_values(r.tool_ini)
                    for key, value in c["ini"].items():
                        self.assertEqual(values.get(key), value, key)
                if c.get("ini_unchanged"):
                    self.assertEqual(r.tool_ini, INI)
                if "selection" in c:
                    self.assertEqual(r.selection, c["selection"])
                elif not c.get("no_host"):
                    self.assertEqual(r.selection, [0, 0])
                if "messages" in c:
                    self.assertEqual(r.host_messages, c["messages"])
                if "max_ms" in c:
                    self.assertLess(r.elapsed_ms, c["max_ms"])


def run_folders():
    return set(glob.glob(os.path.join(tempfile.gettempdir(), "run-in-host-*")))


class ByHandTest(unittest.TestCase):
    """run-in-host called as the README shows, without the harness's
    --result and --keep-running."""

    def call(self, args, env):
        return subprocess.run([harness.RUN_IN_HOST, "--no-build"] + args, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=240)

    def test_errors_are_one_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, QUORVALE_BUILD=harness.build_dir())
            before = run_folders()
            missing = os.path.join(tmp, "missing.txt")
            for args, line in (
                    (["--text", missing, "--", "/M:U"], "run-in-host: --text: no file " + missing),
                    (["--keywords", tmp, "--", "/M:U"], "run-in-host: --keywords: no file " + tmp),
                    (["--select", "3", "--", "/M:U"],
                     "run-in-host: --select wants START:LEN, not 3"),
                    (["--piece", "x"],
                     "run-in-host: argument --piece: invalid int value: 'x' (see --help)")):
                with self.subTest(args=args):
                    done = self.call(args, env)
                    self.assertEqual(done.returncode, 2)
                    self.assertEqual(done.stdout, b"")
                    self.assertEqual(done.stderr.decode().splitlines(), [line])
            self.assertEqual(run_folders() - before, set())

    def test_a_run_leaves_no_folder_and_no_display(self):
        with tempfile.TemporaryDirectory() as tmp, harness._Slot() as slot:
            text = os.path.join(tmp, "text.in")
            with open(text, "wb") as f:
                f.write("ＡＢＣ abc".encode("cp932") + b"\x81")
            # Wine keeps its server's folder in TMPDIR: the run's own
            # folders are looked for by their name, as Wine is left its TMPDIR.
            before = run_folders()
            env = dict(os.environ, QUORVALE_BUILD=harness.build_dir(),
                       QUORVALE_WINEPREFIX=slot.prefix)
            env.pop("DISPLAY", None)
            done = self.call(["--text", text, "--tool-exe", harness.testhost_exe("FakeTool.exe"),
                              "--", "exit:0"], env)
            self.assertEqual(done.returncode, 0, done.stderr)
            report = json.loads(done.stdout.decode("utf-8"))
            self.assertEqual(report["errors"], [])
            self.assertIsNone(report["result"])
            # The host's final text, its invalid last byte escaped.
            self.assertEqual(report["text"], "ＡＢＣ abc\\x81")
            self.assertEqual(run_folders() - before, set())
            # The prefix's Xvfb was stopped: wine-run keeps no pid of it.
            self.assertFalse(os.path.exists(slot.prefix + ".xvfb.pid"))


if __name__ == "__main__":
    unittest.main()
