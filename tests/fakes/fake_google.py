#!/usr/bin/env python3
"""A fake of Google's OAuth 2.0, token, revocation, userinfo and Drive services, for tests only.

Run it as a program (`fake_google.py [--port N]`): it listens on 127.0.0.1, prints its port on the
first line of standard output and serves until it is stopped. Point Brindle at it with
BRINDLE_GOOGLE_BASE_URL=http://127.0.0.1:PORT. Tests steer it through the /_fake/ paths:

  POST /_fake/reset               forget every code, token, request, setting and Drive file
  POST /_fake/config  {..}        merge settings (see DEFAULT_CONFIG)
  POST /_fake/fail    {..}        inject a failure into the next matching request:
                                  {"path": "/token", "method": "PUT", "header": {"Content-Range":
                                  "bytes 0-"} (prefixes), "mode": "refuse" | "error" | "slow" |
                                  "drop" | "stall", "status": 503, "delay": 2.0, "after": 1048576,
                                  "times": 1 (-1: every time)}. "drop" closes the connection (on an
                                  upload chunk or a download after `after` bytes of the body);
                                  "stall" pauses `delay` seconds there; "slow" waits before answering
  GET  /_fake/requests            every request received so far (method, path, query, form, headers)
  GET  /_fake/tokens              every access and refresh token handed out
  POST /_fake/expire  {"token"}   makes an access token expire now
  POST /_fake/grant   {..}        hands out a token pair as a finished sign-in would; answers
                                  {"access_token", "refresh_token"} ("scope", "expires_in" optional)
  GET  /_fake/drive/files         every Drive file as Drive describes it with fields=*
  GET  /_fake/drive/content?id=   a Drive file's content
  GET  /_fake/drive/sessions      the resumable upload sessions (id, received, total, file)
  GET  /_fake/gmail/messages      every message Gmail sent, parsed with Python's email package (see
                                  gmail_summary)
  GET  /_fake/calendar            the calendars {id, summary, primary, accessRole} and their events
                                  (every event as inserted or replaced, with "status")
  POST /_fake/calendar/add {..}   adds a calendar to the user's list: id, summary, accessRole ("owner")
  POST /_fake/drive/create {..}   puts a file in Drive: name, parents (["appDataFolder"]),
                                  appProperties, mimeType, content (text), modifiedTime (optional)

Drive keeps what it is sent as Drive does: files with ids, createdTime and modifiedTime (set at each
change of content or metadata), `appProperties` merged on update (null removes a key) and limited to
124 bytes of UTF-8 per key and value, multipart and simple uploads refused with 413 above 5 MB, and
resumable sessions (Location, chunks with Content-Range, 308 with the Range kept, which is a multiple
of 256 KiB until the last byte, status queries with "bytes */TOTAL"). Content lives in temporary files,
so a large upload or download keeps this process's memory flat.

The answers have Google's shapes: token errors are {"error": ..., "error_description": ...}, API
errors {"error": {"code": ..., "message": ..., "status": ...}}, Drive's also with "errors".
"""

import argparse
import base64
import hashlib
import json
import os
import re
import secrets
import shutil
import signal
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlencode, urlsplit

DEFAULT_CONFIG = {
    # What the consent page does: "allow" redirects with a code, "deny" with error=access_denied,
    # "empty" with neither.
    "consent": "allow",
    "email": "sam.taylor@example.com",
    "name": "Sam Taylor",  # None leaves "name" out of the userinfo answer
    "expires_in": 3599,
    "issue_refresh_token": True,  # a code exchange answers a refresh_token
    "rotate_refresh_token": False,  # a refresh answers a new refresh_token too
    # Registered clients: id -> secret. A client not listed is accepted with any secret.
    "clients": {},
    # Seconds added to this machine's clock for Drive's times (a Drive whose clock differs).
    "drive_clock_offset": 0,
}

ALL_SCOPES = " ".join("https://www.googleapis.com/auth/" + name for name in (
    "drive.appdata", "spreadsheets", "calendar", "gmail.send", "userinfo.email", "userinfo.profile"))
DRIVE_SCOPE = "https://www.googleapis.com/auth/drive.appdata"

