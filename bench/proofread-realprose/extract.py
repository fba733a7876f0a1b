#!/usr/bin/env python3
"""Writes Japanese prose that people wrote, taken from Debian's Japanese manual pages
(package manpages-ja), into a folder: one UTF-8 file per page, one paragraph per line.

    extract.py OUT_DIR [--stride N] [--offset N] [--page-chars N] [--pages DIR]

Only running text is kept: headings, synopses, tables, examples and paragraphs that are
mostly not Japanese are left out. A list keeps what a writer's list holds: each item's mark
(•, -, 1.) before its text, and each term (an option, a value, a file) on a line of its own
before its description. Every N-th page (sorted by section and name) is taken, and from each
the paragraphs up to a size, so that the corpus stays the same for one version of the
package. The text is never kept in the repository; it is extracted when a benchmark runs.
"""
import argparse
import gzip
import os
import re
import sys

FONT = re.compile(r"\\f(\[[^\]]*\]|\(..|.)")
SIZE = re.compile(r"\\s[-+]?\d")
NAMED = {
    "em": "—", "en": "–", "aq": "'", "dq": '"', "lq": "“", "rq": "”", "oq": "‘", "cq": "’",
    "co": "©", "rg": "®", "bu": "•", "hy": "-", "mi": "-", "pl": "+", "mu": "×", "di": "÷",
    "<=": "≤", ">=": "≥", "ga": "`", "ti": "~", "ha": "^", "rs": "\\", "sl": "/", "bv": "|",
}
BREAKS = {"PP", "P", "LP", "TP", "IP", "HP", "SH", "SS", "RS", "RE", "br", "sp", "TH", "PD", "in", "ti",
          "TQ", "UR", "UE", "MT", "ME", "bp", "ne", "ad", "na", "hy", "nh", "ft"}
FONT_MACROS = {"B", "I", "SM", "SB", "BR", "IR", "BI", "RB", "RI", "IB"}
# BSD's manual macros: those that break a paragraph, those whose lines are code, and the
# inline ones whose words are text.
MDOC_BREAKS = {"Pp", "Sh", "Ss", "It", "Bl", "El", "Dd", "Dt", "Os", "Lp"}
MDOC_CODE = {"Bd": "Ed", "Bf": "Ef"}
MDOC_LINE_CODE = {"Dl", "D1", "Cd", "In", "Fd", "Fo", "Fc"}
MDOC_CALL = re.compile(r"^(?:[A-Z][a-z][a-z]?|%[A-Z])$")
MDOC_PUNCT = set(".,:;)]?!、。）")
SKIPPED_SECTIONS = ("名前", "名称", "書式", "NAME", "SYNOPSIS", "著者", "作者", "AUTHOR", "翻訳",
                    "訳者", "COLOPHON", "この文書について", "関連項目", "SEE ALSO", "著作権", "COPYRIGHT")


def unescape(text):
    text = FONT.sub("", text)
    text = SIZE.sub("", text)
    text = re.sub(r"\\\*(\(..|\[[^\]]*\]|.)",
                  lambda m: {"(lq": "“", "(rq": "”", "R": "®", "(Tm": "™"}.get(m.group(1), ""), text)
    text = re.sub(r"\\\((..)", lambda m: NAMED.get(m.group(1), ""), text)
    text = re.sub(r"\\\[([^\]]*)\]", lambda m: NAMED.get(m.group(1), ""), text)
    text = text.replace("\\-", "-").replace("\\ ", " ").replace("\\~", " ").replace("\\e", "\0")
    text = re.sub(r"\\[&,/|^%c:]", "", text)
    text = re.sub(r"\\.", "", text)
    return text.replace("\0", "\\")


def macro_text(name, args):
    parts = re.findall(r'"[^"]*"|\S+', args)
    parts = [p.strip('"') for p in parts]
    return ("" if len(name) == 2 and name not in ("SM", "SB") else " ").join(parts)


def japanese(c):
    o = ord(c)
    return 0x3041 <= o <= 0x30FF or 0x4E00 <= o <= 0x9FFF or 0x3400 <= o <= 0x4DBF


def join(a, b):
    if not a:
        return b
    if not b:
        return a
    # A break between two Japanese characters is no space in running text.
    if ord(a[-1]) > 0x7F and ord(b[0]) > 0x7F:
        return a + b
    return a.rstrip() + " " + b.lstrip()


