#!/usr/bin/env python3
"""The work of a CW top-up done by a plain script, the figure that
`Kelvanto --topup` is measured against: reads the watch list, appends each
stock's day to its stock file, puts the stock files on the disk and gives
the watch list its back-up name.

    /usr/bin/python3 topup_script.py cw1.txt
"""
import ctypes
import os
import sys
import time

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"]


# sync_file_range's flags.
WRITE = 2
WAIT = 1 | 2 | 4


def flush_own_files(names):
    """Puts the stock files on the disk, waiting for their writes alone, as
    the program does: each file's writes begun, then each waited for, then
    one flush, after a change of the last file's time, commits the journal
    that holds their sizes."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.sync_file_range.argtypes = [ctypes.c_int, ctypes.c_longlong, ctypes.c_longlong,
                                     ctypes.c_uint]
    files = [os.open(name, os.O_RDONLY) for name in names]
    for flags in (WRITE, WAIT):
        for fd in files:
            if libc.sync_file_range(fd, 0, 0, flags) != 0:
                raise OSError(ctypes.get_errno(), "sync_file_range")
    if files:
        os.utime(files[-1])
        os.fsync(files[-1])
    for fd in files:
        os.close(fd)
    folder = os.open(".", os.O_RDONLY)
    os.fsync(folder)
    os.close(folder)


def main(daily):
    # The day is the watch list's own date.
    day = time.localtime(os.stat(daily).st_mtime)
    date9 = "%02d%s%04d" % (day.tm_mday, MONTHS[day.tm_mon - 1], day.tm_year)
    with open(daily, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    appended = []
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
        appended.append(code + ".stk")
    flush_own_files(appended)
    os.replace(daily, os.path.splitext(daily)[0] + ".bak")


if __name__ == "__main__":
    main(sys.argv[1])