SIMPLE_UPLOAD_LIMIT = 5 * 1024 * 1024  # multipart and media uploads: 5 MB of content at most
APP_PROPERTY_BYTES = 124  # key and value of one app property, in UTF-8
UPLOAD_GRANULE = 256 * 1024  # a resumable session keeps whole multiples of this until the end
PIECE = 1 << 20  # bodies move this much at a time
DEFAULT_FILE_FIELDS = {"kind": None, "id": None, "name": None, "mimeType": None}


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def rfc3339(ms):
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(ms // 1000)) + ".%03dZ" % (ms % 1000)


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.directory = tempfile.mkdtemp(prefix="brindle-fake-drive-")
        self.reset()

    def reset(self):
        self.config = json.loads(json.dumps(DEFAULT_CONFIG))
        self.codes = {}  # code -> grant (client_id, redirect_uri, challenge, scope, used)
        self.access = {}  # access token -> {expires, refresh, scope}
        self.refresh = {}  # refresh token -> {client_id, scope, revoked}
        self.failures = []
        self.requests = []
        self.files = {}  # Drive file id -> file, in the order of creation
        self.sessions = {}  # upload id -> resumable session
        self.last_drive_time = 0
        self.content_serial = 0
        self.gmail_messages = []  # what Gmail was asked to send, as gmail_summary describes it
        self.calendar = calendar_state(self.config["email"])
        for name in os.listdir(self.directory):
            os.remove(os.path.join(self.directory, name))

    def take_failure(self, method, path, headers):
        for failure in self.failures:
            if failure.get("path", path) != path or failure.get("method", method).upper() != method:
                continue
            if any(not (headers.get(name) or "").startswith(prefix)
                   for name, prefix in failure.get("header", {}).items()):
                continue
            if failure.get("times", 1) == 0:
                continue
            if failure.get("times", 1) > 0:
                failure["times"] = failure.get("times", 1) - 1
            return dict(failure)
        return None

    # -- Drive ----------------------------------------------------------------------------------

    def drive_time(self):
        """Drive's clock, strictly increasing so that every change has a later modifiedTime."""
        now = int((time.time() + float(self.config.get("drive_clock_offset", 0))) * 1000)
        self.last_drive_time = max(now, self.last_drive_time + 1)
        return rfc3339(self.last_drive_time)

    def new_content_path(self, prefix):
        self.content_serial += 1
        return os.path.join(self.directory, "%s-%d" % (prefix, self.content_serial))

    def set_content(self, file, path, size):
        old = file.get("path")
        file["path"], file["size"] = path, size
        if old and old != path and os.path.exists(old):
            os.remove(old)  # a download under way keeps reading the file it opened

    def create_file(self, metadata, media_type, path=None, size=0):
        file_id = "1" + secrets.token_urlsafe(24)
        now = self.drive_time()
        file = {"id": file_id, "name": "Untitled", "mimeType": media_type or "application/octet-stream",
                "parents": ["root"], "appProperties": {}, "createdTime": now, "modifiedTime": now}
        if path is None:
            path = self.new_content_path(file_id)
            open(path, "wb").close()
        self.set_content(file, path, size)
        apply_metadata(file, metadata, creating=True)
        self.files[file_id] = file
        return file


def new_token(prefix):
    return prefix + secrets.token_urlsafe(24)


def resource(file):
    """A file as Drive describes it with fields=*."""
    space = "appDataFolder" if "appDataFolder" in file["parents"] else "drive"
    described = {"kind": "drive#file", "id": file["id"], "name": file["name"], "mimeType": file["mimeType"],
                 "parents": list(file["parents"]), "spaces": [space], "createdTime": file["createdTime"],
                 "modifiedTime": file["modifiedTime"], "size": str(file["size"])}
    if file["appProperties"]:  # Drive leaves out what is empty
        described["appProperties"] = dict(file["appProperties"])
    return described


def parse_fields(text):
    """A `fields` selector ("files(id,appProperties),nextPageToken") as {name: sub-selector or None}."""
    fields, depth, start = {}, 0, 0
    text = text.replace(" ", "")

    def add(item):
        if not item:
            return
        if "(" in item:
            if not item.endswith(")"):
                raise ValueError(item)
            fields[item[:item.index("(")]] = parse_fields(item[item.index("(") + 1:-1])
        else:
            fields[item] = None

    for index, char in enumerate(text):
        if char == "(":
            depth += 1
        elif char == ")":
            depth -= 1
        elif char == "," and depth == 0:
            add(text[start:index])
            start = index + 1
    if depth != 0:
        raise ValueError(text)
    add(text[start:])
    return fields


def project(value, fields):
    if fields is None or "*" in fields:
        return value
    if isinstance(value, list):
        return [project(each, fields) for each in value]
    return {name: project(value[name], sub) for name, sub in fields.items() if name in value}


def property_problem(properties):
    """Why Drive would refuse these app properties, or None."""
    if not isinstance(properties, dict):
        return "Invalid value for appProperties."
    for key, value in properties.items():
        if value is not None and not isinstance(value, str):
            return "Invalid value for appProperties: %s." % key
        if len(key.encode("utf-8")) + len((value or "").encode("utf-8")) > APP_PROPERTY_BYTES:
            return ("Properties and app properties are limited to %d bytes in size, including both key "
                    "and value, encoded in UTF-8. The property %s exceeds this limit."
                    % (APP_PROPERTY_BYTES, key))
    return None


def apply_metadata(file, metadata, creating):
    for name in ("name", "mimeType"):
        if isinstance(metadata.get(name), str):
            file[name] = metadata[name]
    if creating and isinstance(metadata.get("parents"), list):
        file["parents"] = list(metadata["parents"])
    if "appProperties" in metadata:
        if metadata["appProperties"] is None:
            file["appProperties"] = {}
        for key, value in (metadata["appProperties"] or {}).items():
            if value is None:
                file["appProperties"].pop(key, None)
            else:
                file["appProperties"][key] = value


QUERY_TOKEN = re.compile(r"\s*(?:'((?:[^'\\]|\\.)*)'|(!=|=)|([A-Za-z_][A-Za-z0-9_]*))")


def parse_query(text):
    """The `q` of files.list, as far as name, mimeType, parents and trashed go: a predicate."""
    tokens, position = [], 0
    while position < len(text.rstrip()):
        match = QUERY_TOKEN.match(text, position)
        if not match or match.end() == position:
            raise ValueError(text)
        quoted, operator, word = match.groups()
        if quoted is not None:
            tokens.append(("text", re.sub(r"\\(.)", r"\1", quoted)))
        else:
            tokens.append(("op", operator) if operator else ("word", word))
        position = match.end()
    terms = []
    while tokens:
        if len(tokens) >= 3 and tokens[0] == ("word", "trashed") and tokens[1][0] == "op" and \
                tokens[2] in (("word", "true"), ("word", "false")):
            wanted = tokens[2][1] == "true"
            terms.append(lambda file, wanted=wanted: not wanted)  # nothing here is ever trashed
        elif len(tokens) >= 3 and tokens[0][0] == "word" and tokens[0][1] in ("name", "mimeType") and \
                tokens[1][0] == "op" and tokens[2][0] == "text":
            field, equal, value = tokens[0][1], tokens[1][1] == "=", tokens[2][1]
            terms.append(lambda file, f=field, e=equal, v=value: (file[f] == v) == e)
        elif len(tokens) >= 3 and tokens[0] == ("word", "name") and tokens[1] == ("word", "contains") and \
                tokens[2][0] == "text":
            # Drive matches a prefix of the name's words; a prefix of the whole name is enough here.
            terms.append(lambda file, v=tokens[2][1]: file["name"].startswith(v))
        elif len(tokens) >= 3 and tokens[0][0] == "text" and tokens[1] == ("word", "in") and \
                tokens[2] == ("word", "parents"):
            parent = tokens[0][1]
            terms.append(lambda file, p=parent: p in file["parents"])
        else:
            raise ValueError(text)
        tokens = tokens[3:]
        if tokens:
            if tokens[0] != ("word", "and"):
                raise ValueError(text)
            tokens = tokens[1:]
            if not tokens:
                raise ValueError(text)
    return lambda file: all(term(file) for term in terms)


DRIVE_PAGE_SIZE, DRIVE_LARGEST_PAGE = 100, 1000


def drive_page(found, query):
    """The page of a files.list that `pageSize` and `pageToken` ask for, as Drive pages its lists (100
    files unless asked, 1000 at most), and the token of the next page (None after the last); None for
    a page size or token Drive would refuse."""
    try:
        size = int(query.get("pageSize") or DRIVE_PAGE_SIZE)
        start = int(query["pageToken"][len("page-"):]) if query.get("pageToken") else 0
    except ValueError:
        return None
    if size < 1 or start < 0 or (query.get("pageToken") and not query["pageToken"].startswith("page-")):
        return None
    size = min(size, DRIVE_LARGEST_PAGE)
    rest = found[start + size:]
    return found[start:start + size], ("page-%d" % (start + size)) if rest else None


CONTENT_RANGE = re.compile(r"^bytes (?:\*|(\d+)-(\d+))/(\*|\d+)$")


class Body:
    """A request's body, read a piece at a time (a Content-Length or chunked)."""

    def __init__(self, rfile, headers):
        self.rfile = rfile
        self.chunked = "chunked" in (headers.get("Transfer-Encoding") or "").lower()
        self.left = 0 if self.chunked else int(headers.get("Content-Length") or 0)
        self.finished = not self.chunked and self.left == 0
        self.broken = False  # the sender went away before the end

    def read(self, size=PIECE):
        if self.finished:
            return b""
        if self.chunked and self.left == 0:
            line = self.rfile.readline()
            try:
                self.left = int(line.split(b";")[0].strip(), 16)
            except ValueError:
                self.finished = self.broken = True
                return b""
            if self.left == 0:
                while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                    pass
                self.finished = True
                return b""
        data = self.rfile.read(min(size, self.left))
        self.left -= len(data)
        if not data:
            self.finished = self.broken = True
        elif self.left == 0 and self.chunked:
            self.rfile.readline()
        elif self.left == 0:
            self.finished = True
        return data

    def read_all(self, limit):
        """The whole body, or None (with the rest read and dropped) when it is larger than `limit`."""
        parts, size = [], 0
        while True:
            data = self.read()
            if not data:
                return b"".join(parts)
            size += len(data)
            if size > limit:
                self.drain()
                return None
            parts.append(data)

    def drain(self):
        while self.read():
            pass


def parse_multipart(content_type, body):
    """The parts of a multipart/related or multipart/form-data body: [(headers, data)]."""
    match = re.search(r'boundary="?([^";]+)"?', content_type or "")
    if not match or not content_type.startswith("multipart/"):
        raise ValueError("not multipart")
    delimiter = b"--" + match.group(1).encode("latin-1")
    parts = []
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break
        chunk = chunk[2:] if chunk.startswith(b"\r\n") else chunk
        head, _, data = chunk.partition(b"\r\n\r\n")
        headers = {}
        for line in head.decode("latin-1").split("\r\n"):
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        parts.append((headers, data[:-2] if data.endswith(b"\r\n") else data))
    return parts


# The Calendar v3 part is below, after the handler; the state needs its starting calendars.
CALENDAR_BASE = "/calendar/v3/"
CALENDAR_SCOPE = "https://www.googleapis.com/auth/calendar"
CALENDAR_ROLES = ["freeBusyReader", "reader", "writer", "owner"]


def calendar_state(email):
    primary = {"id": email, "summary": email, "primary": True, "accessRole": "owner",
               "timeZone": "Europe/London"}
    return {"calendars": [primary], "events": {email: {}}, "serial": 0}


STATE = State()


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that goes away mid-answer (a timeout, a test's drop) is no fault of the fake's.
        if isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeGoogle/1"

    def log_message(self, format, *args):
        pass

    # -- plumbing -----------------------------------------------------------------------------

    def read_body(self):
        return (self.body.read_all(64 << 20) or b"").decode("utf-8")

    def answer(self, status, body, content_type="application/json; charset=utf-8", headers=()):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(status)
        if data or status not in (204, 308):
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def answer_json(self, status, value):
        self.answer(status, json.dumps(value, indent=2))

    def oauth_error(self, status, error, description):
        self.answer_json(status, {"error": error, "error_description": description})

    def api_error(self, status, message, reason):
        self.answer_json(status, {"error": {"code": status, "message": message, "status": reason}})

    def drive_error(self, status, reason, message):
        self.body.drain()
        statuses = {400: "INVALID_ARGUMENT", 401: "UNAUTHENTICATED", 403: "PERMISSION_DENIED",
                    404: "NOT_FOUND", 413: "FAILED_PRECONDITION", 416: "OUT_OF_RANGE",
                    429: "RESOURCE_EXHAUSTED", 500: "INTERNAL", 503: "UNAVAILABLE"}
        self.answer_json(status, {"error": {
            "code": status, "message": message, "status": statuses.get(status, "UNKNOWN"),
            "errors": [{"domain": "global", "reason": reason, "message": message}]}})

    def drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    def handle_any(self, method):
        url = urlsplit(self.path)
        self.body = Body(self.rfile, self.headers)
        self.fault = None
        query = {k: v[0] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        if url.path.startswith("/_fake/"):
            return self.control(url.path, query, self.read_body())

        drive = url.path.startswith(("/drive/", "/upload/drive/"))
        form = {}
        self.text_body = ""
        if method == "POST" and not drive:
            body = self.read_body()
            self.text_body = body
            if "application/x-www-form-urlencoded" in (self.headers.get("Content-Type") or ""):
                form = {k: v[0] for k, v in parse_qs(body, keep_blank_values=True).items()}

        with STATE.lock:
            STATE.requests.append({
                "method": method, "path": url.path, "query": query, "form": form,
                "headers": {k: v for k, v in self.headers.items()},
            })
            failure = STATE.take_failure(method, url.path, self.headers)
        if failure:
            mode = failure.get("mode")
            if mode == "slow":
                time.sleep(float(failure.get("delay", 2.0)))
            elif mode in ("drop", "stall") and drive and "after" in failure:
                self.fault = failure  # the upload or download stops there
            elif mode == "stall":
                time.sleep(float(failure.get("delay", 2.0)))
            elif mode == "drop":
                return self.drop()
            elif mode == "error":
                status = int(failure.get("status", 503))
                if drive:
                    return self.drive_error(status, "backendError" if status >= 500 else "failed",
                                            "The service is currently unavailable.")
                return self.api_error(status, "The service is currently unavailable.", "UNAVAILABLE")
            elif mode == "refuse":
                if url.path.startswith("/oauth2/"):
                    return self.api_error(401, "Request had invalid authentication credentials.",
                                          "UNAUTHENTICATED")
                return self.oauth_error(400, "invalid_grant", "Bad Request")

        if drive:
            return self.drive(method, url.path, query)
        if url.path.startswith(CALENDAR_BASE):
            return self.calendar(method, url.path, query)
        routes = {
            ("GET", "/o/oauth2/v2/auth"): self.authorize,
            ("POST", "/token"): self.token,
            ("POST", "/revoke"): self.revoke,
            ("GET", "/oauth2/v2/userinfo"): self.userinfo,
            ("POST", GMAIL_SEND_PATH): self.gmail_send,
        }
        route = routes.get((method, url.path))
        if not route:
            self.body.drain()
            return self.api_error(404, "Not Found", "NOT_FOUND")
        return route(query, form)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_PATCH(self):
        self.handle_any("PATCH")

    def do_DELETE(self):
        self.handle_any("DELETE")

    # -- Gmail --------------------------------------------------------------------------------

    def gmail_send(self, query, form):
        """users.messages.send with a JSON body {"raw": base64url of the RFC 822 message}."""
        with STATE.lock:
            access = self.bearer_access()
        if not access:
            return self.api_error(401, "Request had invalid authentication credentials.",
                                  "UNAUTHENTICATED")
        if GMAIL_SEND_SCOPE not in access["scope"].split():
            return self.api_error(403, "Request had insufficient authentication scopes.",
                                  "PERMISSION_DENIED")
        if len(self.text_body) > GMAIL_MESSAGE_LIMIT * 4 // 3 + 64:
            return self.api_error(413, "Request payload size exceeds the limit: %d bytes." %
                                  GMAIL_MESSAGE_LIMIT, "FAILED_PRECONDITION")
        try:
            raw = json.loads(self.text_body).get("raw")
        except (ValueError, AttributeError):
            raw = None
        if not isinstance(raw, str) or not raw:
            return self.api_error(400, "Invalid JSON payload received.", "INVALID_ARGUMENT")
        message_bytes = gmail_decode(raw)
        if message_bytes is None:
            return self.api_error(400, "Invalid value for ByteString: " + raw[:20], "INVALID_ARGUMENT")
        summary = gmail_summary(raw, message_bytes)
        if not (summary["to"] or summary["cc"] or summary["bcc"]):
            return self.api_error(400, "Recipient address required", "INVALID_ARGUMENT")
        with STATE.lock:
            summary["id"] = "%016x" % (len(STATE.gmail_messages) + 0x18d0000000000000)
            STATE.gmail_messages.append(summary)
        return self.answer_json(200, {"id": summary["id"], "threadId": summary["id"],
                                      "labelIds": ["SENT"]})

    # -- the control paths --------------------------------------------------------------------

    def control(self, path, query, body):
        value = json.loads(body) if body else {}
        if path == "/_fake/drive/content":
            return self.send_content(query.get("id", ""))
        with STATE.lock:
            if path == "/_fake/reset":
                STATE.reset()
                return self.answer_json(200, {})
            if path == "/_fake/config":
                STATE.config.update(value)
                return self.answer_json(200, STATE.config)
            if path == "/_fake/fail":
                STATE.failures.append(value)
                return self.answer_json(200, {})
            if path == "/_fake/requests":
                return self.answer_json(200, STATE.requests)
            if path == "/_fake/tokens":
                return self.answer_json(200, {"access": list(STATE.access), "refresh": list(STATE.refresh)})
            if path == "/_fake/expire":
                STATE.access[value["token"]]["expires"] = 0
                return self.answer_json(200, {})
            if path == "/_fake/grant":
                return self.answer_json(200, self.grant(value))
            if path == "/_fake/drive/files":
                return self.answer_json(200, [resource(file) for file in STATE.files.values()])
            if path == "/_fake/drive/sessions":
                return self.answer_json(200, [
                    {"id": upload_id, "received": session["received"], "total": session["total"],
                     "file": session["done"] or session["target"]}
                    for upload_id, session in STATE.sessions.items()])
            if path == "/_fake/gmail/messages":
                return self.answer_json(200, STATE.gmail_messages)
            if path == "/_fake/drive/create":
                return self.answer_json(200, self.seed_file(value))
            if path.startswith("/_fake/calendar"):
                return self.calendar_control(path, value)
        return self.api_error(404, "Not Found", "NOT_FOUND")

    def grant(self, value):
        scope = value.get("scope", ALL_SCOPES)
        expires_in = value.get("expires_in", STATE.config["expires_in"])
        access, refresh = new_token("ya29.fake-"), new_token("1//fake-")
        STATE.refresh[refresh] = {"client_id": "desktop-test-client", "scope": scope, "revoked": False}
        STATE.access[access] = {"expires": time.time() + expires_in, "refresh": refresh, "scope": scope}
        return {"access_token": access, "refresh_token": refresh}

    def seed_file(self, value):
        metadata = {"name": value.get("name", "Untitled"), "parents": value.get("parents", ["appDataFolder"]),
                    "appProperties": value.get("appProperties", {})}
        file = STATE.create_file(metadata, value.get("mimeType"))
        content = value.get("content", "").encode("utf-8")
        with open(file["path"], "wb") as out:
            out.write(content)
        file["size"] = len(content)
        if "modifiedTime" in value:
            file["modifiedTime"] = value["modifiedTime"]
        return resource(file)

    def send_content(self, file_id):
        with STATE.lock:
            file = STATE.files.get(file_id)
            source = open(file["path"], "rb") if file else None
        if not source:
            return self.api_error(404, "Not Found", "NOT_FOUND")
        with source:
            size = os.fstat(source.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            if size:
                self.connection.sendfile(source, 0, size)

    # -- Google's sign-in endpoints -----------------------------------------------------------

    def authorize(self, query, form):
        needed = ["client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                  "code_challenge_method"]
        missing = [name for name in needed if not query.get(name)]
        if missing or query["response_type"] != "code" or query["code_challenge_method"] != "S256":
            reason = "Missing required parameter: " + missing[0] if missing else "Invalid parameter value"
            page = "<html><body><h1>Error 400: invalid_request</h1><p>%s</p></body></html>" % reason
            return self.answer(400, page, "text/html; charset=utf-8")
        redirect = query["redirect_uri"]
        with STATE.lock:
            consent = STATE.config["consent"]
            params = {}
            if consent == "allow":
                code = new_token("4/0fake-")
                STATE.codes[code] = {
                    "client_id": query["client_id"], "redirect_uri": redirect,
                    "challenge": query["code_challenge"], "scope": query["scope"], "used": False,
                }
                params = {"code": code, "scope": query["scope"]}
            elif consent == "deny":
                params = {"error": "access_denied"}
        location = redirect + ("?" + urlencode(params) if params else "")
        self.answer(302, "", "text/html; charset=utf-8", [("Location", location)])

    def check_client(self, form):
        secret = STATE.config["clients"].get(form.get("client_id", ""))
        return secret is None or secret == form.get("client_secret")

    def token(self, query, form):
        grant = form.get("grant_type")
        with STATE.lock:
            if not form.get("client_id") or not self.check_client(form):
                return self.oauth_error(401, "invalid_client", "Unauthorized")
            if grant == "authorization_code":
                return self.exchange(form)
            if grant == "refresh_token":
                return self.refresh_grant(form)
        return self.oauth_error(400, "unsupported_grant_type", "Invalid grant_type: " + str(grant))

    def exchange(self, form):
        code = STATE.codes.get(form.get("code", ""))
        if not code or code["used"]:
            return self.oauth_error(400, "invalid_grant", "Bad Request")
        if code["client_id"] != form.get("client_id"):
            return self.oauth_error(401, "unauthorized_client", "Unauthorized")
        if code["redirect_uri"] != form.get("redirect_uri"):
            return self.oauth_error(400, "redirect_uri_mismatch", "Bad Request")
        verifier = form.get("code_verifier", "")
        if not verifier or s256(verifier) != code["challenge"]:
            return self.oauth_error(400, "invalid_grant", "Invalid code verifier.")
        code["used"] = True
        access = new_token("ya29.fake-")
        answer = {"access_token": access, "expires_in": STATE.config["expires_in"],
                  "scope": code["scope"], "token_type": "Bearer"}
        refresh = None
        if STATE.config["issue_refresh_token"]:
            refresh = new_token("1//fake-")
            STATE.refresh[refresh] = {"client_id": code["client_id"], "scope": code["scope"], "revoked": False}
            answer["refresh_token"] = refresh
        STATE.access[access] = {"expires": time.time() + STATE.config["expires_in"], "refresh": refresh,
                                "scope": code["scope"]}
        return self.answer_json(200, answer)

    def refresh_grant(self, form):
        refresh = STATE.refresh.get(form.get("refresh_token", ""))
        if not refresh or refresh["revoked"] or refresh["client_id"] != form.get("client_id"):
            return self.oauth_error(400, "invalid_grant", "Token has been expired or revoked.")
        access = new_token("ya29.fake-")
        STATE.access[access] = {"expires": time.time() + STATE.config["expires_in"],
                                "refresh": form["refresh_token"], "scope": refresh["scope"]}
        answer = {"access_token": access, "expires_in": STATE.config["expires_in"],
                  "scope": refresh["scope"], "token_type": "Bearer"}
        if STATE.config["rotate_refresh_token"]:
            rotated = new_token("1//fake-")
            STATE.refresh[rotated] = dict(refresh)
            answer["refresh_token"] = rotated
        return self.answer_json(200, answer)

    def revoke(self, query, form):
        token = query.get("token") or form.get("token") or ""
        with STATE.lock:
            if token in STATE.access:
                refresh = STATE.access.pop(token)["refresh"]
            elif token in STATE.refresh:
                refresh = token
            else:
                return self.oauth_error(400, "invalid_token", "Token expired or revoked")
            # Revoking either token ends the whole grant.
            if refresh in STATE.refresh:
                STATE.refresh[refresh]["revoked"] = True
                for other in [a for a, v in STATE.access.items() if v["refresh"] == refresh]:
                    del STATE.access[other]
        self.answer(200, "", "text/html; charset=utf-8")

    def bearer_access(self):
        """The live access grant the request's Authorization header names, or None."""
        header = self.headers.get("Authorization") or ""
        token = header[len("Bearer "):] if header.startswith("Bearer ") else ""
        access = STATE.access.get(token)
        return access if access and access["expires"] >= time.time() else None

    def userinfo(self, query, form):
        with STATE.lock:
            if not self.bearer_access():
                return self.api_error(401, "Request had invalid authentication credentials. Expected OAuth 2 "
                                      "access token, login cookie or other valid authentication credential.",
                                      "UNAUTHENTICATED")
            info = {"id": "104729318562001948213", "email": STATE.config["email"], "verified_email": True,
                    "picture": "https://example.com/photo.jpg"}
            if STATE.config["name"] is not None:
                info["name"] = STATE.config["name"]
                info["given_name"] = STATE.config["name"].split(" ")[0]
        self.answer_json(200, info)

    # -- Drive --------------------------------------------------------------------------------

    def drive(self, method, path, query):
        upload = path.startswith("/upload/")
        rest = path[len("/upload/drive/v3/files" if upload else "/drive/v3/files"):]
        if not path.startswith("/upload/drive/v3/files" if upload else "/drive/v3/files") or \
                (rest and not rest.startswith("/")) or "/" in rest[1:]:
            return self.drive_error(404, "notFound", "Not Found")
        file_id = rest[1:] or None
        # The session address is the session's credential.
        if upload and method == "PUT" and "upload_id" in query:
            return self.upload_chunk(query["upload_id"])

        with STATE.lock:
            access = self.bearer_access()
        if not access:
            return self.drive_error(401, "authError", "Request had invalid authentication credentials. "
                                    "Expected OAuth 2 access token, login cookie or other valid "
                                    "authentication credential.")
        if DRIVE_SCOPE not in access["scope"].split():
            return self.drive_error(403, "insufficientPermissions",
                                    "Request had insufficient authentication scopes.")
        try:
            fields = parse_fields(query["fields"]) if "fields" in query else None
        except ValueError:
            return self.drive_error(400, "invalidParameter", "Invalid field selection " + query["fields"])

        if upload:
            kind = query.get("uploadType")
            if (method, bool(file_id)) not in (("POST", False), ("PATCH", True)) or \
                    kind not in ("resumable", "multipart", "media"):
                return self.drive_error(400, "badRequest", "Invalid upload request.")
            if kind == "resumable":
                return self.start_session(path, file_id, fields)
            return self.simple_upload(kind, file_id, fields)
        if method == "GET" and not file_id:
            return self.list_files(query, fields)
        if method == "POST" and not file_id:
            return self.create_metadata_only(fields)
        if method == "GET":
            return self.get_file(file_id, query, fields)
        if method == "PATCH":
            return self.update_metadata(file_id, fields)
        if method == "DELETE":
            return self.delete_file(file_id)
        return self.drive_error(405, "methodNotAllowed", "Method Not Allowed")

    def answer_file(self, file, fields):
        self.answer_json(200, project(resource(file), fields if fields is not None else DEFAULT_FILE_FIELDS))

    def read_metadata(self):
        """The JSON metadata of the body ({} when empty), or None after answering why not."""
        data = self.body.read_all(1 << 20)
        try:
            metadata = json.loads(data) if data else {}
            if not isinstance(metadata, dict):
                raise ValueError("not an object")
        except ValueError:
            self.drive_error(400, "parseError", "Invalid JSON payload received.")
            return None
        return self.checked_metadata(metadata)

    def checked_metadata(self, metadata):
        problem = property_problem(metadata.get("appProperties") or {})
        if problem:
            self.drive_error(400, "invalidProperty", problem)
            return None
        return metadata

    def not_writable(self, metadata, file_id):
        if file_id and "parents" in metadata:
            self.drive_error(403, "fieldNotWritable", "The parents field is not directly writable in update "
                             "requests. Use the addParents and removeParents parameters instead.")
            return True
        return False

    def list_files(self, query, fields):
        spaces = (query.get("spaces") or "drive").split(",")
        try:
            matches = parse_query(query["q"]) if query.get("q") else (lambda file: True)
        except ValueError:
            return self.drive_error(400, "invalid", "Invalid Value")
        order = (query.get("orderBy") or "").split(",")[0].strip()
        with STATE.lock:
            found = [resource(file) for file in STATE.files.values() if matches(file)]
        found = [file for file in found if file["spaces"][0] in spaces]
        if order:
            key, _, direction = order.partition(" ")
            if key not in ("createdTime", "modifiedTime", "name"):
                return self.drive_error(400, "invalid", "Invalid Value")
            found.sort(key=lambda file: file[key], reverse=direction.strip() == "desc")
        paged = drive_page(found, query)
        if paged is None:
            return self.drive_error(400, "invalid", "Invalid Value")
        found, next_token = paged
        answer = {"kind": "drive#fileList", "incompleteSearch": False, "files": found}
        if next_token:
            answer["nextPageToken"] = next_token
        if fields is None:
            answer["files"] = project(found, DEFAULT_FILE_FIELDS)
        self.answer_json(200, project(answer, fields))

    def create_metadata_only(self, fields):
        metadata = self.read_metadata()
        if metadata is None:
            return
        with STATE.lock:
            file = STATE.create_file(metadata, metadata.get("mimeType"))
            return self.answer_file(file, fields)

    def get_file(self, file_id, query, fields):
        with STATE.lock:
            file = STATE.files.get(file_id)
            if file and query.get("alt") == "media":
                source, media_type = open(file["path"], "rb"), file["mimeType"]
            elif file:
                return self.answer_file(file, fields)
        if not file:
            return self.drive_error(404, "notFound", "File not found: %s." % file_id)
        with source:
            self.send_media(source, media_type)

    def send_media(self, source, media_type):
        size = os.fstat(source.fileno()).st_size
        start, end = 0, size - 1
        match = re.match(r"^bytes=(\d+)-(\d*)$", self.headers.get("Range") or "")
        if match:
            start = int(match.group(1))
            end = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
            if start >= size:
                return self.answer(416, "", headers=[("Content-Range", "bytes */%d" % size)])
        self.send_response(206 if match else 200)
        self.send_header("Content-Type", media_type)
        self.send_header("Content-Length", str(end - start + 1))
        if match:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        position = start
        if self.fault:
            stop = min(end + 1, start + int(self.fault["after"]))
            if stop > position:
                self.connection.sendfile(source, position, stop - position)
            position = stop
            if self.fault["mode"] == "drop":
                return self.drop()
            time.sleep(float(self.fault.get("delay", 2.0)))
        if end + 1 > position:
            self.connection.sendfile(source, position, end + 1 - position)

    def update_metadata(self, file_id, fields):
        metadata = self.read_metadata()
        if metadata is None or self.not_writable(metadata, file_id):
            return
        with STATE.lock:
            file = STATE.files.get(file_id)
            if file:
                apply_metadata(file, metadata, creating=False)
                file["modifiedTime"] = STATE.drive_time()
                return self.answer_file(file, fields)
        return self.drive_error(404, "notFound", "File not found: %s." % file_id)

    def delete_file(self, file_id):
        self.body.drain()
        with STATE.lock:
            file = STATE.files.pop(file_id, None)
            if file and os.path.exists(file["path"]):
                os.remove(file["path"])
        if not file:
            return self.drive_error(404, "notFound", "File not found: %s." % file_id)
        self.answer(204, b"")

    def simple_upload(self, kind, file_id, fields):
        """uploadType=multipart (metadata and content) or media (content only), 5 MB at most."""
        # The metadata part and the boundaries get some room beyond the content's limit.
        data = self.body.read_all(SIMPLE_UPLOAD_LIMIT + (1 << 20) if kind == "multipart" else SIMPLE_UPLOAD_LIMIT)
        if data is None:
            return self.drive_error(413, "uploadTooLarge", "The upload is too large for uploadType=%s: use "
                                    "a resumable upload above 5 MB." % kind)
        metadata, content = {}, data
        media_type = self.headers.get("Content-Type")
        if kind == "multipart":
            try:
                parts = parse_multipart(self.headers.get("Content-Type"), data)
                if len(parts) != 2:
                    raise ValueError("two parts expected")
                metadata = json.loads(parts[0][1] or b"{}")
                if not isinstance(metadata, dict):
                    raise ValueError("not an object")
            except ValueError:
                return self.drive_error(400, "badContent", "Invalid multipart request.")
            content, media_type = parts[1][1], parts[1][0].get("content-type")
            if len(content) > SIMPLE_UPLOAD_LIMIT:
                return self.drive_error(413, "uploadTooLarge", "The upload is too large for "
                                        "uploadType=multipart: use a resumable upload above 5 MB.")
        if self.checked_metadata(metadata) is None or self.not_writable(metadata, file_id):
            return
        with STATE.lock:
            path = STATE.new_content_path("upload")
            with open(path, "wb") as out:
                out.write(content)
            if not file_id:
                return self.answer_file(STATE.create_file(metadata, media_type, path, len(content)), fields)
            file = STATE.files.get(file_id)
            if file:
                self.replace_content(file, metadata, media_type, path, len(content))
                return self.answer_file(file, fields)
            os.remove(path)
        return self.drive_error(404, "notFound", "File not found: %s." % file_id)

    def replace_content(self, file, metadata, media_type, path, size):
        STATE.set_content(file, path, size)
        if media_type and "mimeType" not in metadata:
            file["mimeType"] = media_type
        apply_metadata(file, metadata, creating=False)
        file["modifiedTime"] = STATE.drive_time()

    def start_session(self, path, file_id, fields):
        metadata = self.read_metadata()
        if metadata is None or self.not_writable(metadata, file_id):
            return
        total = self.headers.get("X-Upload-Content-Length")
        with STATE.lock:
            if file_id and file_id not in STATE.files:
                return self.drive_error(404, "notFound", "File not found: %s." % file_id)
            upload_id = secrets.token_urlsafe(32)
            session = {"target": file_id, "metadata": metadata, "fields": fields, "received": 0,
                       "total": int(total) if total and total.isdigit() else None, "done": None,
                       "media_type": self.headers.get("X-Upload-Content-Type"),
                       "path": STATE.new_content_path("session")}
            open(session["path"], "wb").close()
            STATE.sessions[upload_id] = session
        location = "http://%s%s?%s" % (self.headers.get("Host"), path,
                                       urlencode({"uploadType": "resumable", "upload_id": upload_id}))
        self.answer(200, b"", headers=[("Location", location), ("X-GUploader-UploadID", upload_id)])

    def answer_incomplete(self, session):
        headers = [("Range", "bytes=0-%d" % (session["received"] - 1))] if session["received"] else []
        self.answer(308, b"", headers=headers)

    def upload_chunk(self, upload_id):
        with STATE.lock:
            session = STATE.sessions.get(upload_id)
        if not session:
            return self.drive_error(404, "notFound", "The upload session was not found.")
        content_range = self.headers.get("Content-Range")
        length = int(self.headers.get("Content-Length") or 0)
        match = CONTENT_RANGE.match(content_range or "bytes 0-%d/%d" % (length - 1, length))
        if not match and content_range is None and length == 0:
            match = CONTENT_RANGE.match("bytes */0")
        if not match:
            return self.drive_error(400, "badContent", "Invalid Content-Range: %s" % content_range)
        first, last, total = match.groups()
        total = None if total == "*" else int(total)
        if session["done"]:
            with STATE.lock:
                file = STATE.files.get(session["done"])
            if file:
                self.body.drain()
                return self.answer_file(file, session["fields"])
            return self.drive_error(404, "notFound", "The upload session was not found.")
        if total is not None and session["total"] not in (None, total):
            return self.drive_error(400, "badContent", "The upload's size changed.")
        if total is not None:
            session["total"] = total

        if first is None:  # a status query
            self.body.drain()
            if total is not None and session["received"] == total:
                return self.complete_upload(session)
            return self.answer_incomplete(session)

        first, last = int(first), int(last)
        if first > session["received"] or last < first or \
                (not self.body.chunked and length != last - first + 1) or \
                (total is not None and last >= total):
            return self.drive_error(400, "badContent", "Invalid Content-Range %s: %d bytes are kept."
                                    % (content_range, session["received"]))
        wanted, got, dropped = last - first + 1, 0, False
        with open(session["path"], "r+b") as out:
            out.seek(first)
            while got < wanted:
                piece = wanted - got
                if self.fault:
                    piece = min(piece, max(0, int(self.fault["after"]) - got))
                    if piece == 0:
                        if self.fault["mode"] == "drop":
                            dropped = True
                            break
                        time.sleep(float(self.fault.get("delay", 2.0)))
                        self.fault = None
                        continue
                data = self.body.read(min(PIECE, piece))
                if not data:
                    dropped = True
                    break
                out.write(data)
                got += len(data)
            reached = first + got
            if total is None or reached < total:
                # What is kept of an unfinished upload is a whole number of granules.
                reached -= reached % UPLOAD_GRANULE
            session["received"] = max(session["received"], reached)
            out.truncate(session["received"])
        if dropped:
            return self.drop()
        if total is not None and session["received"] == total:
            return self.complete_upload(session)
        return self.answer_incomplete(session)

    def complete_upload(self, session):
        with STATE.lock:
            target = session["target"]
            if target and target not in STATE.files:
                return self.drive_error(404, "notFound", "File not found: %s." % target)
            if target:
                file = STATE.files[target]
                self.replace_content(file, session["metadata"], session["media_type"], session["path"],
                                     session["received"])
            else:
                file = STATE.create_file(session["metadata"], session["media_type"], session["path"],
                                         session["received"])
            session["done"] = file["id"]
            return self.answer_file(file, session["fields"])


# -- Gmail's side: decoding and reading what it is sent -------------------------------------------

GMAIL_SEND_PATH = "/gmail/v1/users/me/messages/send"
GMAIL_SEND_SCOPE = "https://www.googleapis.com/auth/gmail.send"
GMAIL_MESSAGE_LIMIT = 36700160  # 35 MB: Gmail's ceiling on one message


def gmail_decode(raw):
    """base64url as Gmail reads it: "-" and "_", padding optional; None for anything else."""
    if re.search(r"[^A-Za-z0-9_\-=]", raw) or "=" in raw.rstrip("="):
        return None
    try:
        return base64.urlsafe_b64decode(raw + "=" * (-len(raw) % 4))
    except ValueError:
        return None


def gmail_summary(raw, message_bytes):
    """The message as a standard MIME parser reads it: decoded headers, its tree of parts, the text
    and HTML bodies decoded with their charsets, and the inline parts by Content-ID."""
    import email
    import email.policy
    message = email.message_from_bytes(message_bytes, policy=email.policy.default)

    def tree(part):
        node = {"type": part.get_content_type()}
        if part.is_multipart():
            node["parts"] = [tree(child) for child in part.iter_parts()]
        else:
            node["charset"] = part.get_content_charset()
            node["encoding"] = part.get("Content-Transfer-Encoding")
            if part["Content-ID"]:
                node["contentId"] = part["Content-ID"]
        return node

    inline = {}
    text = html = None
    for part in message.walk():
        if part.is_multipart():
            continue
        if part["Content-ID"]:
            inline[part["Content-ID"].strip("<>")] = {
                "type": part.get_content_type(),
                "disposition": part.get_content_disposition(),
                "base64": base64.b64encode(part.get_content()).decode("ascii")}
        elif part.get_content_type() == "text/plain" and text is None:
            text = part.get_content()
        elif part.get_content_type() == "text/html" and html is None:
            html = part.get_content()
    return {
        "raw": raw,
        "to": str(message["To"] or ""),
        "cc": str(message["Cc"] or ""),
        "bcc": str(message["Bcc"] or ""),
        "subject": str(message["Subject"] or ""),
        "defects": [type(defect).__name__ for part in message.walk() for defect in part.defects],
        "longestLine": max((len(line) for line in message_bytes.split(b"\r\n")), default=0),
        "structure": tree(message),
        "text": text,
        "html": html,
        "inline": inline,
    }


# -- Calendar v3 ----------------------------------------------------------------------------------
# calendarList.list (minAccessRole, maxResults), calendars.insert, and events.insert, update (PUT),
# patch and delete. A deleted event is kept as "cancelled": deleting or changing it again answers 410
# Gone, as Calendar does; an id it never had answers 404.

def calendar_entry(calendar):
    entry = {"kind": "calendar#calendarListEntry", "id": calendar["id"], "summary": calendar["summary"],
             "timeZone": calendar["timeZone"], "accessRole": calendar["accessRole"]}
    if calendar.get("primary"):
        entry["primary"] = True
    return entry


def event_problem(event):
    """Why Calendar would refuse an event body, or None."""
    if not isinstance(event, dict):
        return "Invalid JSON payload received."
    for edge in ("start", "end"):
        when = event.get(edge)
        if not isinstance(when, dict) or not (when.get("dateTime") or when.get("date")):
            return "Missing " + edge + " time."
        if event.get("recurrence") and "dateTime" in when and not when.get("timeZone"):
            return "Missing time zone definition for start time."
    rules = event.get("recurrence", [])
    if not isinstance(rules, list) or any(not isinstance(rule, str) or not
                                          re.match(r"^(RRULE|EXRULE|RDATE|EXDATE):", rule) for rule in rules):
        return "Invalid recurrence rule."
    reminders = event.get("reminders")
    if reminders is not None:
        overrides = reminders.get("overrides", [])
        if reminders.get("useDefault") and overrides:
            return "Cannot specify both default reminders and overrides at the same time."
        if any(o.get("method") not in ("email", "popup") or not isinstance(o.get("minutes"), int)
               for o in overrides):
            return "Invalid reminder."
    return None


def calendar_control(self, path, value):
    """The /_fake/calendar control paths (STATE.lock held)."""
    state = STATE.calendar
    if path == "/_fake/calendar":
        return self.answer_json(200, {"calendars": state["calendars"], "events": state["events"]})
    if path == "/_fake/calendar/add":
        calendar = {"id": value["id"], "summary": value.get("summary", value["id"]), "primary": False,
                    "accessRole": value.get("accessRole", "owner"), "timeZone": "Europe/London"}
        state["calendars"].append(calendar)
        state["events"][calendar["id"]] = {}
        return self.answer_json(200, calendar)
    return self.api_error(404, "Not Found", "NOT_FOUND")


def calendar(self, method, path, query):
    body = self.text_body if method == "POST" else self.read_body()
    with STATE.lock:
        access = self.bearer_access()
    if not access:
        return self.calendar_error(401, "authError", "Request had invalid authentication credentials. "
                                   "Expected OAuth 2 access token, login cookie or other valid "
                                   "authentication credential.")
    if CALENDAR_SCOPE not in access["scope"].split():
        return self.calendar_error(403, "insufficientPermissions",
                                   "Request had insufficient authentication scopes.")
    # Ids arrive percent-encoded: a "/" or "#" inside one must not split the path.
    parts = [unquote(part) for part in path[len(CALENDAR_BASE):].split("/")]
    with STATE.lock:
        state = STATE.calendar
        if method == "GET" and parts == ["users", "me", "calendarList"]:
            least = query.get("minAccessRole", "freeBusyReader")
            if least not in CALENDAR_ROLES:
                return self.calendar_error(400, "invalidParameter", "Invalid value for minAccessRole")
            items = [calendar_entry(c) for c in state["calendars"]
                     if CALENDAR_ROLES.index(c["accessRole"]) >= CALENDAR_ROLES.index(least)]
            if "maxResults" in query:
                items = items[:max(1, int(query["maxResults"]))]
            return self.answer_json(200, {"kind": "calendar#calendarList", "etag": '"p33c"', "items": items})
        if method == "POST" and parts == ["calendars"]:
            value = json.loads(body or "null")
            if not isinstance(value, dict) or not value.get("summary"):
                return self.calendar_error(400, "required", "Missing title.")
            state["serial"] += 1
            calendar_id = "c_%04x%s@group.calendar.google.com" % (state["serial"], secrets.token_hex(6))
            calendar = {"id": calendar_id, "summary": value["summary"], "primary": False,
                        "accessRole": "owner", "timeZone": value.get("timeZone", "UTC")}
            state["calendars"].append(calendar)
            state["events"][calendar_id] = {}
            return self.answer_json(200, {"kind": "calendar#calendar", "id": calendar_id,
                                          "summary": calendar["summary"], "timeZone": calendar["timeZone"]})
        if len(parts) in (3, 4) and parts[0] == "calendars" and parts[2] == "events":
            events = state["events"].get(parts[1])
            if events is None:
                return self.calendar_error(404, "notFound", "Not Found")
            if len(parts) == 3 and method == "POST":
                event = json.loads(body or "null")
                problem = event_problem(event)
                if problem:
                    return self.calendar_error(400, "invalid", problem)
                state["serial"] += 1
                event = dict(event, id="%08x%s" % (state["serial"], secrets.token_hex(8)), status="confirmed")
                events[event["id"]] = event
                return self.answer_json(200, dict(event, kind="calendar#event"))
            if len(parts) == 4 and method in ("PUT", "PATCH", "DELETE"):
                event = events.get(parts[3])
                if event is None:
                    return self.calendar_error(404, "notFound", "Not Found")
                if event["status"] == "cancelled":
                    return self.calendar_error(410, "deleted", "Resource has been deleted")
                if method == "DELETE":
                    event["status"] = "cancelled"
                    return self.answer(204, "")
                change = json.loads(body or "null")
                replaced = dict(event, **change) if method == "PATCH" and isinstance(change, dict) else change
                problem = event_problem(replaced)
                if problem:
                    return self.calendar_error(400, "invalid", problem)
                events[parts[3]] = dict(replaced, id=parts[3], status="confirmed")
                return self.answer_json(200, dict(events[parts[3]], kind="calendar#event"))
        return self.calendar_error(404, "notFound", "Not Found")


def calendar_error(self, status, reason, message):
    self.answer_json(status, {"error": {"code": status, "message": message,
                                        "errors": [{"domain": "global", "reason": reason, "message": message}]}})


Handler.calendar_control = calendar_control
Handler.calendar = calendar
Handler.calendar_error = calendar_error


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    arguments = parser.parse_args()
    server = Server(("127.0.0.1", arguments.port), Handler)

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        shutil.rmtree(STATE.directory, ignore_errors=True)


if __name__ == "__main__":
    main()
