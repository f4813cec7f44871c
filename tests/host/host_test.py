#!/usr/bin/env python3
"""Brindle's desktop window, driven as a user and a test would: under Xvfb (run by xvfb-run).

Each window is started with BRINDLE_TEST_DRIVER=1, so the test can run JavaScript in the page
(host/README.md). Needs xdotool, xprop, xwininfo, ImageMagick's import, pdftotext, Node.js and
Chromium. BRINDLE_BIN names the program (default: build/brindle).
"""

import json
import os
import queue
import re
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BRINDLE = Path(os.environ.get("BRINDLE_BIN", ROOT / "build" / "brindle"))
DRIVER_LINE = "brindle-test-driver: "
ADDRESS_LINE = re.compile(r"^Brindle is running at (http://127\.0\.0\.1:\d+/\?token=\S+)$")

# Waits in the page for the interface's first screen; the splash covers the dashboard on first launch.
UNTIL = """const until = async (test, what) => {
  for (let i = 0; i < 200; i++) { const found = test(); if (found) return found; await new Promise(r => setTimeout(r, 50)); }
  throw new Error("waited in vain for " + what);
};"""
FIRST_SCREEN = UNTIL + """
await until(() => document.querySelector("main h1"), "the dashboard");
"""
DISMISS_SPLASH = FIRST_SCREEN + """
const splash = await until(() => document.querySelector(".splash"), "the splash");
splash.click();
await until(() => !document.querySelector(".splash"), "the splash to go");
await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
"""


class PageError(Exception):
    pass


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=20)


