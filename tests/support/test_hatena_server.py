#!/usr/bin/env python3
"""The stand-in Hatena server on its own: its WSSE check against the published vector, its
strictness, and the rules the blog tests rely on. Starts the server once, as the tests do."""

import base64
import datetime
import json
import os
import subprocess
import sys
import unittest
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import hatena_server as hs  # noqa: E402

USER, KEY = "writer", "key-1"
ROOT_PATH = "/writer/example.hatenablog.com/atom"
PNG = b"\x89PNG\r\n\x1a\n" + b"\0" * 16


def wsse(user=USER, key=KEY, nonce=None, created=None):
    nonce = nonce or os.urandom(16)
    created = created or datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    return 'UsernameToken Username="%s", PasswordDigest="%s", Nonce="%s", Created="%s"' % (
        user, hs.wsse_digest(nonce, created, key), base64.b64encode(nonce).decode(), created)


def entry_xml(title="t", draft=None, categories=(), updated=None, scheduled=None, custom=None):
    control = ""
    if draft is not None or scheduled is not None:
        control = "<app:control>%s%s</app:control>" % (
            "" if draft is None else "<app:draft>%s</app:draft>" % draft,
            "" if scheduled is None else "<hatenablog:scheduled>%s</hatenablog:scheduled>" % scheduled)
    return ('<?xml version="1.0" encoding="utf-8"?><entry xmlns="http://www.w3.org/2005/Atom" '
            'xmlns:app="http://www.w3.org/2007/app" xmlns:hatenablog="http://www.hatena.ne.jp/info/xmlns#hatenablog">'
            '<title>%s</title><content type="text/plain">body</content>%s%s%s%s</entry>' % (
                title, "" if updated is None else "<updated>%s</updated>" % updated,
                "".join('<category term="%s"/>' % c for c in categories), control,
                "" if custom is None else "<hatenablog:custom-url>%s</hatenablog:custom-url>" % custom)).encode()


class StandIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "hatena_server.py"), "--user", "%s:%s" % (USER, KEY),
             "--blog", "writer/example.hatenablog.com", "--page-size", "3", "--deadline", "120",
             "--until-stdin-closes"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        if not line.startswith("listening "):
            raise RuntimeError("the server did not start: %r" % line)
        cls.base = line.split()[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.stdin.close()
        cls.server.wait(timeout=20)

    def setUp(self):
        self.control({"reset": True, "now": "2026-12-01T10:00:00+09:00", "tick": 60})

    def control(self, c):
        req = urllib.request.Request(self.base + "/_control", json.dumps(c).encode(), method="POST")
        urllib.request.urlopen(req, timeout=20).read()

    def state(self):
        return json.loads(urllib.request.urlopen(self.base + "/_control/state", timeout=20).read())

    def call(self, method, path, body=None, headers=None, auth="wsse"):
        h = {"Content-Type": "application/atom+xml"} if body is not None else {}
        if auth == "wsse":
            h["X-WSSE"] = wsse()
        elif auth:
            h["Authorization"] = "Basic " + base64.b64encode(auth.encode()).decode()
        h.update(headers or {})
        url = path if path.startswith("http") else self.base + path
        req = urllib.request.Request(url, body, h, method=method)
        try:
            with urllib.request.urlopen(req, timeout=20) as r:
                return r.status, r.read(), r.headers
        except urllib.error.HTTPError as e:
            return e.code, e.read(), e.headers

    def test_wsse_digest_matches_the_published_vector(self):
        self.assertEqual(hs.wsse_digest(b"cc244d8c8a54cfda", "2014-12-01T03:39:38Z", "pass"),
                         "8OjkyL8RK7/vse443STJVoOc7hw=")

    def test_authentication_comes_before_anything_else(self):
        nonce = os.urandom(16)
        cases = [
            ("no credentials", "/nobody/none/atom", None, 401),
            ("wrong key", ROOT_PATH, {"X-WSSE": wsse(key="other")}, 401),
            ("stale Created", ROOT_PATH, {"X-WSSE": wsse(created="2014-12-01T03:39:38Z")}, 401),
            ("first use of a nonce", ROOT_PATH, {"X-WSSE": wsse(nonce=nonce)}, 200),
            ("replayed nonce", ROOT_PATH, {"X-WSSE": wsse(nonce=nonce)}, 401),
            ("unknown blog", "/writer/other.hatenablog.com/atom", {"X-WSSE": wsse()}, 404),
        ]
        for name, path, headers, status in cases:
            with self.subTest(name):
                got, body, _ = self.call("GET", path, headers=headers, auth=None)
                self.assertEqual(got, status)
                if status == 401:
                    self.assertRaises(ET.ParseError, ET.fromstring, body)
        self.assertEqual(self.call("GET", ROOT_PATH, auth="%s:%s" % (USER, KEY))[0], 200)
        self.control({"refuse_basic_on_http": True})
        self.assertEqual(self.call("GET", ROOT_PATH, auth="%s:%s" % (USER, KEY))[0], 401)
        self.control({"refuse_basic_on_http": False})

    def test_strict_parsing(self):
        good = entry_xml()
        for name, body, status in [
            ("bom", b"\xef\xbb\xbf" + good, 400),
            ("malformed", good[:-3], 400),
            ("no namespace", b"<entry><title>t</title><content>c</content></entry>", 400),
            ("undeclared prefix", good.replace(b"<title>", b"<x:title>").replace(b"</title>", b"</x:title>"), 400),
            ("flag neither yes nor no", entry_xml(draft="true"), 400),
            ("good", good, 201),
        ]:
            with self.subTest(name):
                self.assertEqual(self.call("POST", ROOT_PATH + "/entry", body)[0], status)
        self.assertEqual(self.call("DELETE", ROOT_PATH + "/entry")[0], 405)

    def test_put_replaces_the_whole_entry(self):
        status, body, headers = self.call("POST", ROOT_PATH + "/entry",
                                          entry_xml(draft="yes", categories=["a", "b"],
                                                    updated="2026-11-30T08:00:00+09:00", custom="kept"))
        self.assertEqual(status, 201)
        member = headers["Location"]
        status, _, _ = self.call("PUT", member, entry_xml(title="t2"))
        self.assertEqual(status, 200)
        [e] = self.state()["entries"]
        self.assertEqual((e["title"], e["draft"], e["categories"], e["updated"], e["custom_url"]),
                         ("t2", False, [], "2026-11-30T08:00:00+09:00", "kept"))
        self.assertEqual(e["content_type"], "text/x-markdown")
        self.assertTrue(e["alternate"].endswith("/entry/kept"))
        self.assertEqual(self.call("DELETE", member)[0], 200)
        self.assertEqual(self.call("GET", member)[0], 404)

    def test_paging_follows_the_epoch_of_the_last_entry(self):
        for i in range(7):
            self.assertEqual(self.call("POST", ROOT_PATH + "/entry", entry_xml(title="e%d" % i))[0], 201)
        titles, url = [], self.base + ROOT_PATH + "/entry"
        while url:
            status, body, _ = self.call("GET", url)
            self.assertEqual(status, 200)
            feed = ET.fromstring(body)
            a = "{http://www.w3.org/2005/Atom}"
            titles += [e.find(a + "title").text for e in feed.findall(a + "entry")]
            nxt = [link.get("href") for link in feed.findall(a + "link") if link.get("rel") == "next"]
            url = nxt[0] if nxt else None
        self.assertEqual(titles, ["e%d" % i for i in reversed(range(7))])

    def test_a_scheduled_draft_goes_public_when_its_time_passes(self):
        status, _, headers = self.call("POST", ROOT_PATH + "/entry",
                                       entry_xml(draft="yes", scheduled="yes", updated="2026-12-02T09:00:00+09:00"))
        self.assertEqual(status, 201)
        self.assertEqual(self.call("POST", ROOT_PATH + "/entry",
                                   entry_xml(draft="yes", scheduled="yes", updated="2026-11-02T09:00:00+09:00"))[0],
                         400)
        [e] = self.state()["entries"]
        self.assertEqual((e["draft"], e["scheduled"]), (True, True))
        self.control({"now": "2026-12-02T09:00:01+09:00"})
        self.assertEqual(self.call("GET", headers["Location"])[0], 200)
        [e] = self.state()["entries"]
        self.assertEqual((e["draft"], e["scheduled"], e["published"]), (False, False, "2026-12-02T09:00:00+09:00"))

    def test_fotolife(self):
        upload = ('<entry xmlns="http://purl.org/atom/ns#"><title>p.png</title>'
                  '<content mode="base64" type="%s">%s</content><dc:subject>Hatena Blog</dc:subject></entry>')
        xml = {"Content-Type": "application/x.atom+xml"}
        good = (upload % ("image/png", base64.b64encode(PNG).decode())).encode()
        self.assertEqual(self.call("POST", "/atom/post", good, xml, auth="%s:%s" % (USER, KEY))[0], 401)
        self.assertEqual(self.call("POST", "/atom/post", (upload % ("image/jpeg", base64.b64encode(PNG).decode()))
                                   .encode(), xml)[0], 400)
        status, body, headers = self.call("POST", "/atom/post", good, xml)
        self.assertEqual(status, 201)
        syntax = ET.fromstring(body).find("{http://www.hatena.ne.jp/info/xmlns#}syntax").text
        self.assertRegex(syntax, r"^f:id:writer:\d{14}p:image$")
        self.assertEqual(self.state()["pictures"][0]["folder"], "Hatena Blog")
        self.control({"fotolife_full": True})
        status, body, _ = self.call("POST", "/atom/post", good, xml)
        self.assertEqual((status, b"disk is full" in body), (500, True))


if __name__ == "__main__":
    unittest.main()
