#!/usr/bin/env python3
"""A local stand-in for Hatena Blog's AtomPub API and Fotolife's upload address, for tests.

Python's standard library only. It listens on 127.0.0.1 on a free port and prints
"listening http://127.0.0.1:PORT" once it accepts connections. It stops when its standard
input closes (the test that started it ended) or when --deadline seconds have passed.

Where the real service is not known to the last detail, this server is the stricter one:
namespaced XML only, no byte order mark, no document type, a Content-Type on every body,
a fresh WSSE nonce on every request, yes/no flags spelled out, a title and a content in
every entry.

Tests steer it through /_control (no authentication):
  POST /_control  a JSON object with any of
      now: "2026-12-24T10:00:00+09:00" (a fixed clock) or null (the real one)
      advance: seconds to move the fixed clock on
      tick: seconds the fixed clock moves on after each new entry
      page_size, mode ("hatena", "markdown", "html"), users: {"id": "key"},
      members: ["id"], refuse_basic_on_http, xml_style ("root" or "scattered"),
      basic_challenge (a Basic challenge with each 401), fotolife_full,
      fault: {"kind": "500" | "html400" | "delay" | "drop" | "store-and-drop",
              "method": "PUT", "path": "/entry", "times": 1, "seconds": 5},
      reset: true (no entries, pictures, faults or requests)
  GET /_control/state  the entries, pictures and requests as JSON
"""

import argparse
import base64
import binascii
import copy
import datetime
import hashlib
import html
import json
import re
import secrets
import socket
import sys
import threading
import time
import urllib.parse
import traceback
import xml.etree.ElementTree as ET
import xml.parsers.expat
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ATOM = "http://www.w3.org/2005/Atom"
APP = "http://www.w3.org/2007/app"
HATENA = "http://www.hatena.ne.jp/info/xmlns#"
HATENABLOG = "http://www.hatena.ne.jp/info/xmlns#hatenablog"
ATOM03 = "http://purl.org/atom/ns#"
DC = "http://purl.org/dc/elements/1.1/"
JST = datetime.timezone(datetime.timedelta(hours=9))
MODES = {"hatena": "text/x-hatena-syntax", "markdown": "text/x-markdown", "html": "text/html"}
# How far a WSSE Created may lie from the real time.
WSSE_WINDOW = datetime.timedelta(minutes=5)
MAX_BODY = 32 * 1024 * 1024


class Refused(Exception):
    """An answer other than success: status, body, content type and extra headers."""

    def __init__(self, status, body="", content_type="text/plain; charset=utf-8", headers=None, reason=None):
        super().__init__(status)
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.content_type = content_type
        self.headers = headers or {}
        self.reason = reason


def bad_request(why):
    # The one 400 body seen from the real service is an HTML fragment, not XML.
    return Refused(400, '<p class="error-box">%s</p>\n' % html.escape(why), "text/html; charset=utf-8")


def parse_date(text):
    m = re.fullmatch(r"(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(\.\d+)?(Z|[+-]\d{2}:?\d{2})?",
                     (text or "").strip())
    if not m:
        return None
    day, clock, _fraction, zone = m.groups()
    if len(clock) == 5:
        clock += ":00"
    try:
        value = datetime.datetime.fromisoformat(day + "T" + clock)
    except ValueError:
        return None
    if zone is None:
        return value.replace(tzinfo=JST)  # the blog's own time zone
    if zone == "Z":
        return value.replace(tzinfo=datetime.timezone.utc)
    sign = 1 if zone[0] == "+" else -1
    digits = zone[1:].replace(":", "")
    offset = datetime.timedelta(hours=int(digits[:2]), minutes=int(digits[2:]))
    return value.replace(tzinfo=datetime.timezone(sign * offset))


def wsse_digest(nonce, created, key):
    """Base64(SHA-1(nonce bytes + Created as sent + key))."""
    return base64.b64encode(hashlib.sha1(nonce + created.encode() + key.encode()).digest()).decode()


def date_text(value):
    return value.astimezone(JST).isoformat(timespec="seconds")


