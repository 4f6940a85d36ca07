"""Second opinion on how our HTML reading treats attributes.

Reads a JSON list of cases on standard input. Each case holds an HTML text,
what our tag parser reported for it, what FixRelativeURLs made of it against
a base URL, and the text of our RTF of it. Python's html.parser reads the
same HTML; every disagreement is printed as one line "case: problem".
"""
import json
import sys
from html.parser import HTMLParser
from urllib.parse import urljoin


class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.tags.append([tag, [[n, v] for n, v in attrs]])
        if tag == 'img':
            # None of the cases' pictures can be had: the RTF writes each as
            # its alternative text and its address in brackets.
            values = dict(attrs)
            alt, src = values.get('alt') or '', values.get('src') or ''
            self.text.append(alt + ('[' + src + ']' if src else ''))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        self.tags.append(['/' + tag, []])

    def handle_data(self, data):
        self.text.append(data)


def read(html):
    r = Reader()
    r.feed(html)
    r.close()
    return r


URL_ATTRIBUTES = {('a', 'href'), ('img', 'src'), ('img', 'srcset'), ('source', 'srcset')}


def no_breaks(url):
    # Browsers drop TABs and line breaks from URLs.
    return url.replace('\t', '').replace('\r', '').replace('\n', '')


def resolve_srcset(base, srcset, resolve):
    # The candidate list as browsers split it: a URL runs to white space,
    # commas ending it separate, descriptors run to the next comma.
    out, i, n = [], 0, len(srcset)
    space = ' \t\r\n\f'
    while i < n:
        j = i
        while i < n and (srcset[i] in space or srcset[i] == ','):
            i += 1
        out.append(srcset[j:i])
        if i >= n:
            break
        start = i
        while i < n and srcset[i] not in space:
            i += 1
        end = i
        while end > start and srcset[end - 1] == ',':
            end -= 1
        out.append(resolve(srcset[start:end]) + srcset[end:i])
        if end < i:
            continue
        j = i
        while i < n and srcset[i] != ',':
            i += 1
        out.append(srcset[j:i])
    return ''.join(out)


def check(case):
    problems = []
    name = case['name']
    original = read(case['html'])

    if case['ours'] != original.tags:
        problems.append('tag parser read %r, html.parser %r' % (case['ours'], original.tags))

    fixed = read(case['fixed'])
    quote = case['quote']
    encoded = '%22' if quote == '"' else '%27'

    def resolve(ref):
        return no_breaks(urljoin(case['base'], no_breaks(ref))).replace(quote, encoded)

    if len(fixed.tags) != len(original.tags):
        problems.append('fixed HTML has tags %r, the original %r' % (fixed.tags, original.tags))
    else:
        for (tag, attrs), (ftag, fattrs) in zip(original.tags, fixed.tags):
            if tag != ftag or [a[0] for a in attrs] != [a[0] for a in fattrs]:
                problems.append('fixed tag %r %r, the original %r %r' % (ftag, fattrs, tag, attrs))
                continue
            for (attr, value), (_, fvalue) in zip(attrs, fattrs):
                if (tag, attr) in URL_ATTRIBUTES and value:
                    if attr == 'srcset':
                        want = resolve_srcset(case['base'], value, resolve)
                        got = fvalue
                    else:
                        want, got = resolve(value), no_breaks(fvalue)
                else:
                    want, got = value, fvalue
                if want != got:
                    problems.append('%s %s is %r, expected %r' % (tag, attr, got, want))

    text = ''.join(''.join(original.text).split())
    rtf = ''.join(case['rtftext'].split())
    if text != rtf:
        problems.append('RTF text %r, html.parser text %r' % (rtf, text))
    return ['%s: %s' % (name, p) for p in problems]


def main():
    cases = json.load(sys.stdin)
    lines = []
    for case in cases:
        lines.extend(check(case))
    print(json.dumps({'checked': len(cases), 'problems': lines}))


main()
