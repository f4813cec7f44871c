#!/usr/bin/env python3
"""Connecting Google in the desktop window, against the fake Google service: under Xvfb.

The system browser is a test program that writes down the consent URL it was given; the test then
plays the browser (following Google's redirect to the window's loopback capture) while the window is
hidden, and checks that the code is exchanged only once the window is shown again.
"""

import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from host_test import DISMISS_SPLASH, ROOT, UNTIL, Window, xdotool  # noqa: E402

FAKE = ROOT / "tests" / "fakes" / "fake_google.py"


def wait_for(test, what, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = test()
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError("waited in vain for " + what)


class FakeGoogle:
    def __init__(self):
        self.process = subprocess.Popen([sys.executable, str(FAKE)], stdout=subprocess.PIPE, text=True)
        self.base_url = "http://127.0.0.1:" + self.process.stdout.readline().strip()

    def control(self, name, body=None):
        data = None if name in ("requests", "tokens") else json.dumps(body or {}).encode()
        request = urllib.request.Request(self.base_url + "/_fake/" + name, data=data,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read())

    def paths(self):
        return [request["path"] for request in self.control("requests")]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class DesktopSignInTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="brindle-google-host-"))
        cls.google = FakeGoogle()
        env = cls.desktop_environment()
        env.update(cls.private_keyring(env))
        env["BRINDLE_GOOGLE_BASE_URL"] = cls.google.base_url
        cls.window = Window(extra_env=env)
        cls.window.run(DISMISS_SPLASH)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        cls.bus.terminate()
        cls.bus.wait(timeout=10)
        cls.bus.stdout.close()
        cls.google.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def desktop_environment(cls):
        """XDG directories of the test's own, whose default web browser writes down what it opens."""
        data, config, run = cls.scratch / "data", cls.scratch / "config", cls.scratch / "run"
        (data / "applications").mkdir(parents=True)
        config.mkdir()
        run.mkdir(mode=0o700)
        cls.opened = cls.scratch / "opened.txt"
        program = cls.scratch / "browser"
        program.write_text(f'#!/bin/sh\nprintf "%s" "$1" > "{cls.opened}"\n')
        program.chmod(0o755)
        (data / "applications" / "test-browser.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName=Test browser\nExec={program} %u\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        (config / "mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
            "x-scheme-handler/https=test-browser.desktop\n")
        return {"XDG_DATA_HOME": str(data), "XDG_CONFIG_HOME": str(config), "XDG_RUNTIME_DIR": str(run)}

    @classmethod
    def private_keyring(cls, env):
        """A session bus of the test's own with an unlocked gnome-keyring: the window's Secret Service."""
        full = dict(os.environ, **env)
        cls.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=full)
        address = cls.bus.stdout.readline().strip()
        full["DBUS_SESSION_BUS_ADDRESS"] = address
        subprocess.run(["gnome-keyring-daemon", "--daemonize", "--unlock", "--components=secrets"],
                       input="brindle-test", capture_output=True, text=True, env=full, timeout=20, check=True)
        return {"DBUS_SESSION_BUS_ADDRESS": address}

    @staticmethod
    def follow_consent(consent):
        """Plays the browser: consent, then Google's redirect. Answers the capture's port and page."""
        split = urllib.parse.urlsplit(consent)
        google = http.client.HTTPConnection(split.hostname, split.port, timeout=10)
        google.request("GET", split.path + "?" + split.query)
        answer = google.getresponse()
        answer.read()
        google.close()
        location = urllib.parse.urlsplit(answer.getheader("Location"))
        assert location.hostname == "127.0.0.1" and location.path == "", location
        capture = http.client.HTTPConnection(location.hostname, location.port, timeout=10)
        capture.request("GET", "/?" + location.query)
        page = capture.getresponse().read().decode()
        capture.close()
        return location.port, page

    def status(self):
        return self.window.run("return await (await fetch('/api/google')).json();")

    def test_connect_in_the_window_waits_until_the_window_is_shown(self):
        self.window.run(UNTIL + """
            window.history.pushState(null, "", "/settings/connections");
            window.dispatchEvent(new PopStateEvent("popstate"));
            const connect = await until(() => [...document.querySelectorAll("button")]
                .find(b => b.textContent === "Connect Google Account"), "the connect button");
            connect.click();
            await until(() => [...document.querySelectorAll("button")]
                .find(b => b.textContent.includes("Connecting…")), "Connecting…");""")
        consent = wait_for(lambda: self.opened.exists() and self.opened.read_text(), "the browser to open")
        self.assertTrue(consent.startswith(self.google.base_url + "/o/oauth2/v2/auth?client_id="))

        target = self.window.window_id()
        xdotool("windowunmap", "--sync", target)
        # The browser follows Google's redirect to the window's loopback capture.
        port, page = self.follow_consent(consent)
        self.assertIn("Sign-in complete", page)
        self.assertIn("Switch back to Brindle to continue.", page)
        time.sleep(1)
        self.assertNotIn("/token", self.google.paths())

        xdotool("windowmap", "--sync", target)
        wait_for(lambda: self.status()["connected"], "the connection")
        exchange = [r for r in self.google.control("requests") if r["path"] == "/token"][0]
        self.assertEqual(exchange["form"]["redirect_uri"], f"http://127.0.0.1:{port}")
        self.assertEqual(exchange["form"]["client_id"], "brindle-desktop")
        self.assertEqual(self.status()["email"], "sam.taylor@example.com")
        shown = self.window.run(UNTIL + """
            await until(() => document.body.textContent.includes("Sam Taylor · sam.taylor@example.com"),
                        "the account row");
            return !!document.querySelector("button") &&
                [...document.querySelectorAll("button")].some(b => b.textContent === "Disconnect");""")
        self.assertTrue(shown)

        tokens = self.google.control("tokens")
        log = "".join(self.window.stderr)
        files = b"".join(p.read_bytes() for p in Path(self.window.data_dir).rglob("*") if p.is_file())
        for token in tokens["access"] + tokens["refresh"]:
            self.assertNotIn(token, log)
            self.assertNotIn(token.encode(), files)


if __name__ == "__main__":
    unittest.main(verbosity=2)
