#!/usr/bin/env python3
"""The review's HTML page opened in a real headless browser (Debian's chromium).

For each database given: torvane-access writes the review as JSON and as HTML;
the page's figures, read back from the browser's DOM after it has loaded the
page, must equal the JSON's; the page must load nothing (no request from the
page in the browser's network log, and the same check seeing the request of a
page that does load something); and a screenshot of it must not be blank.

usage: report_in_browser.py ACCESS WORKDIR DATABASE...
"""
import html.parser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Dom(html.parser.HTMLParser):
    """The figures of the page: tiles, counts, tables' cells, chart bars, run details."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.figures, self.counts, self.tables, self.bars, self.run = {}, {}, {}, [], {}
        self.table = None
        self.row = None
        self.cell = None
        self.capture = None  # (dict, key) whose text is being read
        self.text = ""

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "span" and "data-figure" in a:
            self.capture, self.text = (self.figures, a["data-figure"]), ""
        elif tag == "span" and "data-count" in a:
            self.capture, self.text = (self.counts, a["data-count"]), ""
        elif tag == "dd" and a.get("id", "").startswith("run-"):
            self.capture, self.text = (self.run, a["id"][4:]), ""
        elif tag == "table":
            self.table = self.tables.setdefault(a["id"], [])
        elif tag == "tr" and self.table is not None:
            self.row = []
        elif tag == "td" and self.row is not None:
            self.cell = [""]
        elif tag == "br" and self.cell is not None:
            self.cell.append("")
        elif tag == "rect" and "data-count" in a:
            self.bars.append((a["data-label"], int(a["data-count"])))

    def handle_endtag(self, tag):
        if tag in ("span", "dd") and self.capture:
            target, key = self.capture
            target[key] = self.text
            self.capture = None
        elif tag == "td" and self.cell is not None:
            self.row.append("\n".join(self.cell))
            self.cell = None
        elif tag == "tr" and self.row is not None:
            if self.row:  # the head row has th cells only
                self.table.append(self.row)
            self.row = None
        elif tag == "table":
            self.table = None

    def handle_data(self, data):
        if self.capture:
            self.text += data
        if self.cell is not None:
            self.cell[-1] += data


def user_text(u):
    parts = [p for p in (u["lastname"].rstrip(" "), u["firstname"].rstrip(" ")) if p]
    if u["usercode"]:
        parts.append("(" + u["usercode"] + ")")
    return " ".join(parts)


def user_cells(u):
    return [u["userid"], u["lastname"], u["firstname"], u["usercode"],
            u["type"] if u["security_row"] else "(no security row)"]


def owner_phrase(o):
    """An owner as the page names it, from the JSON's details of it."""
    if o["kind"] == "user":
        return "the user " + o["name"]
    if o["kind"] == "code":
        users = "%d user%s)" % (o["granted_to"], "" if o["granted_to"] == 1 else "s")
        if o["name"]:
            return "the code %s (%s, granted to %s" % (o["name"], o["id"], users)
        return "the code %s (granted to %s" % (o["id"], users)
    if o["kind"] == "everyone":
        return "everyone (" + o["id"] + ")"
    return "nobody (" + o["id"] + ": no user's id, no code granted to anybody)"


def expected_tables(j):
    def owners(g):
        if g["owners"] != [o["id"] for o in g["owner_details"]]:
            fail("owners %s and their details %s differ" % (g["owners"], g["owner_details"]))
        if not g["owners"]:
            return "no owner (its rows' owner is NULL)"
        return "\n".join(owner_phrase(o) for o in g["owner_details"])

    t = {
        "nobody_sees": [[g["family"], g["name"], owners(g)] for g in j["nobody_sees"]],
        "stranded": [[s["family"], s["name"], owners(s),
                      "\n".join(user_text(u) + (" [retired]" if u["security_row"]
                                                else " [no security row]") for u in s["users"])]
                     for s in j["stranded"]],
        "everyone_groups": [[g["family"], g["name"], str(g["users"])]
                            for g in j["everyone_groups"]],
        "widest": [[str(w["rank"]), w["family"], w["name"], str(w["users"]), owners(w)]
                   for w in j["widest"]],
        "name_clashes": [[c["family"], c["name"], owners(c), str(c["users_seeing_several"])]
                         for c in j["name_clashes"]],
        "sees_nothing": [user_cells(u) for u in j["sees_nothing"]],
        "sees_most": [[str(u["rank"])] + user_cells(u) + [str(u["groups"])]
                      for u in j["sees_most"]],
    }
    for key in ("users_by_type", "groups_by_family", "routes_by_kind", "distribution"):
        t[key] = [[c["label"], str(c["count"])] for c in j[key]]
    # A finding without rows has no table, only "None."
    return {k: v for k, v in t.items() if v}


