"""A local stand-in of the studio server and of other sites.

One set of routes is shared by all listeners: a route is keyed by origin and path, so the same
path can answer differently on https://studio.quillmarch.com, on port 8443 or over plain http.
Every origin also answers POST /__report, which is how test pages hand results back.
"""

import http.server
import json
import ssl
import threading
import time
import urllib.parse
from dataclasses import dataclass, field

REPORT_PATH = "/__report"
_DEFAULT_PORTS = {"http": 80, "https": 443}


def split_url(url: str) -> tuple[str, str]:
    """(origin, path) of an absolute http(s) address; query and fragment are dropped."""
    parts = urllib.parse.urlsplit(url)
    scheme = parts.scheme.lower()
    host = parts.hostname or ""
    port = parts.port or _DEFAULT_PORTS[scheme]
    origin = f"{scheme}://{host}" + ("" if port == _DEFAULT_PORTS[scheme] else f":{port}")
    return origin, parts.path or "/"


@dataclass
class Request:
    method: str
    url: str          # origin + path + query, as the server saw it
    headers: dict
    body: bytes
    time: float = field(default_factory=time.monotonic)


@dataclass
class Response:
    body: bytes | str = b""
    status: int = 200
    content_type: str = "text/html; charset=utf-8"
    headers: dict = field(default_factory=dict)
    # Sends only this many bytes of the body (its whole length announced), then drops the
    # connection: a download that fails half-way.
    cut_after: int | None = None
    # Sends only this many bytes of the body, then waits (until the test ends) without a
    # word: a download still under way.
    stall_after: int | None = None


