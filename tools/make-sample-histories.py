#!/usr/bin/env python3
"""Writes the sample price histories of the demo folder (sample/*.csv).

The stocks are made up and their prices are random walks from a fixed seed,
so running this again gives the same files byte for byte. Each file shows one
thing the history import handles:

  KVA.csv  oldest day first, plain fields, more than a year of trading days
           (the chart title marks such a stock with "+")
  MOR.csv  newest day first: set line 11 of Zazeza.cfg to "reverse" before
           importing it; its first line, which begins with a blank, says so
           and is skipped by the import
  ZEN.csv  a quoted header line ("Stock",...) and every field in quotes
  TAL.csv  a low-priced stock with an extra column after the volume, which
           the import ignores
  ORB.csv  a high-priced stock with a day of 1000 or more

Usage: tools/make-sample-histories.py [OUTPUT_FOLDER]   (default: sample/)
"""

import datetime
import math
import os
import random
import sys

SEED = 20040102
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def trading_days(first, count):
    """`count` weekdays from `first` on."""
    day = first
    days = []
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day += datetime.timedelta(days=1)
    return days


def random_walk(rng, days, start, drift, volatility, volume, decimals):
    """One (day, high, low, close, volume) per trading day."""
    close = start
    rows = []
    for day in days:
        opening = close * math.exp(rng.gauss(0, volatility / 3))
        close = opening * math.exp(rng.gauss(drift, volatility))
        high = max(opening, close) * (1 + abs(rng.gauss(0, volatility / 2)))
        low = min(opening, close) * (1 - abs(rng.gauss(0, volatility / 2)))
        step = 10 ** -decimals
        high, low, close = (max(step, round(p, decimals)) for p in (high, low, close))
        low = min(low, close)
        high = max(high, close)
        traded = max(100, int(volume * math.exp(rng.gauss(0, 0.45))) // 100 * 100)
        rows.append((day, high, low, close, traded))
    return rows


def date_text(day):
    return f"{day.day:02d} {MONTHS[day.month - 1]} {day.year}"


def price(value, decimals):
    return f"{value:.{decimals}f}"


def write(folder, name, lines):
    with open(os.path.join(folder, name), "w", newline="") as out:
        for line in lines:
            out.write(line + "\r\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "sample")
    rng = random.Random(SEED)

    def plain(code, rows, decimals, extra=None):
        lines = []
        for day, high, low, close, traded in rows:
            fields = [code, date_text(day), price(high, decimals), price(low, decimals),
                      price(close, decimals), str(traded)]
            if extra is not None:
                fields.append(extra(close))
            lines.append(",".join(fields))
        return lines

    kva = random_walk(rng, trading_days(datetime.date(2022, 7, 4), 420),
                      start=8.40, drift=0.0004, volatility=0.018, volume=850000, decimals=2)
    write(folder, "KVA.csv", plain("KVA", kva, 2))

    mor = random_walk(rng, trading_days(datetime.date(2023, 9, 4), 160),
                      start=23.10, drift=-0.0003, volatility=0.015, volume=320000, decimals=2)
    write(folder, "MOR.csv",
          [" Newest day first: set line 11 of Zazeza.cfg to reverse, then press Start"
           " and click on this file."] + plain("MOR", mor, 2)[::-1])

    zen = random_walk(rng, trading_days(datetime.date(2023, 3, 1), 250),
                      start=4.75, drift=0.0008, volatility=0.022, volume=1500000, decimals=2)
    write(folder, "ZEN.csv",
          ['"Stock","Date","High","Low","Close","Volume"'] +
          [",".join(f'"{field}"' for field in line.split(",")) for line in plain("ZEN", zen, 2)])

    tal = random_walk(rng, trading_days(datetime.date(2023, 6, 1), 200),
                      start=0.465, drift=0.0, volatility=0.03, volume=4200000, decimals=3)
    write(folder, "TAL.csv", plain("TAL", tal, 3, extra=lambda close: price(close, 3)))

    orb = random_walk(rng, trading_days(datetime.date(2023, 5, 1), 300),
                      start=905.0, drift=0.0006, volatility=0.012, volume=45000, decimals=2)
    write(folder, "ORB.csv", plain("ORB", orb, 2))


if __name__ == "__main__":
    main()