def mdoc_text(name, args, page_name):
    words = [w.strip('"') for w in re.findall(r'"[^"]*"|\S+', args)]
    if name == "Nm" and not words:
        return page_name
    if name == "Xr" and len(words) >= 2:
        return f"{words[0]}({words[1]})" + "".join(words[2:])
    text = ""
    open_marks = {"Dq": "“", "Do": "“", "Sq": "'", "Pq": "(", "Po": "(", "Op": "[", "Oo": "[", "Bq": "["}
    close_marks = {"Dq": "”", "Sq": "'", "Pq": ")", "Op": "]", "Bq": "]"}
    closing = [close_marks[name]] if name in close_marks else []
    text = open_marks.get(name, "")
    flag = name == "Fl"
    for word in words:
        if flag and not MDOC_CALL.match(word) and word not in MDOC_PUNCT:
            word = "-" + word
        if MDOC_CALL.match(word):
            flag = word == "Fl"
            if word in open_marks:
                text += open_marks[word]
                if word in close_marks:
                    closing.append(close_marks[word])
            elif word in ("Dc", "Pc", "Oc", "Bc"):
                text += {"Dc": "”", "Pc": ")", "Oc": "]", "Bc": "]"}[word]
            elif word == "Nm":
                text += page_name
            continue
        if word in MDOC_PUNCT or text.endswith(("(", "[", "“")) or not text:
            text += word
        else:
            text = join(text, word)
    return text + "".join(reversed(closing))


# A list item's tag that is a mark (a bullet, 1., a), (2)) rather than a term: it goes before
# the item's text, as a writer marks a list item.
MARK = re.compile(r"^(?:[•・*+\-–—o]|\(?[0-9]{1,2}[.)]|\(?[a-zA-Z][.)]|\([0-9a-zA-Z]{1,2}\)|[①-⑳])$")


def tag_of(tag):
    """A list item's tag as a writer would lead the item with it: ("mark", text) or ("label", text)."""
    tag = re.sub(r"[ \t]+", " ", tag).strip()
    if not tag:
        return None
    if MARK.match(tag):
        return ("mark", "•" if tag == "o" else tag)
    return ("label", tag)


