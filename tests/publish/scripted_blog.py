#!/usr/bin/env python3
"""A blog of the tests' own, for what a real server will not do on demand: answer late, lose
an answer after storing a post, give no modification time, or let another blog answer at an
account's address.

Every first path segment is a blog of its own (/a/, /b/, ...), each with its own posts whose
IDs start at 1, so that the same ID names different posts on two blogs. Each blog speaks
WordPress's REST API (found through the Link header of its home page) and MetaWeblog XML-RPC
at /<blog>/xmlrpc.php, whose posts carry dateCreated but no modification time.

Prints "PORT <n>" once it listens. Ends when its standard input closes, or after LIFETIME
seconds at the latest, so that a test that dies never leaves it behind.

Control, as JSON to POST /_control:
  {"blog": "a", "hold": true}     the next new post or upload of blog a waits for a release
  {"release": true}               lets everything that waits go on
  {"blog": "a", "drop": 1}        the next new post is stored, then the connection closes
                                  with no answer (a resent one is dropped too)
  {"blog": "a", "post": {...}}    stores a post as another writer would ("id" to edit one)
GET /_state?blog=a gives the blog's posts, its counts and how many requests wait.
"""
import json
import socket
import sys
import threading
import time
import xmlrpc.client
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

LIFETIME = 900
HOLD_DEADLINE = 60

lock = threading.Lock()
released = threading.Condition(lock)
blogs = {}
waiting = 0
release_count = 0


def blog(name):
    if name not in blogs:
        blogs[name] = {"posts": {}, "next": 1, "categories": [{"id": 1, "name": "日記"}],
                       "tags": [], "media": [], "creates": 0, "uploads": 0,
                       "hold": False, "drop": 0}
    return blogs[name]


def now():
    return datetime.now(timezone.utc).replace(microsecond=0)


