#!/usr/bin/env python3
"""Writes the seed corpus: small archives made with Python's zlib and hashlib."""
import hashlib
import os
import struct
import zlib


def md5(b):
    return hashlib.md5(b).digest()


def comp(b, level=-1):
    return zlib.compress(b, level) if b else b''


def entry(name, path, pos, size, dig):
    return name + b'\0' + path + b'\0' + struct.pack('<qq', pos, size) + dig


def archive(files, versions=(1, 0, 0), level=-1):
    toc = b''
    data = b''
    for name, content in files:
        c = comp(content, level)
        toc += entry(name, b'/', len(data), len(c), md5(content))
        data += c
    ctoc = comp(toc)
    return b'ZAR\0' + struct.pack('<iiiq', *versions, len(ctoc)) + md5(toc) + ctoc + data


text = b'cabinet folder document history version zlib\n' * 40
seeds = {
    'empty.zar': archive([]),
    'one-text.zar': archive([(b'borvik_ziptmp_1.tmp', text)]),
    'one-empty.zar': archive([(b'a.txt', b'')]),
    'three.zar': archive([(b'x.doc', text[:700]), (b'empty', b''), (b'n' * 300, bytes(range(256)))]),
    'stored.zar': archive([(b's', bytes((i * 37) & 255 for i in range(1500)))], level=0),
    'versions.zar': archive([(b'v', b'hello')], versions=(9, 9, 9)),
}
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seeds')
os.makedirs(here, exist_ok=True)
# The fuzz target's first byte picks the error handling: 0 plain, 1 cancel errors.
for name, content in seeds.items():
    for mode, prefix in ((b'\x00', 'plain-'), (b'\x01', 'cancel-')):
        with open(os.path.join(here, prefix + name), 'wb') as f:
            f.write(mode + content)