def strict_xml(body):
    """The document's root element. Malformed XML, a BOM or a DTD is a 400."""
    if body.startswith(b"\xef\xbb\xbf"):
        raise bad_request("a byte order mark before the document")
    check = xml.parsers.expat.ParserCreate()

    def no_dtd(*_args):
        raise bad_request("a document type declaration")

    check.StartDoctypeDeclHandler = no_dtd
    check.EntityDeclHandler = no_dtd
    try:
        check.Parse(body, True)
        return ET.fromstring(body)
    except (xml.parsers.expat.ExpatError, ET.ParseError) as e:
        raise bad_request("malformed XML: %s" % e) from None


class Node:
    """An element to write: namespace, name, attributes, text, children."""

    def __init__(self, ns, name, attrs=None, text=None, children=None):
        self.ns, self.name, self.attrs, self.text = ns, name, attrs or {}, text
        self.children = [c for c in (children or []) if c is not None]


PREFIXES = {
    "root": {ATOM: "", APP: "app", HATENA: "hatena", HATENABLOG: "hatenablog", ATOM03: "", DC: "dc"},
    # Unusual prefixes, each element declaring its own: a reader that goes by prefix fails.
    "scattered": {ATOM: "at", APP: "pub", HATENA: "h", HATENABLOG: "hb", ATOM03: "old", DC: "d"},
}


def serialize(root, style):
    prefixes = PREFIXES[style]
    used = []

    def collect(node):
        if node.ns not in used:
            used.append(node.ns)
        for c in node.children:
            collect(c)

    collect(root)
    out = ['<?xml version="1.0" encoding="utf-8"?>']

    def qname(ns):
        p = prefixes[ns]
        return (p + ":") if p else ""

    def write(node, top):
        p = prefixes[node.ns]
        tag = qname(node.ns) + node.name
        decl = ""
        if style == "root" and top:
            for ns in used:
                decl += ' xmlns%s="%s"' % ((":" + prefixes[ns]) if prefixes[ns] else "", ns)
        elif style == "scattered":
            decl = ' xmlns%s="%s"' % ((":" + p) if p else "", node.ns)
        attrs = "".join(' %s="%s"' % (k, html.escape(v, quote=True)) for k, v in node.attrs.items())
        if node.text is None and not node.children:
            out.append("<%s%s%s/>" % (tag, decl, attrs))
            return
        out.append("<%s%s%s>" % (tag, decl, attrs))
        if node.text is not None:
            out.append(html.escape(node.text, quote=False).replace("\r", "&#13;"))
        for c in node.children:
            write(c, False)
        out.append("</%s>" % tag)

    write(root, True)
    return "".join(out).encode("utf-8")


class Entry:
    def __init__(self, entry_id):
        self.id = entry_id
        self.title = ""
        self.author = ""
        self.content = ""
        self.content_type = ""
        self.updated = None
        self.published = None
        self.edited = None
        self.categories = []
        self.draft = False
        self.preview = False
        self.scheduled = False
        self.custom_url = ""
        self.alternate = ""
        self.draft_token = ""
        self.preview_token = ""


class Blog:
    def __init__(self, owner, blog_id, title):
        self.owner = owner
        self.blog_id = blog_id
        self.title = title
        self.number = str(6435988827677191912 + secrets.randbelow(10 ** 9))
        self.members = {owner}
        self.mode = MODES["markdown"]
        self.entries = {}  # entry id -> Entry, deleted ones removed


