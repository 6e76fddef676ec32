# SPDX-License-Identifier: MIT
# The System Exclusive messages in an aseqdump log, one a line: "|TEXT|" for
# a whole padded display message for device 10h with the right checksum (its
# 20 characters), "invalid HEX..." for anything else (the exit status is then 1).
BEGIN {
  for (i = 0; i < 16; i++) digit[substr("0123456789ABCDEF", i + 1, 1)] = i
  head = "F0 41 10 16 12 20 00 00"
}
/System exclusive/ {
  sub(/.*System exclusive */, "")
  n = split($0, byte, " ")
  ok = n == 30 && byte[30] == "F7"
  line = ""
  for (i = 1; i <= 8; i++) line = line (i > 1 ? " " : "") byte[i]
  ok = ok && line == head
  sum = 0
  text = ""
  for (i = 6; i <= 29 && ok; i++) {
    value = digit[substr(byte[i], 1, 1)] * 16 + digit[substr(byte[i], 2, 1)]
    sum += value
    if (i >= 9 && i <= 28) text = text sprintf("%c", value)
  }
  if (ok && sum % 128 == 0) print "|" text "|"
  else { print "invalid " $0; bad = 1 }
}
END { exit bad }
