#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Boots the test VM under qemu (TCG) and serves the guest's requests.

The guest writes lines "@@vm REQUEST..." on its serial console:
  screendump NAME        the VGA screen into RUN/NAME.ppm (appears whole)
  keys NAME KEY...       the keys typed on the VM's keyboard (qemu key names),
                         then RUN/NAME.done
  end STATUS             the guest's checks ended with STATUS
The run has a hard deadline of its own: qemu is killed when it passes,
whether the guest is printing or silent.
"""
import argparse
import json
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time


class Qmp:
    """A minimal QMP client: one command at a time, answers read whole."""

    def __init__(self, path, qemu, deadline):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        while True:
            try:
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                if qemu.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("qemu did not open its QMP socket") from None
                time.sleep(0.05)
        self.buffer = b""
        self.read()  # the greeting
        self.command("qmp_capabilities")

    def read(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("qemu closed its QMP socket")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            answer = self.read()
            if "return" in answer:
                return answer["return"]
            if "error" in answer:
                raise RuntimeError(f"{name}: {answer['error']}")
            # Anything else is an event: not waited for.


def qemu_command(args, qmp_path):
    share = "security_model=none,multidevs=remap"
    return [
        args.qemu,
        "-machine", "pc,pcspk-audiodev=speaker",
        "-accel", "tcg,thread=multi",
        "-smp", "2", "-m", "768",
    ] + os.environ.get("GLOWPAD_VM_QEMU_OPTIONS", "").split() + [
        "-nodefaults", "-no-reboot",
        "-vga", "std", "-display", "none",
        "-serial", "stdio",
        "-qmp", f"unix:{qmp_path},server=on,wait=off",
        "-audiodev", f"wav,id=speaker,path={args.run_dir}/pcspk.wav",
        "-kernel", args.kernel, "-initrd", args.initrd,
        "-append", "console=ttyS0 panic=-1 loglevel=4",
        "-fsdev", f"local,id=hostroot,path=/,readonly=on,{share}",
        "-device", "virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot",
        "-fsdev", f"local,id=sourcetree,path={args.source_dir},readonly=on,{share}",
        "-device", "virtio-9p-pci,fsdev=sourcetree,mount_tag=sourcetree",
        "-fsdev", f"local,id=buildtree,path={args.build_dir},{share}",
        "-device", "virtio-9p-pci,fsdev=buildtree,mount_tag=buildtree",
    ]


def serve(request, qmp, run_dir):
    what, name, *rest = request.split()
    if what == "screendump":
        final = os.path.join(run_dir, name + ".ppm")
        partial = final + ".partial"
        qmp.command("screendump", filename=partial)
        os.rename(partial, final)
    elif what == "keys":
        for key in rest:
            qmp.command("send-key", keys=[{"type": "qcode", "data": key}], **{"hold-time": 40})
            time.sleep(0.15)
        open(os.path.join(run_dir, name + ".done"), "w").close()
    else:
        print(f"run_vm: unknown request {request!r}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qemu", default="qemu-system-x86_64")
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initrd", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--deadline", type=float, required=True, help="seconds")
    args = parser.parse_args()

    socket_dir = tempfile.mkdtemp(prefix="glowpad-vm-")  # a socket path must be short
    qmp_path = os.path.join(socket_dir, "qmp")
    log = open(os.path.join(args.run_dir, "serial.log"), "wb")
    started = time.monotonic()
    deadline = started + args.deadline
    qemu = subprocess.Popen(qemu_command(args, qmp_path), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    status = None
    last_output = started
    pending = b""
    qmp = None
    try:
        qmp = Qmp(qmp_path, qemu, deadline)
        while True:
            now = time.monotonic()
            if now > deadline:
                print(f"run_vm: the deadline of {args.deadline:.0f} s passed "
                      f"(last output {now - last_output:.1f} s before): qemu killed", flush=True)
                status = 124
                break
            ready, _, _ = select.select([qemu.stdout], [], [], min(1.0, deadline - now))
            if not ready:
                continue
            chunk = os.read(qemu.stdout.fileno(), 65536)
            if not chunk:
                break  # qemu ended
            last_output = time.monotonic()
            log.write(chunk)
            log.flush()
            pending += chunk
            while b"\n" in pending:
                raw, pending = pending.split(b"\n", 1)
                line = raw.decode("utf-8", "replace").rstrip("\r")
                # The harness's own lines with the time since qemu started.
                shown = f"{line}  [{time.monotonic() - started:.1f} s]" if line.startswith("@@vm ") else line
                print(shown, flush=True)
                if line.startswith("@@vm end "):
                    status = int(line.split()[2])
                elif line.startswith("@@vm screendump ") or line.startswith("@@vm keys "):
                    try:
                        serve(line[len("@@vm "):], qmp, args.run_dir)
                    except (OSError, RuntimeError) as error:
                        # The guest waits for what it asked for, and its check fails.
                        print(f"run_vm: {line[len('@@vm '):]} failed: {error}", flush=True)
    finally:
        if qemu.poll() is None:
            try:
                qemu.wait(timeout=5 if status not in (None, 124) else 0)
            except subprocess.TimeoutExpired:
                pass
        if qemu.poll() is None:
            qemu.send_signal(signal.SIGKILL)
            qemu.wait()
        elapsed = time.monotonic() - started
        print(f"@@host vm-seconds {elapsed:.1f}", flush=True)
        try:
            os.unlink(qmp_path)
        except FileNotFoundError:
            pass
        os.rmdir(socket_dir)
    if status is None:
        print("run_vm: qemu ended before the guest reported its end", flush=True)
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
