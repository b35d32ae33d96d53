#!/usr/bin/env python3
"""A room that misbehaves, on loopback, against plivora-stream-probe on the current X display.

hostile_room.py PROBE input-flood   remote input allowed, 1000 wheel turns a second for 8 s:
                                    frames arrive in every second, the memory stays under the
                                    bound, the probe ends within 1 s of SIGTERM.
hostile_room.py PROBE move-flood    the same with 50,000 pointer moves a second.
hostile_room.py PROBE not-reading   the room stops reading for 60 s: the memory stays under
                                    the bound, and frames flow again once it reads.

A full-screen window of changing colours keeps the encoder busy, so that frames are as large
as a lively screen makes them. Prints one line per second and the figures at the end; exits
with 1 when a check fails.
"""

import os
import random
import select
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

FLOOD_SECONDS = 8
WHEEL_TURNS_PER_SECOND = 1000
MOVES_PER_SECOND = 50000
NOT_READING_SECONDS = 60
# Bounds on the probe's resident memory, above what it held when the misbehaviour began.
FLOOD_RSS_GROWTH_BOUND_KB = 8 * 1024
NOT_READING_RSS_GROWTH_BOUND_KB = 8 * 1024
# ... and over the second half of the 60 s: what is held for the room does not keep growing.
NOT_READING_LATE_RSS_GROWTH_BOUND_KB = 1024
EXIT_AFTER_SIGTERM_BOUND_S = 1.0
# The input must not take the frames' place: every second of a flood keeps this share of the
# frame rate of the second before it.
FLOOD_FRAME_RATE_SHARE = 2
MAX_FRAME_BYTES = 16 * 1024 * 1024


def tagged(tag, payload=b""):
    return tag.ljust(10, b" ") + payload


def framed(packet):
    return struct.pack("<i", len(packet)) + packet


KEEP_ALIVE = struct.pack("<i", 0)
# A wheel turn of two lines, as a room's touch display sends it: 28 bytes on the wire.
WHEEL_TURN = framed(tagged(b"MOUS_EVENT", struct.pack("<iffBB", 1, 120.0, 0.0, 3, 0)))
EVENT_BYTES = len(WHEEL_TURN)
# Absolute pointer moves along a diagonal of the screen, 28 bytes each.
MOVES = [framed(tagged(b"MOUS_EVENT", struct.pack("<iffBB", 1, i / 1000, i / 1000, 0, 0))) for i in range(1000)]


def animate():
    """A full-screen window whose cells change colour 25 times a second."""
    import tkinter

    root = tkinter.Tk()
    width, height = root.winfo_screenwidth(), root.winfo_screenheight()
    root.geometry(f"{width}x{height}+0+0")
    root.overrideredirect(True)
    canvas = tkinter.Canvas(root, width=width, height=height, highlightthickness=0)
    canvas.pack()
    columns, rows = 40, 30
    cell_w, cell_h = width / columns, height / rows
    cells = [canvas.create_rectangle(c * cell_w, r * cell_h, (c + 1) * cell_w, (r + 1) * cell_h, width=0)
             for r in range(rows) for c in range(columns)]

    def step():
        for cell in cells:
            canvas.itemconfigure(cell, fill="#%06x" % random.getrandbits(24))
        root.after(40, step)

    step()
    root.mainloop()


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Connection:
    """One accepted stream connection: reads frames on a thread of its own while reading is on."""

    def __init__(self, sock):
        self.sock = sock
        self.role = None
        self.lock = threading.Lock()
        self.packets = []  # (arrival time, packet) of the packets other than keep-alives
        self.reading = threading.Event()
        self.reading.set()
        self.closed = False
        self.broken = None
        self.buffer = b""
        self.opened = threading.Event()  # the opening message came
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while not self.closed:
            if not self.reading.wait(0.1):
                continue
            try:
                data = self.sock.recv(256 * 1024)
            except OSError:
                break
            if not data:
                break
            self.buffer += data
            while len(self.buffer) >= 4:
                (length,) = struct.unpack_from("<i", self.buffer)
                if length < 0 or length > MAX_FRAME_BYTES:
                    self.broken = f"bad frame length {length}"
                    self.closed = True
                    return
                if len(self.buffer) < 4 + length:
                    break
                packet, self.buffer = self.buffer[4:4 + length], self.buffer[4 + length:]
                if not packet:
                    continue
                if not self.opened.is_set():
                    self.opened.set()  # the opening message of advanced mode
                    continue
                if packet.startswith(b"STREAMTYPE"):
                    self.role = packet[10:].decode()
                with self.lock:
                    self.packets.append((time.monotonic(), packet))
        self.closed = True

    def send(self, data):
        try:
            self.sock.sendall(data)
            return True
        except OSError:
            return False

    def send_some(self, data, timeout):
        """Sends what the connection takes within the time-out; returns the number of bytes."""
        if not select.select([], [self.sock], [], timeout)[1]:
            return 0
        try:
            return self.sock.send(data, socket.MSG_DONTWAIT)
        except BlockingIOError:
            return 0

    def frame_times(self):
        with self.lock:
            return [t for t, packet in self.packets if packet.startswith(b"FRAME")]

    def frame_bytes(self):
        with self.lock:
            return sum(len(packet) for _, packet in self.packets if packet.startswith(b"FRAME"))