class State:
    def __init__(self, args):
        self.lock = threading.RLock()
        self.users = {}
        for pair in args.user:
            user, key = pair.split(":", 1)
            self.users[user] = key
        self.blogs = {}
        for given in args.blog:
            owner, blog_id = given.split("/", 1)
            self.blogs[(owner, blog_id)] = Blog(owner, blog_id, args.title)
        for given in args.member:
            blog_id, user = given.split(":", 1)
            for blog in self.blogs.values():
                if blog.blog_id == blog_id:
                    blog.members.add(user)
        for blog in self.blogs.values():
            blog.mode = MODES[args.mode]
        self.page_size = args.page_size
        self.fixed_now = None
        self.tick = 0
        self.refuse_basic_on_http = args.refuse_basic_on_http
        self.basic_challenge = True
        self.xml_style = "root"
        self.fotolife_full = False
        self.faults = []
        self.nonces = set()
        self.pictures = {}  # picture id -> dict
        self.requests = []
        self.next_id = 12921228815733195303  # beyond 64 bits, as real IDs can be
        self.port = 0

    def now(self):
        if self.fixed_now is not None:
            return self.fixed_now
        return datetime.datetime.now(JST).replace(microsecond=0)

    def mint_id(self):
        self.next_id += 1 + secrets.randbelow(10 ** 6)
        return str(self.next_id)

    def base(self):
        return "http://127.0.0.1:%d" % self.port

    def publish_due(self):
        """Scheduled drafts whose time has come are published, on every request."""
        now = self.now()
        for blog in self.blogs.values():
            for e in blog.entries.values():
                if e.draft and e.scheduled and e.updated <= now:
                    e.draft = False
                    e.scheduled = False
                    e.published = e.updated
                    e.edited = e.updated
                    self.set_alternate(blog, e)

    def set_alternate(self, blog, e):
        site = "http://%s" % blog.blog_id
        if e.draft:
            # A draft's address is temporary and changes with each edit.
            e.draft_token = secrets.token_hex(8)
            e.alternate = "%s/draft/%s" % (site, e.draft_token)
            return
        if e.custom_url:
            e.alternate = "%s/entry/%s" % (site, e.custom_url)
            return
        stem = "%s/entry/%s" % (site, e.updated.astimezone(JST).strftime("%Y/%m/%d/%H%M%S"))
        taken = {o.alternate for o in blog.entries.values() if o is not e and not o.draft}
        candidate, n = stem, 0
        while candidate in taken:
            n += 1
            candidate = "%s_%d" % (stem, n)
        e.alternate = candidate

    def take_fault(self, method, path):
        for f in self.faults:
            if f.get("method") and f["method"] != method:
                continue
            if f.get("path") and f["path"] not in path:
                continue
            f["times"] = f.get("times", 1) - 1
            if f["times"] <= 0:
                self.faults.remove(f)
            return f
        return None


def text_of(element):
    return "" if element is None or element.text is None else element.text


def yes_no(element, what):
    value = text_of(element).strip()
    if value not in ("yes", "no"):
        raise bad_request("%s must be yes or no" % what)
    return value == "yes"


