# SPDX-License-Identifier: MIT
"""A destination that goes away while messages are sent: aseqdump, the
receiver, is ended midway through 60 messages, and a new one started under
the same name. The run ends with one line naming the port and how many were
sent, exit status 1, and sends nothing to the new one."""
import os
import re
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi_check import *  # noqa: E402,F401,F403

RUN_DIR = os.environ["RUN_DIR"]
texts = [f"MESSAGE {i:02d}" for i in range(1, 61)]

receiver = SeqDump(os.path.join(RUN_DIR, "lost-port.log"))  # its own port, client "aseqdump"
args = []
for text in texts:
    args += ["-m", text]
sender = subprocess.Popen([GLOWPAD] + args + ["-p", "aseqdump"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
# At 40 ms a message the 60 take 2.4 s: the receiver goes after the 10th.
check("the receiver gets the first 10 messages",
      wait_for(lambda: len(receiver.messages()) >= 10, limit=10), receiver.text())
receiver.process.send_signal(signal.SIGTERM)
receiver.process.wait(5)
received = receiver.messages()
again = SeqDump(os.path.join(RUN_DIR, "lost-port-again.log"))
try:
    out, err = sender.communicate(timeout=10)
except subprocess.TimeoutExpired:
    sender.kill()
    out, err = sender.communicate()
    check("the sender ends once the port is gone", False)
receiver.stop()
again.stop()

check_eq("exit status", 1, sender.returncode)
check_eq("nothing for the receiver started again", [], again.messages())
check_eq("nothing on stdout", b"", out)
lines = err.decode().splitlines()
check_eq("one line on stderr", 1, len(lines))
m = re.fullmatch(r"glowpad: aseqdump is gone \((\d+) of 60 delivered to the port\)", lines[0] if lines else "")
check("the line names the port and the count delivered", m is not None, err.decode())
if m:
    sent = int(m.group(1))
    print(f"received {len(received)}, the program counted {sent} delivered")
    check("the count lies between what was received and 60",
          len(received) <= sent < 60, f"received {len(received)}, sent {sent}")
check_eq("the messages received are the first ones, in order",
         [hex_bytes(display_message(t)) for t in texts[:len(received)]],
         [hex_bytes(b) for b in received])
finish()
