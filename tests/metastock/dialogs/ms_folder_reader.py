#!/usr/bin/env python3
"""A MetaStock folder as a reader of the published file layout sees it, written
apart from the terminal's own reader: the records of MASTER and EMASTER and the
rows of every F<n>.DAT they name, printed as JSON.

    ms_folder_reader.py <folder>

Dates are printed as YYYYMMDD. A directory date is a number CYYMMDD whose
leading digit counts centuries after 1900; MASTER and the data files hold
Microsoft Binary Format singles, EMASTER IEEE singles.
"""
import json
import os
import struct
import sys


def mbf(raw):
    """A 4-byte Microsoft Binary Format single: exponent byte (bias 128, 0 is
    zero), then the sign bit and 23 mantissa bits below an implied 1 that
    stands right after the binary point."""
    word = struct.unpack('<I', raw)[0]
    exponent = word >> 24
    if exponent == 0:
        return 0.0
    sign = -1.0 if (word >> 23) & 1 else 1.0
    fraction = 0.5 + (word & 0x7FFFFF) / float(1 << 24)
    return sign * fraction * 2.0 ** (exponent - 128)


def ieee(raw):
    return struct.unpack('<f', raw)[0]


def yyyymmdd(cyymmdd):
    number = int(cyymmdd)
    return (1900 + number // 10000) * 10000 + number % 10000


def text(raw):
    return raw.split(b'\0', 1)[0].decode('cp1251').rstrip(' ')


def folder_file(folder, name):
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    return None


def records(path, header_size, record_size):
    if path is None:
        return []
    with open(path, 'rb') as f:
        data = f.read()
    count = struct.unpack('<H', data[0:2])[0]
    return [data[header_size + i * record_size: header_size + (i + 1) * record_size] for i in range(count)]


def master(folder):
    out = []
    for r in records(folder_file(folder, 'MASTER'), 53, 53):
        out.append({
            'file': r[0],
            'fields': r[4],
            'name': text(r[7:23]),
            'first': yyyymmdd(mbf(r[25:29])),
            'last': yyyymmdd(mbf(r[29:33])),
            'interval': chr(r[33]),
            'symbol': text(r[36:50]),
        })
    return out


def emaster(folder):
    out = []
    for r in records(folder_file(folder, 'EMASTER'), 192, 192):
        out.append({
            'file': r[2],
            'fields': r[6],
            'symbol': text(r[11:25]),
            'name': text(r[32:48]),
            'interval': chr(r[60]),
            'first': yyyymmdd(ieee(r[64:68])),
            'last': yyyymmdd(ieee(r[72:76])),
        })
    return out


def rows(folder, number, fields):
    path = folder_file(folder, 'F%d.DAT' % number)
    if path is None or fields <= 0:
        return []
    length = 4 * fields
    with open(path, 'rb') as f:
        data = f.read()
    count = struct.unpack('<H', data[2:4])[0] - 1
    out = []
    for i in range(count):
        row = data[length * (i + 1): length * (i + 2)]
        values = [mbf(row[4 * k: 4 * k + 4]) for k in range(fields)]
        values[0] = yyyymmdd(values[0])
        out.append(values)
    return out


def main():
    folder = sys.argv[1]
    m = master(folder)
    print(json.dumps({
        'master': m,
        'emaster': emaster(folder),
        'data': {str(r['file']): rows(folder, r['file'], r['fields']) for r in m},
    }))


if __name__ == '__main__':
    main()
