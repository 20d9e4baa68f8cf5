#!/usr/bin/env python3
"""Writes the seed inputs of window_replies_fuzz into fuzz/corpus/window_replies_fuzz.

The target reads its input with libFuzzer's FuzzedDataProvider: texts from the
front (a backslash followed by another character ends a text), numbers from the
back, one to four bytes each, taken modulo the size of their range. Seed below
is the step-by-step script of one input, written in the order the target asks
for its values; each seed sets up a situation the fuzzer would take long to
reach by chance.
"""
import os
import sys


class Seed:
    def __init__(self):
        self.front = b""
        self.back = []  # numbers in the order they are asked for

    def text(self, value: bytes):
        self.front += value.replace(b"\\", b"\\\\") + b"\\x"

    def number(self, low, high, value):
        span = high - low
        size = 0
        while size < 4 and (span >> (8 * size)) > 0:
            size += 1
        raw = value - low
        for i in range(size):  # the first byte taken is the most significant
            self.back.append((raw >> (8 * (size - 1 - i))) & 0xFF)

    def flag(self, value):
        self.number(0, 255, 1 if value else 0)

    def data(self):
        return self.front + bytes(reversed(self.back))

    # --- the target's steps ---

    OPS = {"broadcast": 0, "getcache": 2, "users": 4, "check": 5, "open": 6, "notice": 7, "tick": 8,
           "input": 9, "select": 10, "remove": 11, "stall": 12, "resume": 13}
    HOSTILE = ["-1", "-0", "-2147483648", "2147483647", "4294967296", "-99999999999999999999999",
               "99999999999999999999999", "abc", "", " \t\n12x", "+7", "0x10", "1e3", "- 5", "--3",
               "268435457", "9223372036854775807", "-9223372036854775808"]
    ASKERS = ["SESSION_OWNER", "p1", "p2", "p3", "session_owner", ""]

    def start(self, public=False, password=1):
        self.flag(public)
        self.number(0, 2, password)

    def op(self, name):
        self.number(0, 13, self.OPS[name])

    def ok(self):
        self.flag(True)

    def position(self, near=None, hostile=None, text=None):
        if near is not None:
            self.number(0, 3, 0)
            self.number(-70000, 70000, near)
        elif hostile is not None:
            self.number(0, 3, 2)
            self.number(0, len(self.HOSTILE) - 1, self.HOSTILE.index(hostile))
        else:
            self.number(0, 3, 3)
            self.text(text)

    def broadcast(self, stream: bytes, **position):
        """A chunk with the program's own Base64 text, at a position."""
        self.op("broadcast")
        self.number(0, 3, 0)
        self.text(stream)
        self.number(0, 7, 1)
        self.position(**position)
        self.ok()

    def raw_broadcast(self, stream_text: bytes, **position):
        self.op("broadcast")
        self.number(0, 3, 2)
        self.text(stream_text)
        self.number(0, 7, 1)
        self.position(**position)
        self.ok()

    def getcache(self, asker, **position):
        self.op("getcache")
        self.number(0, 7, 1)
        self.flag(True)
        self.number(0, len(self.ASKERS) - 1, self.ASKERS.index(asker))
        self.number(0, 7, 1)
        if position:
            self.number(0, 5, 1)
            self.position(**position)
        else:
            self.number(0, 5, 0)
        self.ok()

    def users(self, entries):
        self.op("users")
        self.number(0, 6, len(entries))
        for ident, display in entries:
            self.text(ident)
            if display is None:
                self.flag(False)
            else:
                self.flag(True)
                self.text(display)
        self.ok()

    def stall(self, level):
        self.op("stall")
        self.number(0, 128, level)


def seeds():
    out = {}

    # Two chunks of cache by padding, a replay held up by a nearly full queue,
    # the cache cut below the replay's next chunk, then the worker resumes.
    s = Seed()
    s.start()
    s.broadcast(b"A", near=60000)
    s.stall(95)
    s.getcache("p1")
    s.raw_broadcast(b"", hostile="+7")
    s.op("resume")
    s.op("tick")
    out["replay_cut_while_paused"] = s

    # Local input and a replay for the owner share a queue that fills up.
    s = Seed()
    s.start(public=True)
    s.op("input")
    s.text(bytes(range(256)) * 15)
    s.stall(120)
    s.op("tick")
    s.getcache("SESSION_OWNER", near=-5000)
    s.op("resume")
    s.op("tick")
    out["input_and_owner_replay"] = s

    # Users, a selection kept across a new list, Remove of a host and a viewer.
    s = Seed()
    s.start()
    s.users([(b"p1", b"viewer"), (b"p2", None), (b"p3", b"x")])
    s.op("select")
    s.number(-1, 7, 2)
    s.users([(b"a", b"one"), (b"b", b"two"), (b"c", None), (b"d", b"four")])
    s.op("remove")
    s.op("select")
    s.number(-1, 7, 2)
    s.op("remove")
    out["users_select_remove"] = s

    # A name in use twice, then the session opens and is disconnected.
    s = Seed()
    s.start(password=2)
    for _ in range(2):
        s.op("check")
        s.number(0, 255, 0)
        s.number(-2**31, 2**31 - 1, 1)
    s.op("open")
    s.ok()
    s.text(b"S")
    s.flag(False)
    s.op("notice")
    s.number(0, 8, 0)
    s.flag(False)
    s.ok()
    out["name_in_use_then_open"] = s

    # Hostile positions for chunks and stream requests.
    s = Seed()
    s.start()
    s.broadcast(b"hello world", near=0)
    for hostile in ["-1", "99999999999999999999999", "268435457", "abc", " \t\n12x"]:
        s.broadcast(b"zz", hostile=hostile)
        s.getcache("p2", hostile=hostile)
    s.raw_broadcast(b"QU\r\nJD=\0RUZH", text=b" 3")
    out["hostile_positions"] = s
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus",
                                                                "window_replies_fuzz")
    os.makedirs(folder, exist_ok=True)
    for name, seed in seeds().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(seed.data())


if __name__ == "__main__":
    main()