def terminate(process):
    """Asks a `brindle` process to stop as the desktop would; answers its exit status."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise AssertionError("brindle did not stop on SIGTERM") from None


def base_environment():
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(GDK_BACKEND="x11", NO_AT_BRIDGE="1", BRINDLE_TEST_DRIVER="1", TZ="Europe/London")
    return env


class Window:
    """One `brindle` process showing its window, with a driver into its page."""

    def __init__(self, extra_env=None):
        self.data_dir = tempfile.mkdtemp(prefix="brindle-host-")
        env = base_environment()
        env.update(extra_env or {})
        self.process = subprocess.Popen(
            [str(BRINDLE), "--data-dir", self.data_dir],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        self.results = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read_results, daemon=True).start()
        threading.Thread(target=lambda: self.stderr.extend(self.process.stderr), daemon=True).start()

    def _read_results(self):
        for line in self.process.stdout:
            if line.startswith(DRIVER_LINE):
                self.results.put(json.loads(line[len(DRIVER_LINE):]))

    def run(self, body, timeout=20):
        """Runs `body` as an async function in the page; answers its result or raises PageError."""
        self.process.stdin.write(" ".join(body.split("\n")) + "\n")
        self.process.stdin.flush()
        try:
            result = self.results.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("the page did not answer; stderr:\n" + "".join(self.stderr)) from None
        if "error" in result:
            raise PageError(result["error"])
        return result["value"]

    def window_id(self):
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                                    "--name", "^Brindle$"], capture_output=True, text=True, timeout=20).stdout.split()
            if found:
                return found[0]
            time.sleep(0.05)
        raise AssertionError("no window named Brindle")

    def close(self):
        """Stops the program as the desktop would at log-out; answers its exit status."""
        status = terminate(self.process)
        self.process.stdin.close()
        self.process.stdout.close()
        self.process.stderr.close()
        shutil.rmtree(self.data_dir, ignore_errors=True)
        return status


class WindowTest(unittest.TestCase):
    """One window for every test here: they only look at it or call its bridge."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="brindle-host-scratch-"))
        cls.pdf = cls.scratch / "printed.pdf"
        cls.opened = cls.scratch / "opened.txt"
        cls.window = Window(extra_env={"BRINDLE_PRINT_TO_PDF": str(cls.pdf), **cls.fake_mail_program()})
        cls.window.run(DISMISS_SPLASH)

    @classmethod
    def tearDownClass(cls):
        status = cls.window.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)
        assert status == 0, f"brindle ended with {status}: {''.join(cls.window.stderr)}"

    @classmethod
    def fake_mail_program(cls):
        """An XDG set-up whose default mail program writes the link it was given to `opened`."""
        data, config = cls.scratch / "data", cls.scratch / "config"
        (data / "applications").mkdir(parents=True)
        config.mkdir()
        program = cls.scratch / "mail-program"
        program.write_text(f'#!/bin/sh\nprintf "%s" "$1" > "{cls.opened}"\n')
        program.chmod(0o755)
        (data / "applications" / "test-mail.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName=Test mail\nExec={program} %u\n"
            "MimeType=x-scheme-handler/mailto;\n")
        (config / "mimeapps.list").write_text("[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n")
        return {"XDG_DATA_HOME": str(data), "XDG_CONFIG_HOME": str(config)}

    def test_window_has_the_title_size_and_minimum_size_the_window_system_reports(self):
        window = self.window.window_id()
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, check=True).stdout
        self.assertIn("Width: 1200", info)
        self.assertIn("Height: 800", info)
        properties = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME", "WM_NORMAL_HINTS", "WM_CLASS",
                                     "_NET_WM_ICON"], capture_output=True, text=True, check=True).stdout
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "Brindle"', properties)
        self.assertIn("program specified minimum size: 800 by 600", properties)
        self.assertNotIn("maximum size", properties)
        self.assertIn('"Brindle"', properties.split("WM_CLASS")[1].splitlines()[0])
        self.assertIn("Icon (32 x 32)", properties)

    def test_screenshot_shows_the_dashboard_frame(self):
        texts = self.window.run("return ['header', 'nav[aria-label=Main]', 'main h1']"
                                ".map(s => document.querySelector(s).innerText.trim())")
        self.assertEqual(texts[0], "Powered by Brindle")
        self.assertTrue(texts[1].startswith("Home"), texts[1])
        self.assertEqual(texts[2], "Dashboard")

        shot = Path(os.environ.get("BRINDLE_SCREENSHOT", self.scratch / "window.png"))
        subprocess.run(["import", "-window", self.window.window_id(), str(shot)], check=True)
        # The page drew into the window: the frame's colours are there, not one blank colour.
        size, colours = subprocess.run(["convert", str(shot), "-format", "%wx%h %k", "info:"],
                                       capture_output=True, text=True, check=True).stdout.split()
        self.assertEqual(size, "1200x800")
        self.assertGreater(int(colours), 50)

    def test_page_finds_the_host_before_its_own_scripts(self):
        found = self.window.run("""return { present: "__BRINDLE_HOST__" in window,
            members: Object.keys(window.__BRINDLE_HOST__), frozen: Object.isFrozen(window.__BRINDLE_HOST__),
            inline: [...document.scripts].every(s => !s.textContent.includes("__BRINDLE_HOST__")) }""")
        self.assertEqual(found, {"present": True, "members": ["invoke", "listen", "unlisten"], "frozen": True,
                                 "inline": True})

    def test_refused_calls_reject_with_the_reason(self):
        cases = [
            ("nope", {}, "Command nope not found"),
            ("plugin:oauth|start", {}, "Command plugin:oauth|start not found"),
            ("open_url", {"url": "file:///etc/passwd"}, "Brindle opens only mailto, tel, http and https links"),
            ("open_url", {"url": "javascript:alert(document.cookie)"}, "Brindle opens only mailto, tel"),
            ("open_url", {}, "open_url needs the url"),
            ("start", {"config": {}}, "start needs config.response"),
            ("cancel", {"port": 1}, "No loopback capture is listening on port 1"),
        ]
        for command, args, reason in cases:
            with self.subTest(command=command, args=args):
                answer = self.window.run(f"""try {{ await window.__BRINDLE_HOST__.invoke({json.dumps(command)},
                    {json.dumps(args)}); return "answered"; }} catch (e) {{ return [e instanceof Error, e.message]; }}""")
                self.assertEqual(answer[0], True)
                self.assertIn(reason, answer[1])

    def test_open_url_hands_a_mail_link_to_the_default_mail_program(self):
        link = "mailto:accounts@example.co.uk?subject=Invoice%20INV-0042"
        self.assertIsNone(self.window.run(f"return await window.__BRINDLE_HOST__.invoke('open_url', {{url: '{link}'}})"))
        for _ in range(100):
            if self.opened.exists() and self.opened.read_text():
                break
            time.sleep(0.05)
        self.assertEqual(self.opened.read_text(), link)

    def test_loopback_capture_serves_the_page_once_and_tells_the_page_the_url(self):
        response = "<!doctype html><title>Signed in</title><p>You can close this tab.</p>"
        port = self.window.run(f"""const host = window.__BRINDLE_HOST__;
            window.heard = []; window.ignored = [];
            const ignoredId = await host.listen("oauth://url", e => window.ignored.push(e));
            await host.unlisten("oauth://url", ignoredId);
            await host.listen("oauth://invalid-url", e => window.heard.push(e));
            window.listenerId = await host.listen("oauth://url", e => window.heard.push(e));
            return await host.invoke("start", {{ config: {{ response: {json.dumps(response)} }} }});""")
        self.assertIsInstance(port, int)

        # Only the redirect's own path ends the capture; another local program's request is turned away.
        with self.assertRaises(urllib.error.HTTPError) as turned_away:
            urllib.request.urlopen(f"http://127.0.0.1:{port}/favicon.ico", timeout=10)
        self.assertEqual(turned_away.exception.code, 404)

        url = f"http://127.0.0.1:{port}/?code=4%2F0AbCd&scope=email%20profile&state=x-y_z"
        with urllib.request.urlopen(url, timeout=10) as answer:
            self.assertEqual(answer.status, 200)
            self.assertEqual(answer.headers.get_content_type(), "text/html")
            self.assertEqual(answer.read().decode(), response)

        heard = self.window.run(UNTIL + "await until(() => window.heard.length, 'the event');"
                                "await new Promise(r => setTimeout(r, 200));"
                                "return { heard: window.heard, ignored: window.ignored, id: window.listenerId };")
        self.assertEqual(heard["heard"], [{"event": "oauth://url", "id": heard["id"], "payload": url}])
        self.assertEqual(heard["ignored"], [])

        with self.assertRaises(urllib.error.URLError) as refused:
            urllib.request.urlopen(url, timeout=10)
        self.assertIsInstance(refused.exception.reason, ConnectionRefusedError)

    def test_print_page_writes_the_current_view_to_a_pdf(self):
        self.assertIsNone(self.window.run("return await window.__BRINDLE_HOST__.invoke('print_page')"))
        text = ""
        for _ in range(200):
            if self.pdf.exists():
                text = subprocess.run(["pdftotext", str(self.pdf), "-"], capture_output=True, text=True).stdout
                if "Dashboard" in text:
                    break
            time.sleep(0.1)
        self.assertIn("Dashboard", text)
        self.assertIn("Settings", text)