def paragraphs(source):
    """The page's running text as items: a list of (lines, prose characters). An item is one
    paragraph, led by its list mark or preceded by its term's own line (an option, a value), as
    a writer's list would hold them."""
    out, current = [], ""
    page_name = ""
    section = ""
    skip_block = None
    tag_next = False
    pending = None  # the tag of the list item whose text comes next
    loose_tag = None  # a hanging paragraph's line that was no prose: the tag, if text follows
    hanging = False
    mdoc_lists = []  # the kinds of BSD lists open, and each numbered list's count

    def flush():
        nonlocal current, pending, loose_tag, hanging
        text = re.sub(r"[ \t]+", " ", current).strip()
        item, current, pending, was_hanging, hanging = pending, "", None, hanging, False
        if not text or any(section.startswith(s) for s in SKIPPED_SECTIONS):
            return
        letters = [c for c in text if not c.isspace()]
        # A paragraph this long is a page whose breaks the reader missed.
        if len(letters) > 2000:
            return
        jp = sum(1 for c in letters if japanese(c))
        # A list item's text is prose however short (使い方を表示して終了する); elsewhere a short
        # line is a fragment of a table or an example.
        if (len(letters) >= 20 or item) and jp >= 0.5 * len(letters) and re.search("[\u3041-\u309f]", text):
            lines = [text]
            if item and item[0] == "mark":
                lines = [item[1] + " " + text]
            elif item:
                lines = [item[1], text]
            # The page's share of the corpus is counted in paragraphs of running text; an item's
            # short text rides along, as its term does.
            out.append((lines, len(text) if len(letters) >= 20 else 0))
        elif was_hanging and len(text) <= 80:
            loose_tag = text

    def item_tag(name, args):
        if not mdoc_lists:
            return None
        kind = mdoc_lists[-1]
        if kind[0] == "-bullet":
            return ("mark", "•")
        if kind[0] in ("-dash", "-hyphen"):
            return ("mark", "-")
        if kind[0] == "-enum":
            kind[1] += 1
            return ("mark", f"{kind[1]}.")
        if kind[0] in ("-tag", "-hang", "-ohang", "-inset", "-diag"):
            return tag_of(unescape(mdoc_text(name, args, page_name)))
        return None

    for raw in source.splitlines():
        line = raw.rstrip()
        if skip_block:
            if line.startswith("." + skip_block):
                skip_block = None
            continue
        if line.startswith((".\\\"", "'\\\"", "\\\"")) or line in (".", "'"):
            continue
        if line.startswith((".", "'")) and len(line) > 1:
            m = re.match(r"[.'](\S+)\s*(.*)", line)
            if not m:
                continue
            name, args = m.group(1), m.group(2)
            if name in ("TS", "nf", "EX", "de", "ig"):
                flush()
                skip_block = {"TS": "TE", "nf": "fi", "EX": "EE", "de": ".", "ig": "."}[name]
                continue
            if name in ("SH", "SS"):
                flush()
                section = unescape(macro_text(name, args)).strip() if name == "SH" else section
                continue
            if name in BREAKS:
                term = pending if name == "TQ" else None
                flush()
                tag, loose_tag = loose_tag, None
                tag_next = name in ("TP", "TQ")
                hanging = name == "HP"
                pending = term
                if name == "IP":  # the tag of .IP stands in its argument, or alone in the line before
                    first = (re.findall(r'"[^"]*"|\S+', args) or [""])[0].strip('"')
                    pending = tag_of(unescape(first)) or (("label", tag) if tag else None)
                continue
            if name in MDOC_CODE:
                flush()
                skip_block = MDOC_CODE[name]
                continue
            if name in MDOC_BREAKS or name in MDOC_LINE_CODE:
                flush()
                if name == "Sh":
                    section = unescape(args).strip('" ')
                elif name == "Bl":
                    mdoc_lists.append([(args.split() or [""])[0], 0])
                elif name == "El" and mdoc_lists:
                    mdoc_lists.pop()
                elif name == "It":
                    pending = item_tag(name, args)
                continue
            if name == "Nm" and not page_name and args:
                page_name = args.split()[0]
            if name in FONT_MACROS:
                text = unescape(macro_text(name, args))
            elif MDOC_CALL.match(name):
                text = unescape(mdoc_text(name, args, page_name))
            else:
                continue
        else:
            if not line.strip():
                flush()
                continue
            text = unescape(line)
        if tag_next:
            tag_next = False
            label = re.sub(r"[ \t]+", " ", text).strip()
            if pending and pending[0] == "label" and label:  # .TQ: one more term of the item
                label = pending[1] + ", " + label
            pending = ("label", label) if label else None
            continue
        current = join(current, text)
    flush()
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--stride", type=int, default=10)
    parser.add_argument("--offset", type=int, default=0,
                        help="start at this page: another slice, held out from the one the rules were tuned on")
    parser.add_argument("--page-chars", type=int, default=1100,
                        help="whole paragraphs from a page's start up to this many characters")
    parser.add_argument("--pages", default="/usr/share/man/ja")
    args = parser.parse_args()
    pages = []
    for section in ("man1", "man5", "man7", "man8"):
        folder = os.path.join(args.pages, section)
        if os.path.isdir(folder):
            pages += [os.path.join(folder, f) for f in sorted(os.listdir(folder))
                      if not os.path.islink(os.path.join(folder, f))]
    if not pages:
        sys.exit(f"no manual pages under {args.pages}: apt-get install manpages-ja")
    os.makedirs(args.out, exist_ok=True)
    total_pages = total_paragraphs = total_lines = total_chars = 0
    for page in pages[args.offset::args.stride]:
        opener = gzip.open if page.endswith(".gz") else open
        with opener(page, "rt", encoding="utf-8", errors="replace") as f:
            source = f.read()
        if source.startswith(".so "):
            continue
        found, size = [], 0
        for lines, chars in paragraphs(source):
            if found and size + chars > args.page_chars:
                break
            found += lines
            size += chars
            total_paragraphs += 1
        if not found:
            continue
        name = os.path.basename(page).removesuffix(".gz")
        with open(os.path.join(args.out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(found) + "\n")
        total_pages += 1
        total_lines += len(found)
        total_chars += sum(len(p) for p in found)
    print(f"{total_pages} pages, {total_paragraphs} paragraphs in {total_lines} lines, {total_chars} characters",
          file=sys.stderr)


if __name__ == "__main__":
    main()