def chromium(work, *args):
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile,
               # Nothing it resolves leaves the machine.
               "--host-resolver-rules=MAP * ~NOTFOUND"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    result = subprocess.run(command + list(args), capture_output=True, timeout=120)
    shutil.rmtree(profile, ignore_errors=True)
    if result.returncode != 0:
        fail("chromium failed: " + result.stderr.decode(errors="replace")[-2000:])
    return result.stdout.decode("utf-8")


def page_requests(net_log):
    """The requests the page made: chromium's own carry no origin."""
    with open(net_log, encoding="utf-8") as f:
        log = json.load(f)
    urls = []
    for e in log["events"]:
        p = e.get("params", {})
        if "url" in p and "initiator" in p and p["initiator"] != "not an origin":
            urls.append(p["url"])
    return urls


def png_colours(path):
    """How many different bytes the decoded rows of a PNG hold (a blank page: a few)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is no PNG")
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width = struct.unpack(">I", body[:4])[0]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    return len(set(raw)), width


def check(access, work, database):
    name = os.path.basename(database)
    server = ["--server", "sqlite:" + database]
    outcome = subprocess.run([access, "--review", "--format", "json"] + server,
                             capture_output=True, check=True)
    j = json.loads(outcome.stdout)
    page = os.path.join(work, name + ".html")
    outcome = subprocess.run([access, "--review", "--format", "html"] + server,
                             capture_output=True, check=True)
    with open(page, "wb") as f:
        f.write(outcome.stdout)
    text = outcome.stdout.decode("utf-8")

    # Self-contained: a policy that refuses every load, and nothing to load.
    if "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';" not in text:
        fail(name + ": no Content-Security-Policy refusing every load")
    for word in ("http:", "https:", "<script", "<link", " src=", " href=", "url(", "@import"):
        if word in text:
            fail(name + ": the page holds " + word)

    net_log = os.path.join(work, name + ".netlog.json")
    dom_text = chromium(work, "--log-net-log=" + net_log, "--dump-dom", "file://" + page)
    requests = page_requests(net_log)
    if requests:
        fail(name + ": the page made requests: " + ", ".join(requests))

    dom = Dom()
    dom.feed(dom_text)
    if dom.figures != {k: str(v) for k, v in j["summary"].items()}:
        fail(name + ": tiles %s, JSON %s" % (dom.figures, j["summary"]))
    for key, rows in expected_tables(j).items():
        if dom.tables.get(key) != rows:
            fail(name + ": table %s is %s, JSON says %s" % (key, dom.tables.get(key), rows))
        if dom.counts.get(key) != str(len(rows)):
            fail(name + ": count of %s is %s, JSON has %d" % (key, dom.counts.get(key), len(rows)))
    for key in ("nobody_sees", "stranded", "name_clashes", "sees_nothing"):
        if not j[key] and (key in dom.tables or dom.counts.get(key) != "0"):
            fail(name + ": %s should be empty" % key)
    if dom.bars != [(c["label"], c["count"]) for c in j["distribution"]]:
        fail(name + ": chart %s, JSON %s" % (dom.bars, j["distribution"]))
    run = j["run"]
    if dom.run != {"version": "torvane-access " + run["version"], "server": run["server"],
                   "database": run["database"], "time": dom.run.get("time"),
                   "options": run["options"].replace("json", "html")}:
        fail(name + ": run details %s against %s" % (dom.run, run))

    shot = os.path.join(work, name + ".png")
    chromium(work, "--screenshot=" + shot, "--window-size=1200,1600", "file://" + page)
    colours, width = png_colours(shot)
    if width != 1200 or colours < 32:
        fail(name + ": the screenshot looks blank (%d byte values, %d wide)" % (colours, width))
    print("%s: %d tiles, %d tables, %d bars equal the JSON; no request; screenshot of %d byte "
          "values" % (name, len(dom.figures), len(dom.tables), len(dom.bars), colours))


def main():
    if len(sys.argv) < 4:
        fail(__doc__)
    access, work = sys.argv[1], sys.argv[2]
    if shutil.which("chromium") is None:
        print("SKIP: no chromium (scripts/install-deps installs it)")
        sys.exit(77)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # The network check sees a page that loads something.
    leak = os.path.join(work, "leak.html")
    with open(leak, "w") as f:
        f.write('<!DOCTYPE html><html><body><img src="http://127.0.0.1:9/x.png"></body></html>')
    net_log = os.path.join(work, "leak.netlog.json")
    chromium(work, "--log-net-log=" + net_log, "--dump-dom", "file://" + leak)
    if not any(u.startswith("http://127.0.0.1:9/") for u in page_requests(net_log)):
        fail("the network log does not show a page's own request")
    for database in sys.argv[3:]:
        check(access, work, database)
    print("PASS")


if __name__ == "__main__":
    main()