class LocaleTest(unittest.TestCase):
    def test_a_decimal_comma_locale_does_not_change_the_amounts_stored(self):
        locales = subprocess.run(["locale", "-a"], capture_output=True, text=True, check=True).stdout.split()
        self.assertIn("de_DE.utf8", locales, "scripts/deps test generates the locale")
        window = Window(extra_env={"LANG": "de_DE.UTF-8", "LC_ALL": "", "LC_NUMERIC": ""})
        try:
            window.run(FIRST_SCREEN)
            saved = window.run("""const form = await (await fetch("/api/clients/new")).json();
                form.name = "Decimal Ltd"; form.rates[0].amount = "12.50";
                const answer = await fetch("/api/clients", { method: "POST", body: JSON.stringify(form),
                    headers: { "Content-Type": "application/json" } });
                const { id } = await answer.json();
                return (await (await fetch("/api/clients/" + id)).json()).rates[0].amount;""")
            self.assertEqual(saved, "12.50")
            db = sqlite3.connect(Path(window.data_dir) / "brindle.db")
            try:
                stored = db.execute("SELECT json_extract(doc, '$.hourlyRates[0].rateInPence') FROM clients").fetchall()
            finally:
                db.close()
            self.assertEqual(stored, [(1250,)])
        finally:
            self.assertEqual(window.close(), 0)


class BrowserTest(unittest.TestCase):
    def test_a_browser_page_of_brindle_serve_finds_no_host(self):
        data_dir = tempfile.mkdtemp(prefix="brindle-host-")
        with subprocess.Popen([str(BRINDLE), "serve", "--data-dir", data_dir], stdout=subprocess.PIPE,
                              text=True, env=base_environment()) as server:
            try:
                address = ADDRESS_LINE.match(server.stdout.readline().strip()).group(1)
                found = subprocess.run(["node", str(Path(__file__).with_name("browser_check.mjs")), address],
                                       capture_output=True, text=True, timeout=60)
                self.assertEqual(found.returncode, 0, found.stderr)
                self.assertEqual(json.loads(found.stdout), {"heading": "Dashboard", "host": False})
            finally:
                self.assertEqual(terminate(server), 0)
                shutil.rmtree(data_dir, ignore_errors=True)