def iso(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S")


def new_post(b, fields):
    pid = str(b["next"])
    b["next"] += 1
    t = now()
    post = {"id": pid, "title": "", "content": "", "status": "draft", "categories": [], "tags": [],
            "date": iso(t), "modified": iso(t), "slug": "", "excerpt": "", "featured_media": 0}
    post.update(fields)
    b["posts"][pid] = post
    return post


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    # ---- plumbing
    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def send(self, status, data, ctype="application/json; charset=UTF-8", headers=()):
        if not isinstance(data, bytes):
            data = json.dumps(data, ensure_ascii=False).encode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def drop(self):
        """Closes the connection with no answer, as a server that dies after its work."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def base(self):
        return "http://%s" % self.headers.get("Host")

    def hold(self, b):
        """Waits, where the blog holds its changes, until the test releases them."""
        global waiting
        with lock:
            if not b["hold"]:
                return
            b["hold"] = False
            waiting += 1
            seen = release_count
            released.wait_for(lambda: release_count != seen, HOLD_DEADLINE)
            waiting -= 1

    # ---- routes
    def do_GET(self):
        self.route("GET")

    def do_POST(self):
        self.route("POST")

    def do_DELETE(self):
        self.route("DELETE")

    def route(self, method):
        url = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        parts = [p for p in url.path.split("/") if p]
        data = self.body() if method in ("POST", "DELETE") else b""
        if parts == ["_control"]:
            return self.control(json.loads(data or b"{}"))
        if parts == ["_state"]:
            with lock:
                b = blog(query.get("blog", "a"))
                return self.send(200, {"posts": list(b["posts"].values()), "creates": b["creates"],
                                       "uploads": b["uploads"], "waiting": waiting})
        if not parts:
            return self.send(404, b"<html>no blog</html>", "text/html")
        name, rest = parts[0], parts[1:]
        b = blog(name)
        home = "%s/%s/" % (self.base(), name)
        if not rest:
            return self.send(200, b"<html><head><title>blog</title></head></html>", "text/html",
                             [("Link", '<%swp-json/>; rel="https://api.w.org/"' % home)])
        if rest == ["xmlrpc.php"] and method == "POST":
            return self.xmlrpc(b, name, home, data)
        if rest[0] == "wp-json":
            return self.rest(b, name, home, method, rest[1:], query, data)
        self.send(404, b"<html>not found</html>", "text/html")

    def control(self, c):
        global release_count
        with lock:
            if c.get("release"):
                release_count += 1
                released.notify_all()
            b = blog(c.get("blog", "a"))
            if "hold" in c:
                b["hold"] = bool(c["hold"])
            if "drop" in c:
                b["drop"] = int(c["drop"])
            if "post" in c:
                fields = dict(c["post"])
                pid = fields.pop("id", None)
                if pid and pid in b["posts"]:
                    b["posts"][pid].update(fields)
                    if not c.get("keep_modified"):
                        b["posts"][pid]["modified"] = iso(now())
                else:
                    new_post(b, fields)
        self.send(200, {"ok": True})

    # ---- WordPress REST
    def rest_post(self, post, home):
        return {"id": int(post["id"]), "status": post["status"], "link": "%s?p=%s" % (home, post["id"]),
                "title": {"raw": post["title"], "rendered": post["title"]},
                "content": {"raw": post["content"], "rendered": post["content"]},
                "excerpt": {"raw": post["excerpt"]}, "slug": post["slug"],
                "date_gmt": post["date"], "modified_gmt": post["modified"],
                "categories": post["categories"], "tags": post["tags"],
                "featured_media": post["featured_media"]}

    def rest(self, b, name, home, method, route, query, data):
        if not route:
            return self.send(200, {"name": "blog " + name, "home": home, "url": home,
                                   "namespaces": ["wp/v2"]})
        route = route[2:] if route[:2] == ["wp", "v2"] else route
        if route == ["users", "me"]:
            return self.send(200, {"id": 1, "name": "writer"})
        if route in (["categories"], ["tags"]):
            kind = route[0]
            with lock:
                if method == "POST":
                    term = {"id": 100 + len(b[kind]) + len(b["categories"]), "name": json.loads(data)["name"]}
                    b[kind].append(term)
                    return self.send(201, term)
                search = query.get("search")
                terms = [t for t in b[kind] if not search or search.lower() in t["name"].lower()]
                return self.send(200, terms)
        if route[:1] == ["tags"] and method == "DELETE":
            with lock:
                b["tags"] = [t for t in b["tags"] if str(t["id"]) != route[1]]
            return self.send(200, {"deleted": True})
        if route == ["media"] and method == "POST":
            self.hold(b)
            with lock:
                b["uploads"] += 1
                mid = 500 + b["uploads"]
                b["media"].append(mid)
            return self.send(201, {"id": mid, "source_url": "%smedia/%d.png" % (home, mid)})
        if route == ["posts"] and method == "GET":
            with lock:
                posts = sorted(b["posts"].values(), key=lambda p: int(p["id"]), reverse=True)
            search = query.get("search")
            posts = [p for p in posts if not search or search in p["title"] or search in p["content"]]
            per, page = int(query.get("per_page", 10)), int(query.get("page", 1))
            return self.send(200, [self.rest_post(p, home) for p in posts[(page - 1) * per:page * per]])
        if route[:1] == ["posts"]:
            fields = json.loads(data) if data else {}
            if len(route) == 1:
                self.hold(b)
                with lock:
                    b["creates"] += 1
                    post = new_post(b, {})
                    self.apply(post, fields)
                    drop = b["drop"] > 0
                    if drop:
                        b["drop"] -= 1
                if drop:
                    return self.drop()
                return self.send(201, self.rest_post(post, home))
            with lock:
                post = b["posts"].get(route[1])
                if post and method == "POST":
                    self.apply(post, fields)
                    post["modified"] = iso(now())
            if not post:
                return self.send(404, {"code": "rest_post_invalid_id", "message": "Invalid post ID.",
                                       "data": {"status": 404}})
            return self.send(200, self.rest_post(post, home))
        self.send(404, {"code": "rest_no_route", "message": "No route", "data": {"status": 404}})

    @staticmethod
    def apply(post, fields):
        for key in ("title", "content", "status", "slug", "excerpt", "categories", "tags", "featured_media"):
            if key in fields:
                post[key] = fields[key]
        if fields.get("date_gmt"):
            post["date"] = fields["date_gmt"]

    # ---- MetaWeblog XML-RPC, with dateCreated and no modification time
    def xml_post(self, post, home):
        names = {c["id"]: c["name"] for c in self.server_blog["categories"]}
        return {"postid": post["id"], "title": post["title"], "description": post["content"],
                "categories": [names.get(c, str(c)) for c in post["categories"]],
                "mt_keywords": ", ".join(post["tags"]), "post_status": post["status"],
                "dateCreated": xmlrpc.client.DateTime(post["date"].replace("-", "")),
                "link": "%s?p=%s" % (home, post["id"]), "permaLink": "%s?p=%s" % (home, post["id"])}

    def xmlrpc(self, b, name, home, data):
        params, method = xmlrpc.client.loads(data)
        self.server_blog = b

        def answer(value):
            body = xmlrpc.client.dumps((value,), methodresponse=True, allow_none=False).encode()
            self.send(200, body, "text/xml; charset=UTF-8")

        def fault(code, text):
            self.send(200, xmlrpc.client.dumps(xmlrpc.client.Fault(code, text)).encode(), "text/xml")

        if method == "blogger.getUsersBlogs":
            return answer([{"blogid": "1", "blogName": "blog " + name, "url": home, "xmlrpc": home + "xmlrpc.php"}])
        if method == "metaWeblog.getCategories":
            return answer([{"categoryId": str(c["id"]), "categoryName": c["name"]} for c in b["categories"]])
        if method == "metaWeblog.getPost":
            post = b["posts"].get(str(params[0]))
            return answer(self.xml_post(post, home)) if post else fault(404, "no such post")
        if method == "metaWeblog.getRecentPosts":
            posts = sorted(b["posts"].values(), key=lambda p: int(p["id"]), reverse=True)[:int(params[3])]
            return answer([self.xml_post(p, home) for p in posts])
        if method in ("metaWeblog.newPost", "metaWeblog.editPost"):
            content = params[3]
            ids = {c["name"]: c["id"] for c in b["categories"]}
            fields = {"title": content.get("title", ""), "content": content.get("description", ""),
                      "status": content.get("post_status", "publish" if params[4] else "draft"),
                      "categories": [ids[c] for c in content.get("categories", []) if c in ids],
                      "tags": [t.strip() for t in content.get("mt_keywords", "").split(",") if t.strip()]}
            if method == "metaWeblog.newPost":
                self.hold(b)
                with lock:
                    b["creates"] += 1
                    post = new_post(b, fields)
                    drop = b["drop"] > 0
                    if drop:
                        b["drop"] -= 1
                if drop:
                    return self.drop()
                return answer(post["id"])
            with lock:
                post = b["posts"].get(str(params[0]))
                if post:
                    post.update(fields)
            return answer(True) if post else fault(404, "no such post")
        if method == "metaWeblog.newMediaObject":
            self.hold(b)
            with lock:
                b["uploads"] += 1
                mid = 500 + b["uploads"]
            return answer({"id": str(mid), "url": "%smedia/%d.png" % (home, mid)})
        fault(-32601, "server error. requested method %s does not exist." % method)


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with the test: when its end of the pipe closes, or at the latest after LIFETIME.
    deadline = time.monotonic() + LIFETIME
    watcher = threading.Thread(target=lambda: sys.stdin.read(), daemon=True)
    watcher.start()
    while watcher.is_alive() and time.monotonic() < deadline:
        watcher.join(1)
    server.shutdown()


if __name__ == "__main__":
    main()
