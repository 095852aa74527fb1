"""Native records that packages and saved games hold outside property tags.

A URL record is written as its four strings (protocol, host, map, portal), then its options
(a packed count and each string), then the port and the valid flag as 4 raw bytes each. It is
given and returned as a dictionary with the keys of `URL_FIELDS`.
"""

from .codec import Cursor, FormatError, encode_fstring, encode_int32, encode_packed

URL_STRINGS = ("protocol", "host", "map", "portal")
URL_FIELDS = URL_STRINGS + ("options", "port", "valid")


def encode_url(url):
    out = b"".join(encode_fstring(url[key]) for key in URL_STRINGS)
    out += encode_packed(len(url["options"]))
    out += b"".join(encode_fstring(option) for option in url["options"])
    return out + encode_int32(url["port"]) + encode_int32(url["valid"])


def decode_url(cursor):
    """One URL record at the cursor; a count or string that does not fit is a FormatError."""
    url = {key: cursor.fstring("URL " + key)[0] for key in URL_STRINGS}
    start = cursor.pos
    count = cursor.packed("URL option count")[0]
    if count < 0 or count > cursor.end - cursor.pos:
        raise FormatError(start, "URL option count %d does not fit the data" % count)
    url["options"] = [cursor.fstring("URL option")[0] for _ in range(count)]
    url["port"] = cursor.int32("URL port")
    url["valid"] = cursor.int32("URL valid flag")
    return url


def read_url(data):
    """A file that holds exactly one URL record."""
    cursor = Cursor(data)
    url = decode_url(cursor)
    if cursor.pos != cursor.end:
        raise FormatError(cursor.pos, "%d bytes follow the URL record" % (cursor.end - cursor.pos))
    return url
