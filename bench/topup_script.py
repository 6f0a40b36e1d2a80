#!/usr/bin/env python3
"""The work of a CW top-up done by a plain script, the figure that
`Kelvanto --topup` is measured against: reads the watch list, appends each
stock's day to its stock file, flushes the file system once and gives the
watch list its back-up name.

    python3 topup_script.py cw1.txt
"""
import ctypes
import os
import sys
import time

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"]


def main(daily):
    # The day is the watch list's own date.
    day = time.localtime(os.stat(daily).st_mtime)
    date9 = "%02d%s%04d" % (day.tm_mday, MONTHS[day.tm_mon - 1], day.tm_year)
    with open(daily, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    for line in lines:
        fields = line.split()
        # A heading, or a line without the eight figures after the code.
        if len(fields) < 9 or fields[0] == "Stock":
            continue
        code = fields[0]
        try:
            high = float(fields[6])
            low = float(fields[7])
            close = float(fields[3])
            volume = int(fields[8].replace(",", ""))
        except ValueError:
            continue
        stock = "%-5s  %s %7.3f %7.3f %7.3f  %d\r\n" % (code, date9, high, low, close, volume)
        with open(code + ".stk", "ab") as f:
            f.write(stock.encode("latin-1"))
    # One flush of the file system that holds the stock files, as the
    # program's own.
    folder = os.open(".", os.O_RDONLY)
    if ctypes.CDLL(None, use_errno=True).syncfs(folder) != 0:
        os.sync()
    os.close(folder)
    os.replace(daily, os.path.splitext(daily)[0] + ".bak")


if __name__ == "__main__":
    main(sys.argv[1])