@dataclass
class Report:
    name: str
    value: object
    page: str      # the address of the page that sent it, as the page gave it
    origin: str    # the Origin header of the request
    time: float = field(default_factory=time.monotonic)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 120  # idle keep-alive connections end after this

    def log_message(self, fmt, *args):
        pass  # every request is recorded in StudioServer.requests instead

    def _dispatch(self):
        site = self.server.site
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        host = (self.headers.get("Host") or "").rsplit(":", 1)[0].lower()
        default = _DEFAULT_PORTS[site.scheme]
        origin = f"{site.scheme}://{host}" + ("" if site.port == default else f":{site.port}")
        request = Request(self.command, origin + self.path, dict(self.headers.items()), body)
        response = site.studio.respond(request, origin, urllib.parse.urlsplit(self.path).path)
        payload = response.body.encode() if isinstance(response.body, str) else response.body
        self.send_response(response.status)
        if payload or response.status not in (204, 304):
            self.send_header("Content-Type", response.content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.send_header("Cache-Control", "no-store")
        for key, value in response.headers.items():
            self.send_header(key, value)
        self.end_headers()
        if self.command != "HEAD":
            if response.stall_after is not None:
                self.wfile.write(payload[:response.stall_after])
                self.wfile.flush()
                site.studio.stalled_until_reset().wait(300)
                self.close_connection = True
                return
            if response.cut_after is not None:
                self.wfile.write(payload[:response.cut_after])
                self.wfile.flush()
                self.close_connection = True
                return
            self.wfile.write(payload)

    do_GET = do_POST = do_HEAD = do_OPTIONS = do_PUT = _dispatch


class _Listener(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, site):
        self.site = site
        super().__init__(("0.0.0.0", site.port), _Handler)

    def finish_request(self, request, client_address):
        # The TLS handshake runs here, on the connection's own thread, so a client that
        # rejects the certificate or stalls never blocks the accepting loop.
        if self.site.tls is None:
            return super().finish_request(request, client_address)
        request.settimeout(60)
        try:
            wrapped = self.site.tls.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return None
        try:
            super().finish_request(wrapped, client_address)
        finally:
            try:
                wrapped.close()
            except OSError:
                pass


@dataclass
class _Site:
    studio: "StudioServer"
    scheme: str
    port: int
    tls: ssl.SSLContext | None


class StudioServer:
    """HTTPS on 443 and 8443 and plain HTTP on 80, all answering from one set of routes."""

    def __init__(self, cert_path: str, key_path: str, listeners=(("https", 443), ("https", 8443),
                                                                  ("http", 80))):
        self._tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._tls.load_cert_chain(cert_path, key_path)
        self._listeners_wanted = listeners
        self._listeners = []
        self._lock = threading.Condition()
        self._routes = {}
        self._release = threading.Event()
        self.requests: list[Request] = []
        self.reports: list[Report] = []

    # --- life -------------------------------------------------------------------------------

    def start(self) -> None:
        for scheme, port in self._listeners_wanted:
            self._open(scheme, port, self._tls if scheme == "https" else None)

    def _open(self, scheme: str, port: int, tls) -> None:
        listener = _Listener(_Site(self, scheme, port, tls))
        thread = threading.Thread(target=listener.serve_forever, kwargs={"poll_interval": 0.2},
                                  daemon=True, name=f"{scheme}:{port}")
        thread.start()
        self._listeners.append(listener)

    def stalled_until_reset(self) -> threading.Event:
        """Set when the test ends (reset or stop): a stalled answer then ends."""
        with self._lock:
            return self._release

    def stop(self) -> None:
        self._release.set()
        for listener in self._listeners:
            listener.shutdown()
            listener.server_close()
        self._listeners = []

    def stop_listening(self, port: int) -> None:
        """Closes the listener of the port: connections to it are refused until listen()."""
        for listener in [l for l in self._listeners if l.site.port == port]:
            listener.shutdown()
            listener.server_close()
            self._listeners.remove(listener)

    def listen(self, port: int, cert_path: str | None = None, key_path: str | None = None) -> None:
        """Listens on the port again, as at the start or (https) with another certificate."""
        self.stop_listening(port)
        scheme = dict((p, s) for s, p in self._listeners_wanted)[port]
        tls = None
        if scheme == "https":
            tls = self._tls
            if cert_path:
                tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                tls.load_cert_chain(cert_path, key_path)
        self._open(scheme, port, tls)

    def reset(self) -> None:
        """Forgets the routes, requests and reports of the previous test."""
        with self._lock:
            self._release.set()
            self._release = threading.Event()
            self._routes.clear()
            self.requests.clear()
            self.reports.clear()

    # --- routes -----------------------------------------------------------------------------

    def serve(self, url: str, body: bytes | str, content_type: str = "text/html; charset=utf-8",
              status: int = 200, headers: dict | None = None) -> None:
        """Answers GET url (any query) with the body."""
        response = Response(body, status, content_type, dict(headers or {}))
        self.handle(url, lambda request: response)

    def redirect(self, url: str, location: str, status: int = 302) -> None:
        self.handle(url, lambda request: Response(b"", status, headers={"Location": location}))

    def handle(self, url: str, respond) -> None:
        """respond(Request) -> Response answers every request for url (any query)."""
        with self._lock:
            self._routes[split_url(url)] = respond

    def respond(self, request: Request, origin: str, path: str) -> Response:
        with self._lock:
            self.requests.append(request)
            self._lock.notify_all()
            route = self._routes.get((origin, path))
        if path == REPORT_PATH:
            return self._take_report(request)
        if route is None:
            return Response(f"no page at {origin}{path}\n", 404, "text/plain; charset=utf-8")
        return route(request)

    # --- reports ----------------------------------------------------------------------------

    def _take_report(self, request: Request) -> Response:
        cors = {"Access-Control-Allow-Origin": "*",
                "Access-Control-Allow-Methods": "POST",
                "Access-Control-Allow-Headers": "content-type"}
        if request.method == "OPTIONS":
            return Response(b"", 204, headers=cors)
        if request.method != "POST":
            return Response(b"", 405, headers=cors)
        try:
            data = json.loads(request.body.decode("utf-8"))
            report = Report(str(data["name"]), data.get("value"), str(data.get("page", "")),
                            request.headers.get("Origin", ""))
        except (ValueError, KeyError, TypeError, UnicodeDecodeError):
            return Response(b"bad report\n", 400, "text/plain", cors)
        with self._lock:
            self.reports.append(report)
            self._lock.notify_all()
        return Response(b"", 204, headers=cors)

    def wait_for(self, condition, timeout: float, what: str):
        """Waits until condition() (called under the lock) gives a true value, and returns it."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                value = condition()
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"waited {timeout:.0f} s in vain for {what}")
                self._lock.wait(min(left, 1.0))

    def report_values(self, name: str) -> list:
        with self._lock:
            return [r.value for r in self.reports if r.name == name]

    def wait_reports(self, name: str, count: int, timeout: float) -> list:
        def enough():
            values = [r.value for r in self.reports if r.name == name]
            return values if len(values) >= count else None
        return self.wait_for(enough, timeout, f"{count} report(s) named {name!r}")

    def requests_for(self, url: str) -> list[Request]:
        """Requests for the address (any query unless the address gives one)."""
        origin, path = split_url(url)
        query = urllib.parse.urlsplit(url).query
        with self._lock:
            return [r for r in self.requests if split_url(r.url) == (origin, path)
                    and (not query or urllib.parse.urlsplit(r.url).query == query)]