class Room:
    def __init__(self, probe_path):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # A small receive buffer, inherited by the accepted sockets: a room that stops reading
        # leaves the bytes with the sender instead of the kernel.
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.listener.settimeout(10)
        port = self.listener.getsockname()[1]
        self.output = []
        self.probe = subprocess.Popen([probe_path, "--allow-remote-input", "127.0.0.1", str(port), "7"],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=self._collect_output, daemon=True).start()
        self.connections = []
        self.video = self.controls = None
        self.keep_alive = threading.Event()

    def _collect_output(self):
        for line in self.probe.stdout:
            self.output.append(line.rstrip())

    def open(self):
        for _ in range(2):
            sock, _ = self.listener.accept()
            self.connections.append(Connection(sock))
        for connection in self.connections:
            if not connection.opened.wait(5):
                raise RuntimeError("no opening message")
            connection.send(framed(tagged(b"PENDINGFRA", struct.pack("<i", 0))))
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not all(c.role for c in self.connections):
            time.sleep(0.01)
        roles = {c.role: c for c in self.connections}
        self.video, self.controls = roles.get("VIDEO"), roles.get("CONTROLS")
        if not self.video or not self.controls:
            raise RuntimeError(f"roles {list(roles)}")
        self.keep_alive.set()
        threading.Thread(target=self._keep_alive, daemon=True).start()

    def _keep_alive(self):
        # The probe gives up after 20 s without a frame from the room, even while it floods.
        while self.keep_alive.is_set():
            for connection in self.connections:
                connection.send(KEEP_ALIVE)
            time.sleep(0.5)

    def wait_for_frames(self, count, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if len(self.video.frame_times()) >= count:
                return True
            time.sleep(0.05)
        return False

    def terminate(self):
        """SIGTERM; returns the seconds until the probe has ended, or None after 10 s."""
        start = time.monotonic()
        self.probe.send_signal(signal.SIGTERM)
        try:
            self.probe.wait(10)
        except subprocess.TimeoutExpired:
            self.probe.kill()
            self.probe.wait()
            return None
        return time.monotonic() - start

    def close(self):
        self.keep_alive.clear()
        if self.probe.poll() is None:
            self.probe.kill()
            self.probe.wait()
        for connection in self.connections:
            connection.closed = True
            connection.sock.close()
        self.listener.close()


def check(failures, condition, message):
    print(("ok    " if condition else "FAIL  ") + message, flush=True)
    if not condition:
        failures.append(message)


def wheel_turns(first, count):
    return WHEEL_TURN * count


def moves(first, count):
    return b"".join(MOVES[(first + i) % len(MOVES)] for i in range(count))


def input_flood(room, failures, events_per_second, events, name, minimum_rate):
    pid = room.probe.pid
    frames_then = len(room.video.frame_times())
    time.sleep(1)
    rate_before = len(room.video.frame_times()) - frames_then
    rss_before = rss_kb(pid)
    rss_max = rss_before
    start = time.monotonic()
    queued = sent = 0
    next_report = start + 1
    # What is due every 10 ms, in one write each, as a touch display would batch them. The
    # video connection takes them: its receive buffer is the larger of the two. TCP may hold
    # the room back when the probe reads more slowly than the room sends.
    pending = b""
    while time.monotonic() - start < FLOOD_SECONDS:
        due = int((time.monotonic() - start) * events_per_second)
        if due > queued:
            pending += events(queued, due - queued)
            queued = due
        if pending:
            written = room.video.send_some(pending, 0.01)
            pending = pending[written:]
            sent = queued - (len(pending) + EVENT_BYTES - 1) // EVENT_BYTES
        else:
            time.sleep(0.01)
        if time.monotonic() >= next_report:
            rss_max = max(rss_max, rss_kb(pid))
            print(f"{time.monotonic() - start:4.1f} s: {sent} {name} sent, RSS {rss_kb(pid)} kB", flush=True)
            next_report += 1
    end = time.monotonic()
    rss_after = rss_kb(pid)
    rss_max = max(rss_max, rss_after)
    times = room.video.frame_times()
    per_second = [sum(1 for t in times if start + s <= t < start + s + 1) for s in range(FLOOD_SECONDS)]
    exit_s = room.terminate()
    print(f"{name} sent: {sent} in {end - start:.1f} s ({sent / (end - start):.0f}/s, "
          f"{len(WHEEL_TURN) * sent / (end - start) / 1024:.1f} KiB/s)")
    print(f"frames received per second: {rate_before} before the flood, {per_second} during it")
    print(f"RSS: {rss_before} kB before, {rss_after} kB after, {rss_max} kB at most")
    print(f"exit after SIGTERM: {'none within 10 s' if exit_s is None else f'{exit_s:.3f} s'}")
    if minimum_rate:
        check(failures, sent >= minimum_rate * FLOOD_SECONDS, f"at least {minimum_rate} {name} a second went through")
    check(failures, min(per_second) >= 1, "frames arrived in every second of the flood")
    check(failures, min(per_second) * FLOOD_FRAME_RATE_SHARE >= rate_before,
          f"the frame rate stayed above 1/{FLOOD_FRAME_RATE_SHARE} of the {rate_before} frames a second before")
    check(failures, rss_max - rss_before <= FLOOD_RSS_GROWTH_BOUND_KB,
          f"RSS grew by {rss_max - rss_before} kB, bound {FLOOD_RSS_GROWTH_BOUND_KB} kB")
    check(failures, exit_s is not None and exit_s <= EXIT_AFTER_SIGTERM_BOUND_S,
          f"ended within {EXIT_AFTER_SIGTERM_BOUND_S} s of SIGTERM")


def not_reading(room, failures):
    pid = room.probe.pid
    time.sleep(2)
    frames_before = len(room.video.frame_times())
    for connection in room.connections:
        connection.reading.clear()
    time.sleep(0.5)  # the read under way ends
    rss_before = rss_kb(pid)
    rss_max = rss_before
    start = time.monotonic()
    rss_half_time = None
    while time.monotonic() - start < NOT_READING_SECONDS:
        time.sleep(1)
        rss = rss_kb(pid)
        rss_max = max(rss_max, rss)
        if rss_half_time is None and time.monotonic() - start >= NOT_READING_SECONDS / 2:
            rss_half_time = rss
        print(f"{time.monotonic() - start:4.1f} s not reading: RSS {rss} kB", flush=True)
    rss_after = rss_kb(pid)
    for connection in room.connections:
        connection.reading.set()
    resumed = time.monotonic()
    frames_at_resume = len(room.video.frame_times())
    recovered = room.wait_for_frames(frames_at_resume + 25, 15)
    exit_s = room.terminate()
    print(f"frames received: {frames_before} before the room stopped reading, "
          f"{len(room.video.frame_times()) - frames_at_resume} in the {time.monotonic() - resumed:.1f} s after")
    print(f"RSS: {rss_before} kB when the room stopped reading, {rss_half_time} kB after "
          f"{NOT_READING_SECONDS // 2} s, {rss_after} kB after {NOT_READING_SECONDS} s, {rss_max} kB at most")
    print(f"exit after SIGTERM: {'none within 10 s' if exit_s is None else f'{exit_s:.3f} s'}")
    check(failures, frames_before >= 10, "frames flowed before the room stopped reading")
    check(failures, rss_max - rss_before <= NOT_READING_RSS_GROWTH_BOUND_KB,
          f"RSS grew by {rss_max - rss_before} kB, bound {NOT_READING_RSS_GROWTH_BOUND_KB} kB")
    check(failures, rss_after - rss_half_time <= NOT_READING_LATE_RSS_GROWTH_BOUND_KB,
          f"RSS grew by {rss_after - rss_half_time} kB over the last {NOT_READING_SECONDS // 2} s, "
          f"bound {NOT_READING_LATE_RSS_GROWTH_BOUND_KB} kB")
    check(failures, recovered, "frames flow again once the room reads")


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--animate":
        animate()
        return 0
    scenarios = {
        # All the wheel turns go through; of the moves, as many as TCP lets through.
        "input-flood": lambda room, failures: input_flood(room, failures, WHEEL_TURNS_PER_SECOND, wheel_turns,
                                                          "wheel turns", WHEEL_TURNS_PER_SECOND * 0.9),
        "move-flood": lambda room, failures: input_flood(room, failures, MOVES_PER_SECOND, moves, "moves", 0),
        "not-reading": not_reading,
    }
    if len(sys.argv) != 3 or sys.argv[2] not in scenarios:
        print(__doc__, file=sys.stderr)
        return 2
    probe_path, scenario = sys.argv[1], sys.argv[2]
    animation = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--animate"])
    room = Room(probe_path)
    failures = []
    try:
        room.open()
        check(failures, room.wait_for_frames(10, 20), "frames flow")
        time.sleep(1)
        frames, frame_bytes = len(room.video.frame_times()), room.video.frame_bytes()
        print(f"{frames} frames of {frame_bytes // max(1, frames)} bytes on average so far", flush=True)
        if not failures:
            scenarios[scenario](room, failures)
    except (OSError, RuntimeError) as error:
        failures.append(str(error))
        print(f"FAIL  {error}")
    finally:
        room.close()
        animation.terminate()
        animation.wait()
    if failures:
        print("probe output:\n  " + "\n  ".join(room.output[-20:]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