def summary_of(content):
    plain = re.sub(r"<[^>]*>", "", content)
    return " ".join(plain.split())[:140]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandIn/1"
    state = None  # set in main()

    def log_message(self, fmt, *args):  # quiet: tests read their own failures
        pass

    # -- plumbing ---------------------------------------------------------------------------

    def body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            raise Refused(411, "a Content-Length is required\n")
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY:
            raise Refused(413, "request too large\n")
        return self.rfile.read(length) if length else b""

    def answer(self, status, body=b"", content_type=None, headers=None, reason=None):
        self.send_response(status, reason)
        if content_type:
            self.send_header("Content-Type", content_type)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def handle_any(self):
        state = self.state
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith("/_control"):
            self.control(path)
            return
        request_body = None
        try:
            request_body = self.body()
        except Refused as r:
            self.answer(r.status, r.body, r.content_type)
            return
        with state.lock:
            fault = state.take_fault(self.command, self.path)
        record = {"method": self.command, "path": self.path, "auth": self.auth_scheme(), "status": 0}
        if fault and fault["kind"] == "delay":
            time.sleep(float(fault.get("seconds", 5)))
        elif fault and fault["kind"] == "drop":
            record["status"] = "dropped"
            with state.lock:
                state.requests.append(record)
            self.drop()
            return
        try:
            with state.lock:
                if fault and fault["kind"] == "500":
                    raise Refused(500, "<html><body><h1>500 Internal Server Error</h1></body></html>\n",
                                  "text/html; charset=utf-8")
                if fault and fault["kind"] == "html400":
                    raise Refused(400, '<p class="error-box"></p>\n', "text/html; charset=utf-8")
                state.publish_due()
                status, body, ctype, headers = self.route(path, request_body)
                state.publish_due()
        except Exception as failure:  # noqa: BLE001 - a fault of this server's own is said, not hung up on
            r = failure if isinstance(failure, Refused) else \
                Refused(500, "stand-in failure\n" + traceback.format_exc())
            record["status"] = r.status
            with state.lock:
                state.requests.append(record)
            self.answer(r.status, r.body, r.content_type, r.headers, r.reason)
            return
        record["status"] = status
        with state.lock:
            state.requests.append(record)
        if fault and fault["kind"] == "store-and-drop":
            self.drop()
            return
        self.answer(status, body, ctype, headers)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = handle_any

    def auth_scheme(self):
        if self.headers.get("X-WSSE"):
            return "wsse"
        if self.headers.get("Authorization", "").startswith("Basic "):
            return "basic"
        return "none"

    # -- authentication ---------------------------------------------------------------------

    def unauthorized(self, why):
        headers = {}
        if self.state.basic_challenge:
            headers["WWW-Authenticate"] = 'Basic realm="stand-in"'
        # Deliberately no XML: the real body is not documented.
        return Refused(401, "401 Unauthorized: %s\n" % why, "text/plain; charset=utf-8", headers)

    def authenticate(self, wsse_only=False):
        state = self.state
        wsse = self.headers.get("X-WSSE")
        if wsse:
            fields = dict(re.findall(r'(\w+)="([^"]*)"', wsse))
            if not wsse.strip().startswith("UsernameToken"):
                raise self.unauthorized("not a UsernameToken")
            user = fields.get("Username", "")
            key = state.users.get(user)
            if key is None or not all(k in fields for k in ("PasswordDigest", "Nonce", "Created")):
                raise self.unauthorized("unknown user or missing fields")
            try:
                nonce = base64.b64decode(fields["Nonce"], validate=True)
            except (binascii.Error, ValueError):
                raise self.unauthorized("a nonce that is not base64") from None
            created = fields["Created"]
            if wsse_digest(nonce, created, key) != fields["PasswordDigest"]:
                raise self.unauthorized("wrong digest")
            when = parse_date(created)
            real_now = datetime.datetime.now(datetime.timezone.utc)
            if when is None or abs(when - real_now) > WSSE_WINDOW:
                raise self.unauthorized("Created is not now")
            if (user, nonce) in state.nonces:
                raise self.unauthorized("a nonce used before")
            state.nonces.add((user, nonce))
            return user
        auth = self.headers.get("Authorization", "")
        if auth.startswith("Basic ") and not wsse_only:
            if state.refuse_basic_on_http:
                raise self.unauthorized("Basic over plain http")
            try:
                user, key = base64.b64decode(auth[6:].strip(), validate=True).decode("utf-8").split(":", 1)
            except (binascii.Error, ValueError):
                raise self.unauthorized("unreadable Basic credentials") from None
            if state.users.get(user) != key:
                raise self.unauthorized("wrong user or key")
            return user
        raise self.unauthorized("no credentials")

    # -- routes -----------------------------------------------------------------------------

    def route(self, path, body):
        state = self.state
        if path == "/atom/post":
            user = self.authenticate(wsse_only=True)
            if self.command != "POST":
                raise Refused(405, "method not allowed\n", headers={"Allow": "POST"})
            return self.fotolife_post(user, body)
        if path.startswith("/images/"):
            for p in state.pictures.values():
                if p["path"] == path:
                    return 200, p["data"], p["type"], {}
            raise Refused(404, "not found\n")
        user = self.authenticate()
        m = re.fullmatch(r"/([^/]+)/([^/]+)/atom(/entry(?:/([^/]+))?|/category|/page)?", path)
        if not m:
            raise Refused(404, "not found\n")
        blog = state.blogs.get((m.group(1), m.group(2)))
        if blog is None or user not in blog.members:
            raise Refused(404, "no such blog\n")
        part, entry_id = m.group(3) or "", m.group(4)
        if part == "":
            self.allow("GET")
            return 200, self.service_document(blog), "application/atomsvc+xml; charset=utf-8", {}
        if part == "/category":
            self.allow("GET")
            return 200, self.category_document(blog), "application/atomcat+xml; charset=utf-8", {}
        if part == "/page":
            raise Refused(400, '<p class="error-box"></p>\n', "text/html; charset=utf-8")
        if entry_id is None:
            self.allow("GET", "POST")
            if self.command == "GET":
                return 200, self.feed(blog), "application/atom+xml; charset=utf-8", {}
            return self.create(blog, user, body)
        self.allow("GET", "PUT", "DELETE")
        entry = blog.entries.get(entry_id)
        if entry is None:
            raise Refused(404, "no such entry\n")
        if self.command == "GET":
            return 200, self.entry_document(blog, entry), "application/atom+xml;type=entry", {}
        if self.command == "PUT":
            return self.replace(blog, entry, body)
        del blog.entries[entry_id]
        return 200, b"", "application/atom+xml;type=entry", {}

    def allow(self, *methods):
        if self.command not in methods:
            raise Refused(405, "method not allowed\n", headers={"Allow": ", ".join(methods)})

    def member_uri(self, blog, entry):
        return "%s/%s/%s/atom/entry/%s" % (self.state.base(), blog.owner, blog.blog_id, entry.id)

    def root_uri(self, blog):
        return "%s/%s/%s/atom" % (self.state.base(), blog.owner, blog.blog_id)

    # -- documents --------------------------------------------------------------------------

    def service_document(self, blog):
        root = self.root_uri(blog)
        collection = Node(APP, "collection", {"href": root + "/entry"}, children=[
            Node(ATOM, "title", text="記事一覧"),
            Node(APP, "accept", text="application/atom+xml;charset=utf-8;type=entry"),
        ])
        workspace = Node(APP, "workspace", children=[Node(ATOM, "title", text=blog.title), collection])
        return serialize(Node(APP, "service", children=[workspace]), self.state.xml_style)

    def category_document(self, blog):
        terms = []
        for e in blog.entries.values():
            for t in e.categories:
                if t not in terms:
                    terms.append(t)
        children = [Node(ATOM, "category", {"term": t}) for t in terms]
        return serialize(Node(APP, "categories", {"fixed": "no"}, children=children), self.state.xml_style)

    def entry_node(self, blog, e):
        links = [Node(ATOM, "link", {"rel": "edit", "href": self.member_uri(blog, e)}),
                 Node(ATOM, "link", {"rel": "alternate", "type": "text/html", "href": e.alternate})]
        if e.draft and e.preview:
            links.append(Node(ATOM, "link", {"rel": "preview", "type": "text/html",
                                             "href": "http://%s/preview/%s" % (blog.blog_id, e.preview_token)}))
        control = [Node(APP, "draft", text="yes" if e.draft else "no")]
        if e.draft and e.preview:
            control.append(Node(APP, "preview", text="yes"))
        if e.draft and e.scheduled:
            control.append(Node(HATENABLOG, "scheduled", text="yes"))
        return Node(ATOM, "entry", children=[
            Node(ATOM, "id", text="tag:blog.hatena.ne.jp,2013:blog-%s-%s-%s" % (blog.owner, blog.number, e.id)),
            *links,
            Node(ATOM, "author", children=[Node(ATOM, "name", text=e.author)]),
            Node(ATOM, "title", text=e.title),
            Node(ATOM, "updated", text=date_text(e.updated)),
            Node(ATOM, "published", text=date_text(e.published)),
            Node(APP, "edited", text=date_text(e.edited)),
            Node(ATOM, "summary", {"type": "text"}, text=summary_of(e.content)),
            Node(ATOM, "content", {"type": e.content_type}, text=e.content),
            Node(HATENA, "formatted-content", {"type": "text/html"},
                 text="<p>%s</p>" % html.escape(e.content)),
            *[Node(ATOM, "category", {"term": t}) for t in e.categories],
            Node(APP, "control", children=control),
        ])

    def entry_document(self, blog, e):
        return serialize(self.entry_node(blog, e), self.state.xml_style)

    def feed(self, blog):
        state = self.state
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        ordered = sorted(blog.entries.values(), key=lambda e: (e.published, int(e.id)), reverse=True)
        if "page" in query:
            page = query["page"][0]
            if not page.isdigit():
                raise bad_request("page must be an epoch")
            ordered = [e for e in ordered if int(e.published.timestamp()) < int(page)]
        shown, rest = ordered[:state.page_size], ordered[state.page_size:]
        root = self.root_uri(blog)
        children = [Node(ATOM, "link", {"rel": "first", "href": root + "/entry"})]
        if rest:
            children.append(Node(ATOM, "link", {
                "rel": "next", "href": "%s/entry?page=%d" % (root, int(shown[-1].published.timestamp()))}))
        children += [
            Node(ATOM, "title", text=blog.title),
            Node(ATOM, "link", {"rel": "alternate", "href": "http://%s/" % blog.blog_id}),
            Node(ATOM, "updated", text=date_text(max([e.edited for e in ordered], default=state.now()))),
            Node(ATOM, "author", children=[Node(ATOM, "name", text=blog.owner)]),
            Node(ATOM, "generator", {"uri": "http://blog.hatena.ne.jp/", "version": "1"}, text="Hatena::Blog"),
            Node(ATOM, "id", text="hatenablog://blog/%s" % blog.number),
        ]
        children += [self.entry_node(blog, e) for e in shown]
        return serialize(Node(ATOM, "feed", children=children), state.xml_style)

    # -- writing entries --------------------------------------------------------------------

    def read_entry(self, body):
        ctype = self.headers.get("Content-Type", "").split(";")[0].strip().lower()
        if ctype not in ("application/atom+xml", "application/xml"):
            raise bad_request("Content-Type must be application/atom+xml")
        root = strict_xml(body)
        if root.tag != "{%s}entry" % ATOM:
            raise bad_request("no Atom entry")
        title = root.find("{%s}title" % ATOM)
        content = root.find("{%s}content" % ATOM)
        if title is None or content is None:
            raise bad_request("an entry needs a title and a content")
        fields = {"title": text_of(title), "content": text_of(content)}
        updated = root.find("{%s}updated" % ATOM)
        if updated is not None:
            fields["updated"] = parse_date(text_of(updated))
            if fields["updated"] is None:
                raise bad_request("updated is no date")
        terms = []
        for c in root.findall("{%s}category" % ATOM):
            term = c.get("term", "")
            if not term.strip():
                raise bad_request("a category without a term")
            if term not in terms:
                terms.append(term)
        fields["categories"] = terms
        control = root.find("{%s}control" % APP)
        draft = control.find("{%s}draft" % APP) if control is not None else None
        preview = control.find("{%s}preview" % APP) if control is not None else None
        scheduled = control.find("{%s}scheduled" % HATENABLOG) if control is not None else None
        # Left out, draft means "no": the entry goes public.
        fields["draft"] = yes_no(draft, "app:draft") if draft is not None else False
        if preview is not None:
            fields["preview"] = yes_no(preview, "app:preview")
        if scheduled is not None:
            fields["scheduled"] = yes_no(scheduled, "hatenablog:scheduled")
        custom = root.find("{%s}custom-url" % HATENABLOG)
        if custom is not None:
            fields["custom_url"] = text_of(custom).strip()
            if not re.fullmatch(r"[A-Za-z0-9_./-]*", fields["custom_url"]) or ".." in fields["custom_url"]:
                raise bad_request("a custom URL with characters it may not have")
        author = root.find("{%s}author/{%s}name" % (ATOM, ATOM))
        if author is not None:
            fields["author"] = text_of(author).strip()
        return fields

    def check_schedule(self, entry):
        if entry.draft and entry.scheduled and entry.updated <= self.state.now():
            raise bad_request("a scheduled entry needs a date in the future")

    def create(self, blog, user, body):
        state = self.state
        f = self.read_entry(body)
        now = state.now()
        e = Entry(state.mint_id())
        e.title, e.content, e.categories = f["title"], f["content"], f["categories"]
        e.content_type = blog.mode  # the blog's editing mode, whatever the request said
        e.author = user
        e.updated = f.get("updated") or now
        e.published = now
        e.edited = now
        e.draft = f["draft"]
        e.preview = f.get("preview", False)
        e.scheduled = f.get("scheduled", False) and e.draft
        e.custom_url = f.get("custom_url", "")
        e.preview_token = secrets.token_hex(8)
        self.check_schedule(e)
        state.set_alternate(blog, e)
        blog.entries[e.id] = e
        if state.fixed_now is not None and state.tick:
            state.fixed_now += datetime.timedelta(seconds=state.tick)
        return 201, self.entry_document(blog, e), "application/atom+xml;type=entry", {
            "Location": self.member_uri(blog, e)}

    def replace(self, blog, stored, body):
        f = self.read_entry(body)
        e = copy.copy(stored)
        e.categories = list(stored.categories)
        was_draft = e.draft
        # A PUT replaces the entry: what it leaves out is reset, except these.
        e.title, e.content, e.categories = f["title"], f["content"], f["categories"]
        e.draft = f["draft"]
        e.preview = f.get("preview", False)
        if "updated" in f:
            e.updated = f["updated"]
        if "custom_url" in f:
            e.custom_url = f["custom_url"]
        if "scheduled" in f:
            e.scheduled = f["scheduled"]
        if not e.draft:
            e.scheduled = False
        if "author" in f and f["author"]:
            e.author = f["author"]
        self.check_schedule(e)
        now = self.state.now()
        if was_draft and not e.draft:
            e.published = now
        e.edited = now
        self.state.set_alternate(blog, e)
        blog.entries[e.id] = e
        return 200, self.entry_document(blog, e), "application/atom+xml;type=entry", {}

    # -- Fotolife ---------------------------------------------------------------------------

    def fotolife_post(self, user, body):
        state = self.state
        ctype = self.headers.get("Content-Type", "").split(";")[0].strip().lower()
        if ctype not in ("application/x.atom+xml", "application/xml"):
            raise bad_request("Content-Type must be application/x.atom+xml")
        # Clients in use send dc:subject without declaring the prefix, and are served.
        if b"dc:" in body and b"xmlns:dc" not in body:
            body = re.sub(rb"<entry\b", b'<entry xmlns:dc="%s"' % DC.encode(), body, count=1)
        root = strict_xml(body)
        if root.tag != "{%s}entry" % ATOM03:
            raise bad_request("no Atom 0.3 entry")
        content = root.find("{%s}content" % ATOM03)
        if content is None or content.get("mode") != "base64":
            raise bad_request("a base64 content is required")
        kind = content.get("type", "")
        try:
            data = base64.b64decode("".join(text_of(content).split()), validate=True)
        except (binascii.Error, ValueError):
            raise bad_request("the content is not base64") from None
        signatures = {"image/png": (b"\x89PNG\r\n\x1a\n", "p", "png"),
                      "image/jpeg": (b"\xff\xd8\xff", "j", "jpg"),
                      "image/gif": (b"GIF8", "g", "gif")}
        if kind not in signatures or not data.startswith(signatures[kind][0]):
            raise bad_request("the content is not an image of type %s" % kind)
        if state.fotolife_full:
            raise Refused(500, "your fotolife disk is full.\n", "text/plain; charset=utf-8",
                          reason="your fotolife disk is full.")
        letter, ext = signatures[kind][1], signatures[kind][2]
        stamp = state.now()
        while True:
            pid = stamp.astimezone(JST).strftime("%Y%m%d%H%M%S")
            if pid not in state.pictures:
                break
            stamp += datetime.timedelta(seconds=1)
        title = text_of(root.find("{%s}title" % ATOM03))
        folder = text_of(root.find("{%s}subject" % DC))
        path = "/images/fotolife/%s/%s/%s/%s.%s" % (user[0], user, pid[:8], pid, ext)
        state.pictures[pid] = {"id": pid, "user": user, "title": title, "folder": folder, "type": kind,
                               "data": data, "path": path}
        base = state.base()
        entry = Node(ATOM03, "entry", children=[
            Node(ATOM03, "title", text=title),
            Node(ATOM03, "link", {"rel": "alternate", "type": "text/html", "href": "%s/%s/%s" % (base, user, pid)}),
            Node(ATOM03, "link", {"rel": "service.edit", "type": "application/x.atom+xml",
                                  "href": "%s/atom/edit/%s" % (base, pid), "title": title}),
            Node(ATOM03, "issued", text=date_text(stamp)),
            Node(ATOM03, "author", children=[Node(ATOM03, "name", text=user)]),
            Node(ATOM03, "generator", {"url": "http://f.hatena.ne.jp/", "version": "1.0"}, text="Hatena::Fotolife"),
            Node(DC, "subject", text=folder),
            Node(ATOM03, "id", text="tag:hatena.ne.jp,2005:fotolife-%s-%s" % (user, pid)),
            Node(HATENA, "imageurl", text=base + path),
            Node(HATENA, "syntax", text="f:id:%s:%s%s:image" % (user, pid, letter)),
        ])
        return 201, serialize(entry, state.xml_style), "application/x.atom+xml", {
            "Location": "%s/atom/edit/%s" % (base, pid)}

    # -- control ----------------------------------------------------------------------------

    def control(self, path):
        state = self.state
        try:
            raw = self.body()
        except Refused as r:
            self.answer(r.status, r.body, r.content_type)
            return
        with state.lock:
            if self.command == "GET" and path == "/_control/state":
                self.answer(200, json.dumps(self.snapshot(), ensure_ascii=False).encode(), "application/json")
                return
            if self.command != "POST" or path != "/_control":
                self.answer(404, b"no such control\n", "text/plain")
                return
            try:
                self.apply(json.loads(raw or b"{}"))
            except (ValueError, KeyError, TypeError) as e:
                self.answer(400, ("bad control: %s\n" % e).encode(), "text/plain")
                return
            self.answer(200, b"{}", "application/json")

    def apply(self, c):
        state = self.state
        if c.get("reset"):
            for blog in state.blogs.values():
                blog.entries.clear()
            state.pictures.clear()
            state.faults.clear()
            state.requests.clear()
            state.fotolife_full = False
        if "now" in c:
            state.fixed_now = None if c["now"] is None else parse_date(c["now"])
            if c["now"] is not None and state.fixed_now is None:
                raise ValueError("now is no date")
        if "advance" in c:
            if state.fixed_now is None:
                state.fixed_now = state.now()
            state.fixed_now += datetime.timedelta(seconds=float(c["advance"]))
        for key in ("tick", "page_size"):
            if key in c:
                setattr(state, key, int(c[key]))
        if "mode" in c:
            for blog in state.blogs.values():
                blog.mode = MODES[c["mode"]]
        if "users" in c:
            state.users.update(c["users"])
        if "members" in c:
            for blog in state.blogs.values():
                blog.members.update(c["members"])
        for key in ("refuse_basic_on_http", "basic_challenge", "fotolife_full"):
            if key in c:
                setattr(state, key, bool(c[key]))
        if "xml_style" in c:
            if c["xml_style"] not in PREFIXES:
                raise ValueError("xml_style")
            state.xml_style = c["xml_style"]
        if "fault" in c:
            fault = dict(c["fault"])
            if fault.get("kind") not in ("500", "html400", "delay", "drop", "store-and-drop"):
                raise ValueError("fault kind")
            state.faults.append(fault)

    def snapshot(self):
        state = self.state
        entries = []
        for blog in state.blogs.values():
            for e in sorted(blog.entries.values(), key=lambda e: (e.published, int(e.id)), reverse=True):
                entries.append({
                    "blog": blog.blog_id, "id": e.id, "title": e.title, "content": e.content,
                    "content_type": e.content_type, "categories": e.categories, "draft": e.draft,
                    "preview": e.preview, "scheduled": e.scheduled, "custom_url": e.custom_url,
                    "author": e.author, "updated": date_text(e.updated), "published": date_text(e.published),
                    "edited": date_text(e.edited), "alternate": e.alternate})
        pictures = [{k: v for k, v in p.items() if k != "data"} | {"size": len(p["data"])}
                    for p in state.pictures.values()]
        return {"entries": entries, "pictures": pictures, "requests": state.requests}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--user", action="append", default=[], help="ID:APIKEY (repeatable)")
    parser.add_argument("--blog", action="append", default=[], help="OWNER/BLOG_ID (repeatable)")
    parser.add_argument("--member", action="append", default=[], help="BLOG_ID:ID, a member of a blog")
    parser.add_argument("--title", default="クモリアルの試験ブログ")
    parser.add_argument("--page-size", type=int, default=10)
    parser.add_argument("--mode", choices=sorted(MODES), default="markdown")
    parser.add_argument("--refuse-basic-on-http", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--deadline", type=float, default=600, help="seconds before it stops by itself")
    parser.add_argument("--until-stdin-closes", action="store_true",
                        help="stop when standard input closes, as when the test that started it ends")
    args = parser.parse_args()
    if not args.user:
        args.user = ["writer:apikey"]
    if not args.blog:
        args.blog = ["%s/example.hatenablog.com" % args.user[0].split(":")[0]]

    state = State(args)
    Handler.state = state
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    state.port = server.server_address[1]

    def stop_when_stdin_closes():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except (OSError, ValueError):
            pass
        server.shutdown()

    if args.until_stdin_closes:
        threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    deadline = threading.Timer(args.deadline, server.shutdown)
    deadline.daemon = True
    deadline.start()
    print("listening %s" % state.base(), flush=True)
    try:
        server.serve_forever()
    finally:
        deadline.cancel()
        server.server_close()


if __name__ == "__main__":
    main()
