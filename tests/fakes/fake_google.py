#!/usr/bin/env python3
"""A fake of Google's OAuth 2.0, token, revocation and userinfo services, for tests only.

Run it as a program (`fake_google.py [--port N]`): it listens on 127.0.0.1, prints its port on the
first line of standard output and serves until it is stopped. Point Brindle at it with
BRINDLE_GOOGLE_BASE_URL=http://127.0.0.1:PORT. Tests steer it through the /_fake/ paths:

  POST /_fake/reset               forget every code, token, request and setting
  POST /_fake/config  {..}        merge settings (see DEFAULT_CONFIG)
  POST /_fake/fail    {..}        inject a failure: {"path": "/token", "mode": "refuse" | "error" |
                                  "slow" | "drop", "status": 503, "delay": 2.0, "times": 1}
  GET  /_fake/requests            every request received so far (method, path, query, form, headers)
  GET  /_fake/tokens              every access and refresh token handed out
  POST /_fake/expire  {"token"}   makes an access token expire now

The answers have Google's shapes: token errors are {"error": ..., "error_description": ...}, API
errors {"error": {"code": ..., "message": ..., "status": ...}}.
"""

import argparse
import base64
import hashlib
import json
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlsplit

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
}


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        self.config = json.loads(json.dumps(DEFAULT_CONFIG))
        self.codes = {}  # code -> grant (client_id, redirect_uri, challenge, scope, used)
        self.access = {}  # access token -> {expires, refresh, scope}
        self.refresh = {}  # refresh token -> {client_id, scope, revoked}
        self.failures = []
        self.requests = []

    def take_failure(self, path):
        for failure in self.failures:
            if failure.get("path", path) == path and failure.get("times", 1) != 0:
                if failure.get("times", 1) > 0:
                    failure["times"] = failure.get("times", 1) - 1
                return dict(failure)
        return None


STATE = State()


def new_token(prefix):
    return prefix + secrets.token_urlsafe(24)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeGoogle/1"

    def log_message(self, format, *args):
        pass

    # -- plumbing -----------------------------------------------------------------------------

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length).decode("utf-8") if length else ""

    def answer(self, status, body, content_type="application/json; charset=utf-8", headers=()):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(status)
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

    def handle_any(self, method):
        url = urlsplit(self.path)
        body = self.read_body() if method == "POST" else ""
        query = {k: v[0] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        form = {}
        if "application/x-www-form-urlencoded" in (self.headers.get("Content-Type") or ""):
            form = {k: v[0] for k, v in parse_qs(body, keep_blank_values=True).items()}

        if url.path.startswith("/_fake/"):
            return self.control(method, url.path, body)

        with STATE.lock:
            STATE.requests.append({
                "method": method, "path": url.path, "query": query, "form": form,
                "headers": {k: v for k, v in self.headers.items()},
            })
            failure = STATE.take_failure(url.path)
        if failure:
            mode = failure.get("mode")
            if mode == "slow":
                time.sleep(float(failure.get("delay", 2.0)))
            elif mode == "drop":
                self.close_connection = True
                self.connection.shutdown(2)
                return
            elif mode == "error":
                status = int(failure.get("status", 503))
                return self.api_error(status, "The service is currently unavailable.", "UNAVAILABLE")
            elif mode == "refuse":
                if url.path.startswith("/oauth2/"):
                    return self.api_error(401, "Request had invalid authentication credentials.",
                                          "UNAUTHENTICATED")
                return self.oauth_error(400, "invalid_grant", "Bad Request")

        routes = {
            ("GET", "/o/oauth2/v2/auth"): self.authorize,
            ("POST", "/token"): self.token,
            ("POST", "/revoke"): self.revoke,
            ("GET", "/oauth2/v2/userinfo"): self.userinfo,
        }
        route = routes.get((method, url.path))
        if not route:
            return self.api_error(404, "Not Found", "NOT_FOUND")
        return route(query, form)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    # -- the control paths --------------------------------------------------------------------

    def control(self, method, path, body):
        value = json.loads(body) if body else {}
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
        return self.api_error(404, "Not Found", "NOT_FOUND")

    # -- Google's endpoints -------------------------------------------------------------------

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

    def userinfo(self, query, form):
        header = self.headers.get("Authorization") or ""
        token = header[len("Bearer "):] if header.startswith("Bearer ") else ""
        with STATE.lock:
            access = STATE.access.get(token)
            if not access or access["expires"] < time.time():
                return self.api_error(401, "Request had invalid authentication credentials. Expected OAuth 2 "
                                      "access token, login cookie or other valid authentication credential.",
                                      "UNAUTHENTICATED")
            info = {"id": "104729318562001948213", "email": STATE.config["email"], "verified_email": True,
                    "picture": "https://example.com/photo.jpg"}
            if STATE.config["name"] is not None:
                info["name"] = STATE.config["name"]
                info["given_name"] = STATE.config["name"].split(" ")[0]
        self.answer_json(200, info)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    arguments = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
