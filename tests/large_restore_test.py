#!/usr/bin/env python3
"""Restores a 1 GB export document through a running `brindle serve`, as the page does: the file is
posted to the check, both jobs are followed to their end, and the server's peak resident memory stays
far below the document's size.

BRINDLE_BIN names the program (default: build/brindle); LARGE_RESTORE_BYTES the document's size.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "support"))
from large_export import write_large_export  # noqa: E402

BRINDLE = Path(os.environ.get("BRINDLE_BIN", ROOT / "build" / "brindle"))
DOCUMENT_BYTES = int(float(os.environ.get("LARGE_RESTORE_BYTES", "1e9")))
PEAK_LIMIT_BYTES = 150 * 1024 * 1024
ADDRESS_LINE = re.compile(r"^Brindle is running at http://127\.0\.0\.1:(\d+)/\?token=(\S+)$")


class Server:
    """`brindle serve` on a data directory, spoken to over plain sockets as a browser would."""

    def __init__(self, data_directory, log):
        self.log = open(log, "w")
        self.process = subprocess.Popen(
            [str(BRINDLE), "serve", "--data-dir", str(data_directory), "--port", "0"],
            stdout=subprocess.PIPE,
            stderr=self.log,
            text=True,
            env={**os.environ, "TZ": "Europe/London"},
        )
        line = self.process.stdout.readline().strip()
        match = ADDRESS_LINE.match(line)
        if not match:
            self.stop()
            raise RuntimeError("brindle serve printed %r: %s" % (line, Path(log).read_text()))
        self.port = int(match.group(1))
        status, headers, _ = self.request("GET", "/?token=" + match.group(2), headers={})
        assert status == 200, status
        self.cookie = headers["set-cookie"].split(";")[0]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.log.close()

    def peak_resident_bytes(self):
        for line in Path("/proc/%d/status" % self.process.pid).read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
        raise RuntimeError("no VmHWM for the server")

    def request(self, method, target, body=b"", headers=None, body_file=None):
        """One request on its own connection; answers (status, headers, body)."""
        if headers is None:
            headers = {"Cookie": self.cookie, "Sec-Fetch-Site": "same-origin"}
        length = os.path.getsize(body_file) if body_file else len(body)
        head = "%s %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n" % (method, target, self.port)
        for name, value in headers.items():
            head += "%s: %s\r\n" % (name, value)
        if method != "GET":
            head += "Content-Length: %d\r\n" % length
        with socket.create_connection(("127.0.0.1", self.port), timeout=120) as connection:
            connection.sendall(head.encode() + b"\r\n" + body)
            if body_file:
                with open(body_file, "rb") as file:
                    connection.sendfile(file)
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
        head, _, payload = answer.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        names = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            names[name.strip().lower()] = value.strip()
        return status, names, payload

    def json(self, method, target, value=None, body_file=None):
        body = json.dumps(value).encode() if value is not None else b""
        headers = {"Cookie": self.cookie, "Sec-Fetch-Site": "same-origin", "Content-Type": "application/json"}
        status, _, payload = self.request(method, target, body, headers, body_file)
        return status, json.loads(payload) if payload else None

    def follow(self, started):
        """Polls a started job until it ends; answers its last state."""
        status, answer = started
        assert status == 202, (status, answer)
        job = answer["job"]
        deadline = time.monotonic() + 600
        while job["status"] == "running" and time.monotonic() < deadline:
            time.sleep(0.2)
            status, job = self.json("GET", "/api/jobs/" + job["id"])
            assert status == 200, (status, job)
        return job


class LargeRestoreTest(unittest.TestCase):
    def test_a_one_gigabyte_document_restores_in_bounded_memory(self):
        # The document, its upload, the restored store and its safety copy of the empty one.
        needed = 4 * DOCUMENT_BYTES
        free = shutil.disk_usage(tempfile.gettempdir()).free
        if free < needed:
            self.skipTest("needs %d MB of free disk, %d MB free" % (needed >> 20, free >> 20))
        with tempfile.TemporaryDirectory(prefix="brindle-large-restore-") as scratch:
            scratch = Path(scratch)
            document = scratch / "brindle-backup-large.json"
            counts = write_large_export(document, BRINDLE, DOCUMENT_BYTES)
            self.assertGreaterEqual(document.stat().st_size, DOCUMENT_BYTES)
            data = scratch / "data"
            server = Server(data, scratch / "server.log")
            try:
                checked = server.follow(
                    server.json("POST", "/api/backups/restore/check?name=large.json", body_file=document)
                )
                self.assertEqual(checked["status"], "succeeded", checked)
                self.assertEqual(checked["result"]["counts"], counts)
                self.assertEqual(checked["unit"], "bytes")
                self.assertTrue((data / "restore-pending.json").exists())

                restored = server.follow(
                    server.json(
                        "POST",
                        "/api/backups/restore",
                        {"token": checked["result"]["token"], "confirm": "RESTORE"},
                    )
                )
                self.assertEqual(restored["status"], "succeeded", restored)
                self.assertEqual(restored["result"]["counts"], counts)

                peak = server.peak_resident_bytes()
                self.assertLess(peak, PEAK_LIMIT_BYTES, "peak resident memory %.1f MB" % (peak / 1e6))
                print("peak resident memory of the server: %.1f MB" % (peak / 1e6), file=sys.stderr)
                # Nothing of the upload is left behind: no upload file, no copy of the document.
                left = sorted(p.name for p in data.iterdir() if p.name.startswith(("upload-", "restore-")))
                self.assertEqual(left, [])
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
