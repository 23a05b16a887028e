#!/usr/bin/env python3
"""Boots the test kernel under QEMU with the ps2 driver as its multiboot module, types, moves,
clicks and scrolls through QMP, and checks what the driver writes into the kernel interface
record, which the kernel reports on COM1 (see record_report.h for the line format).

Every wait is bounded; a missing reaction fails the run with the serial output seen so far."""

import argparse
import json
import os
import queue
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
EXIT_PASSED = (0x10 << 1) | 1  # the kernel's isa-debug-exit code for a clean end
REACTION_SECONDS = 10.0  # the most any single expected reaction may take
START_SECONDS = 20.0  # boot, firmware included, up to the driver's first set_gate

LIMIT_X, LIMIT_Y = 1024, 768
START_X, START_Y = 512, 384

# Packet byte 0 as the driver stores it: bit 3 always set, bits 4 and 5 the signs of x and y.
BUTTONS_BASE = 0x08
X_NEGATIVE = 0x10
Y_NEGATIVE = 0x20


class Failure(Exception):
    pass


def key(name, down):
    return {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": name}}}


def tap(name):
    return [key(name, True), key(name, False)]


def button(name, down):
    return {"type": "btn", "data": {"down": down, "button": name}}


def motion(axis, value):
    return {"type": "rel", "data": {"axis": axis, "value": value}}


# Key events (one QMP command each) and the key codes they must leave in the slots.
KEY_CASES = [
    ("a", tap("a"), [0x0061, 0x00E1]),
    ("shift + a", [key("shift", True), *tap("a"), key("shift", False)],
     [0xE02A, 0x0041, 0x00C1, 0xE0AA]),
    ("caps lock then 1", [*tap("caps_lock"), *tap("1")], [0xE03A, 0xE0BA, 0x0021, 0x00A1]),
    ("caps lock off again", [*tap("caps_lock"), *tap("1")], [0xE03A, 0xE0BA, 0x0031, 0x00B1]),
    ("up", tap("up"), [0xE048, 0xE0C8]),
    ("left meta", tap("meta_l"), [0xE05B, 0xE0DB]),
    ("f12", tap("f12"), [0xE158, 0xE1D8]),
]

EARLY_KEY = "b"
EARLY_PRESS, EARLY_RELEASE = 0x0062, 0x00E2


class Machine:
    """One QEMU process: COM1 on its stdin and stdout, QMP on a Unix socket."""

    def __init__(self, qemu, machine, kernel, driver, directory):
        self.qmp_path = os.path.join(directory, "qmp.sock")
        self.lines = queue.Queue()
        self.transcript = []
        self.process = subprocess.Popen(
            [qemu, "-machine", f"{machine},accel=tcg", "-nodefaults", "-no-reboot", "-m", "64",
             "-display", "none", "-vga", "none", "-serial", "stdio",
             "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
             "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
             "-kernel", kernel, "-initrd", driver],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.errors = []
        threading.Thread(target=self._read_serial, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()
        self.qmp = None
        self.qmp_buffer = b""

    def _read_serial(self):
        for raw in self.process.stdout:
            self.lines.put(raw.decode(errors="replace").rstrip("\r\n"))
        self.lines.put(None)

    def _read_errors(self):
        for raw in self.process.stderr:
            self.errors.append(raw.decode(errors="replace").rstrip())

    def connect(self, deadline):
        while True:
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(self.qmp_path)
                break
            except OSError:
                connection.close()
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise Failure("QMP socket did not come up")
                time.sleep(0.02)
        connection.settimeout(REACTION_SECONDS)
        self.qmp = connection
        self._qmp_message()  # greeting
        self.command("qmp_capabilities")

    def _qmp_message(self):
        while b"\n" not in self.qmp_buffer:
            try:
                chunk = self.qmp.recv(65536)
            except socket.timeout:
                raise Failure("QMP did not answer in time") from None
            except OSError as error:
                raise Failure(f"QMP connection lost: {error}") from None
            if not chunk:
                raise Failure("QMP connection closed")
            self.qmp_buffer += chunk
        line, self.qmp_buffer = self.qmp_buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, arguments=None):
        message = {"execute": name}
        if arguments is not None:
            message["arguments"] = arguments
        try:
            self.qmp.sendall(json.dumps(message).encode() + b"\n")
        except OSError as error:
            raise Failure(f"QMP connection lost: {error}") from None
        while True:
            reply = self._qmp_message()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise Failure(f"QMP {name} failed: {reply['error']}")

    def send_event(self, event):
        # One event per command: QEMU's PS/2 queue holds 16 bytes.
        self.command("input-send-event", {"events": [event]})

    def send_serial(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def next_line(self, deadline):
        remaining = deadline - time.monotonic()
        try:
            line = self.lines.get(timeout=max(remaining, 0))
        except queue.Empty:
            return None
        if line is None:
            raise Failure(f"QEMU ended (status {self.process.wait()})")
        self.transcript.append(line)
        return line

    def collect_rest(self):
        """Takes the serial lines still on their way into the transcript, for a failure report."""
        deadline = time.monotonic() + 1.0
        try:
            while self.next_line(deadline) is not None:
                pass
        except Failure:
            pass

    def close(self):
        if self.qmp is not None:
            self.qmp.close()
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=REACTION_SECONDS)


class Session:
    """Follows the kernel's COM1 report: the record's pointer fields and every key code taken."""

    def __init__(self, machine):
        self.machine = machine
        self.x, self.y, self.z, self.buttons = START_X, START_Y, 0, 0
        self.keys = []
        self.buttons_seen = set()
        self.record_lines = 0

    def _take(self, line):
        if line.startswith("fatal") or line.startswith("fpu clobbered"):
            raise Failure(f"kernel reported: {line}")
        if not line.startswith("rec "):
            return
        fields = dict(item.split("=", 1) for item in line.split()[1:])
        if fields["keys"]:
            self.keys += [int(code, 16) for code in fields["keys"].split(",")]
        self.x, self.y, self.z = int(fields["x"]), int(fields["y"]), int(fields["z"])
        self.buttons = int(fields["buttons"], 16)
        self.buttons_seen.add(self.buttons)
        self.record_lines += 1

    def wait_line(self, what, seconds=REACTION_SECONDS):
        deadline = time.monotonic() + seconds
        while True:
            line = self.machine.next_line(deadline)
            if line is None:
                raise Failure(f"timed out waiting for {what}")
            self._take(line)
            if not line.startswith("rec "):
                return line

    def wait_until(self, condition, what):
        deadline = time.monotonic() + REACTION_SECONDS
        while not condition():
            line = self.machine.next_line(deadline)
            if line is None:
                raise Failure(f"timed out waiting for {what}; record now {self.describe()}")
            self._take(line)

    def describe(self):
        keys = ",".join(f"{code:04x}" for code in self.keys[-8:])
        return (f"x={self.x} y={self.y} z={self.z} buttons={self.buttons:02x} "
                f"last keys=[{keys}]")


def expect_line(session, expected, what):
    line = session.wait_line(what)
    if line != expected:
        raise Failure(f"{what}: expected '{expected}', got '{line}'")


def check_start(session):
    line = session.wait_line("the kernel's boot line", START_SECONDS)
    if line != "boot":
        raise Failure(f"expected 'boot', got '{line}'")
    line = session.wait_line("the driver to be loaded")
    if not line.startswith("driver entry="):
        raise Failure(f"driver not loaded: {line}")
    expect_line(session, "set_gate 2c 8f00 driver", "the mouse gate, first")
    expect_line(session, "hold", "the kernel to hold the driver")


def release_initialisation(session, early_event):
    """At the hold, the driver has installed its first gate and routed nothing yet: an event now
    leaves a byte waiting in the controller whose edge nobody sees. Then the driver goes on."""
    session.machine.send_event(early_event)
    session.machine.send_serial("go\n")
    for expected, what in [("route_irq 2c 28", "the mouse line routed"),
                           ("set_gate 21 8f00 driver", "the keyboard gate"),
                           ("route_irq 21 12", "the keyboard line routed"),
                           ("idle", "the driver's first idle call")]:
        expect_line(session, expected, what)


def check_key_during_initialisation(session):
    """A key struck while the driver initialises must not leave the keyboard line dead."""
    release_initialisation(session, key(EARLY_KEY, True))
    session.machine.send_event(key(EARLY_KEY, False))
    session.wait_until(lambda: EARLY_RELEASE in session.keys,
                       "a key release after a key struck during initialisation "
                       "(the keyboard is dead)")
    if session.keys not in ([EARLY_RELEASE], [EARLY_PRESS, EARLY_RELEASE]):
        raise Failure(f"key struck during initialisation gave {session.keys}")
    served = "served" if session.keys[0] == EARLY_PRESS else "drained"
    print(f"ok: a key struck during initialisation was {served}, the keyboard lives on")


def check_motion_during_initialisation(session):
    """A mouse moved while the driver initialises must not leave the mouse line dead, nor the
    packet decoder out of step: a lost first byte would turn the step byte 0x0a into a packet
    start with the right button down."""
    release_initialisation(session, motion("x", 10))
    mouse_step(session, "the motion made during initialisation", motion("y", 5),
               x=START_X + 10, y=START_Y + 5, buttons=BUTTONS_BASE | Y_NEGATIVE)
    phantom = [b for b in session.buttons_seen if b & 0x07]
    if phantom:
        raise Failure(f"buttons reported that nobody pressed: {[hex(b) for b in phantom]}")
    mark = len(session.keys)
    for event in tap("a"):
        session.machine.send_event(event)
    session.wait_until(lambda: len(session.keys) >= mark + 2, "the keyboard after the motion")
    if session.keys[mark:] != [0x0061, 0x00E1]:
        raise Failure(f"a after the motion gave {[hex(c) for c in session.keys[mark:]]}")
    print("ok: a motion made during initialisation arrived whole, mouse and keyboard live on")


def check_keys(session):
    for name, events, expected in KEY_CASES:
        mark = len(session.keys)
        for event in events:
            session.machine.send_event(event)
        session.wait_until(lambda: len(session.keys) >= mark + len(expected),
                           f"the key codes of {name}")
        got = session.keys[mark:mark + len(expected)]
        if got != expected:
            raise Failure(f"{name}: expected {[hex(c) for c in expected]}, got "
                          f"{[hex(c) for c in got]}")
        print(f"ok: {name}")


def describe_fields(fields):
    return ", ".join(f"{name}={value:#04x}" if name == "buttons" else f"{name}={value}"
                     for name, value in fields.items())


def mouse_step(session, name, event, **expected):
    """Sends one mouse event and waits until the record shows every expected field. A step
    without expectations changes nothing visible (a move against an edge) and is not waited for:
    the next step's expectation shows where it left the pointer."""
    session.machine.send_event(event)
    if expected:
        session.wait_until(
            lambda: all(getattr(session, field) == value for field, value in expected.items()),
            f"{name} ({describe_fields(expected)})")


def check_mouse(session):
    keys_before = len(session.keys)
    b = BUTTONS_BASE
    steps = [
        # Motion both ways, and the direction of y: QMP's y grows downwards, as the record's does.
        ("right 10", motion("x", 10), dict(x=522, y=384, buttons=b)),
        ("left 20", motion("x", -20), dict(x=502, buttons=b | X_NEGATIVE)),
        ("down 5", motion("y", 5), dict(x=502, y=389, buttons=b | Y_NEGATIVE)),
        ("up 10", motion("y", -10), dict(y=379, buttons=b)),
        # The wheel only counts when the mouse took the wheel mode and its packets are four bytes
        # long; a three-byte decoder would take the wheel byte for a packet start.
        ("wheel up", button("wheel-up", True), dict(z=0xFFFF, buttons=b)),
        ("wheel up released", button("wheel-up", False), {}),
        ("wheel down", button("wheel-down", True), dict(z=0, buttons=b)),
        ("wheel down released", button("wheel-down", False), {}),
        ("wheel down again", button("wheel-down", True), dict(z=1, buttons=b)),
        ("wheel down again released", button("wheel-down", False), {}),
        ("right 3 after the wheel", motion("x", 3), dict(x=505, y=379, z=1, buttons=b)),
        ("left button down", button("left", True), dict(buttons=b | 0x01)),
        ("left button up", button("left", False), dict(buttons=b)),
        ("right button down", button("right", True), dict(buttons=b | 0x02)),
        ("right button up", button("right", False), dict(buttons=b)),
        ("middle button down", button("middle", True), dict(buttons=b | 0x04)),
        ("middle button up", button("middle", False), dict(buttons=b)),
    ]
    # Against each edge: steps of 127 (the most one packet carries) until the pointer stops there,
    # one more that must not move it, and a small step back that shows where it stood.
    steps += [(f"left 127 #{i}", motion("x", -127), dict(x=x)) for i, x in
              enumerate([378, 251, 124, 0])]
    steps += [("left 127 at the edge", motion("x", -127), {}),
              ("right 5 from the left edge", motion("x", 5), dict(x=5))]
    steps += [(f"right 127 #{i}", motion("x", 127), dict(x=5 + 127 * (i + 1))) for i in range(8)]
    steps += [("right 127 to the edge", motion("x", 127), dict(x=LIMIT_X - 1)),
              ("right 127 at the edge", motion("x", 127), {}),
              ("left 3 from the right edge", motion("x", -3), dict(x=LIMIT_X - 4))]
    steps += [(f"up 127 #{i}", motion("y", -127), dict(y=y)) for i, y in
              enumerate([252, 125, 0])]
    steps += [("up 127 at the edge", motion("y", -127), {}),
              ("down 5 from the top edge", motion("y", 5), dict(y=5)),
              ("down 100", motion("y", 100), dict(y=105))]
    steps += [(f"down 127 #{i}", motion("y", 127), dict(y=105 + 127 * (i + 1))) for i in range(5)]
    steps += [("down 127 to the edge", motion("y", 127), dict(y=LIMIT_Y - 1)),
              ("down 127 at the edge", motion("y", 127), {}),
              ("up 3 from the bottom edge", motion("y", -3), dict(x=LIMIT_X - 4, y=LIMIT_Y - 4))]
    for name, event, expected in steps:
        mouse_step(session, name, event, **expected)
    print("ok: motion both ways, y downwards, clamping at 0 and at "
          f"{LIMIT_X - 1} / {LIMIT_Y - 1}, buttons, wheel up and down in four-byte packets")
    if len(session.keys) != keys_before:
        raise Failure(f"mouse input produced key codes {session.keys[keys_before:]}")


def check_end(session):
    session.machine.send_serial("q")
    totals = None
    while True:
        line = session.wait_line("the kernel's totals")
        if line.startswith("fpu checks="):
            totals = dict(item.split("=") for item in line.split()[1:])
        elif line == "bye":
            break
    if totals is None:
        raise Failure("no x87/SSE totals before the end")
    checks = int(totals["checks"])
    if int(totals["clobbered"]) != 0:
        raise Failure(f"x87/SSE state clobbered in {totals['clobbered']} of {checks} wake-ups")
    # Every reported change needed a wake-up, each of which was checked.
    if checks < session.record_lines:
        raise Failure(f"only {checks} x87/SSE checks for {session.record_lines} record changes")
    if totals["save_area"] != "halted":
        raise Failure("the page at 0xFFFFFFFFFFFFF000 does not hold the interrupted x87/SSE state")
    print(f"ok: x87/SSE registers intact over {checks} wake-ups, saved in the save area")
    status = session.machine.process.wait(timeout=REACTION_SECONDS)
    if status != EXIT_PASSED:
        raise Failure(f"QEMU ended with status {status}, expected {EXIT_PASSED}")


# Each boot strikes something different while the driver initialises, then checks on.
BOOTS = [
    ("a key during initialisation",
     [check_key_during_initialisation, check_keys, check_mouse]),
    ("a motion during initialisation", [check_motion_during_initialisation]),
]


def boot(arguments, checks):
    with tempfile.TemporaryDirectory(prefix="ps2-qemu-") as directory:
        machine = Machine(arguments.qemu, arguments.machine, arguments.kernel, arguments.driver,
                          directory)
        session = Session(machine)
        try:
            machine.connect(time.monotonic() + START_SECONDS)
            check_start(session)
            for check in checks:
                check(session)
            check_end(session)
            return True
        except (Failure, subprocess.TimeoutExpired) as failure:
            print(f"FAIL: {failure}")
            machine.collect_rest()
            print("--- COM1 ---")
            print("\n".join(machine.transcript[-40:]))
            if machine.errors:
                print("--- QEMU ---")
                print("\n".join(machine.errors[-20:]))
            return False
        finally:
            machine.close()


def run(arguments):
    passed = True
    for name, checks in BOOTS:
        started = time.monotonic()
        print(f"== -machine {arguments.machine}, {name}")
        if boot(arguments, checks):
            print(f"passed in {time.monotonic() - started:.1f} s")
        else:
            passed = False
    return 0 if passed else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--qemu", default="qemu-system-x86_64")
    parser.add_argument("--machine", default="pc")
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--driver", required=True)
    arguments = parser.parse_args()
    if shutil.which(arguments.qemu) is None:
        print(f"{arguments.qemu} not found: skipped")
        return SKIP
    return run(arguments)


if __name__ == "__main__":
    sys.exit(main())