class StartTest(unittest.TestCase):
    def test_without_a_usable_display(self):
        cases = [
            # No display at all: say so and serve for a browser.
            ({"DISPLAY": ""}, "No display is available, so Brindle serves for a browser instead.", None),
            # A display that cannot be reached: say so and fail.
            ({"DISPLAY": ":4321"}, 'Brindle could not open its window: the display ":4321" cannot be reached.', 1),
        ]
        for env, message, status in cases:
            with self.subTest(env=env):
                data_dir = tempfile.mkdtemp(prefix="brindle-host-")
                with subprocess.Popen([str(BRINDLE), "--data-dir", data_dir], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, env={**base_environment(), **env}) as process:
                    try:
                        if status is None:
                            self.assertEqual(process.stderr.readline().strip(), message)
                            self.assertRegex(process.stdout.readline().strip(), ADDRESS_LINE)
                            self.assertEqual(terminate(process), 0)
                        else:
                            self.assertEqual(process.wait(timeout=20), status)
                            self.assertIn(message, process.stderr.read())
                    finally:
                        terminate(process)
                        shutil.rmtree(data_dir, ignore_errors=True)

    def test_the_page_sees_the_window_hidden_and_shown_and_closing_it_stops_the_program(self):
        window = Window()
        try:
            window.run(FIRST_SCREEN + "window.seen = []; document.addEventListener('visibilitychange',"
                                      " () => window.seen.push(document.visibilityState));")
            target = window.window_id()
            xdotool("windowunmap", "--sync", target)
            self.assertEqual(window.run(UNTIL + "await until(() => window.seen.length === 1, 'hidden');"
                                        "return document.visibilityState;"), "hidden")
            xdotool("windowmap", "--sync", target)
            self.assertEqual(window.run(UNTIL + "await until(() => window.seen.length === 2, 'shown');"
                                        "return window.seen;"), ["hidden", "visible"])

            # Typed through the keyboard rather than sent to the window: the window closes on the key
            # press, and an event sent to it after that (the key release) would name a window gone.
            xdotool("windowfocus", "--sync", target)
            xdotool("key", "--clearmodifiers", "ctrl+w")
            self.assertEqual(window.process.wait(timeout=20), 0)
            # The data directory is free again: another Brindle can serve it.
            with subprocess.Popen([str(BRINDLE), "serve", "--data-dir", window.data_dir], stdout=subprocess.PIPE,
                                  text=True, env=base_environment()) as again:
                try:
                    self.assertRegex(again.stdout.readline().strip(), ADDRESS_LINE)
                finally:
                    self.assertEqual(terminate(again), 0)
        finally:
            window.close()


class InstallTest(unittest.TestCase):
    def test_install_puts_the_program_its_desktop_entry_and_icons_where_a_desktop_finds_them(self):
        build = Path(os.environ.get("BRINDLE_BUILD_DIR", ROOT / "build"))
        with tempfile.TemporaryDirectory(prefix="brindle-install-") as prefix:
            subprocess.run(["cmake", "--install", str(build), "--prefix", prefix], check=True,
                           capture_output=True)
            root = Path(prefix)
            self.assertTrue(os.access(root / "bin" / "brindle", os.X_OK))
            # The installed program finds the command line it executes in libexec.
            version = subprocess.run([str(root / "bin" / "brindle"), "--version"], capture_output=True,
                                     text=True, check=True, env=base_environment()).stdout
            self.assertRegex(version, r"^Brindle \d")
            entry = (root / "share/applications/com.vantorell.quessly.brindle.desktop").read_text()
            self.assertIn(f"Exec={root}/bin/brindle\n", entry)
            self.assertIn("Icon=com.vantorell.quessly.brindle\n", entry)
            for size in (32, 128, 256):
                icon = root / f"share/icons/hicolor/{size}x{size}/apps/com.vantorell.quessly.brindle.png"
                found = subprocess.run(["identify", "-format", "%w %h %m", str(icon)], capture_output=True,
                                       text=True, check=True).stdout
                self.assertEqual(found, f"{size} {size} PNG")


if __name__ == "__main__":
    unittest.main(verbosity=2)
