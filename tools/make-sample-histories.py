#!/usr/bin/env python3
"""Writes the sample files of the demo folder and the install package (sample/).

The stocks and their companies are made up, and their prices are random
walks from fixed seeds, so running this again gives the same files byte for
byte. The histories all end on the same Friday; the three daily price files
hold the three trading days after it, each in the layout of its kind (the two
downloaded histories have no daily prices):

  AGL.csv   plain fields, more than a year of trading days (the chart title
            marks such a stock with "+")
  AMC.csv   a quoted header line ("Stock",...) and every field in quotes
  BHP.csv   an extra column after the volume, which the import ignores
  BIL.csv   a low-priced stock with three decimals; its first line begins
            with a blank, so the import skips it
  FEN.csv   as a download page gives it: a header line, ISO dates, newest
            day first, an opening and an adjusted close column, six decimals
  LYR.csv   as a European broker gives it: semicolons, dd.mm.yyyy dates,
            decimal commas and thousands grouped with dots
  ct.txt    Top 50 price list (kind CT): company names and prices
  cw1.txt   watch list (kind CW): each code alone on a line, its figures on
            the next
  cd.txt    comma-separated prices behind a 30-column name field (kind CD)
  Kelvanto.lst  the stock list: code, company name and usual daily volume

Every stock's prices over any 366 trading days span less than $19.50, so each
chart fits the screen at every range (the chart's scale rounds the span out
to whole 10 cents on both sides).

Usage: tools/make-sample-histories.py [OUTPUT_FOLDER]   (default: sample/)
"""

import datetime
import math
import os
import random
import sys

SEED = 20240531
LAST_DAY = datetime.date(2024, 5, 31)  # the histories' last trading day
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
DAILY_FILES = ["ct.txt", "cw1.txt", "cd.txt"]  # the three days after LAST_DAY
MAX_YEAR_SPAN = 19.5


class Stock:
    def __init__(self, code, name, first_day, start, drift, volatility, volume, decimals):
        self.code = code
        self.name = name
        self.first_day = first_day  # a month's first trading day, so no month label is crowded
        self.start = start
        self.drift = drift
        self.volatility = volatility
        self.volume = volume
        self.decimals = decimals


STOCKS = [
    Stock("AGL", "ARGENTA GLASSWORKS LIMITED", datetime.date(2022, 10, 3),
          14.20, 0.0003, 0.016, 900000, 2),
    Stock("AMC", "AMBERLEY MINING CORPORATION", datetime.date(2023, 6, 1),
          3.15, 0.0006, 0.022, 2100000, 2),
    Stock("BHP", "BAYHILL PASTORAL HOLDINGS", datetime.date(2023, 4, 3),
          23.60, 0.0002, 0.013, 350000, 2),
    Stock("BIL", "BELLINGAL INSURANCE LIMITED", datetime.date(2023, 9, 1),
          0.465, 0.0, 0.03, 4200000, 3),
]

# Histories in the layouts of today's downloads, walked from a seed of their
# own so that the files above stay as they are.
DOWNLOAD_SEED = 20241001
DOWNLOADS = [
    Stock("FEN", "FENWICK ROPE AND CORDAGE", datetime.date(2023, 3, 1),
          8.40, 0.0004, 0.018, 650000, 2),
    Stock("LYR", "LYREBIRD HYDRO LIMITED", datetime.date(2023, 8, 1),
          27.10, 0.0001, 0.011, 1800000, 2),
]


def trading_days(first, last):
    """The weekdays from `first` to `last`, both included."""
    days = []
    day = first
    while day <= last:
        if day.weekday() < 5:
            days.append(day)
        day += datetime.timedelta(days=1)
    return days


def next_trading_days(after, count):
    day = after
    days = []
    while len(days) < count:
        day += datetime.timedelta(days=1)
        if day.weekday() < 5:
            days.append(day)
    return days


def random_walk(rng, stock, days):
    """One (day, open, high, low, close, volume) per trading day."""
    close = stock.start
    step = 10 ** -stock.decimals
    rows = []
    for day in days:
        opening = close * math.exp(rng.gauss(0, stock.volatility / 3))
        close = opening * math.exp(rng.gauss(stock.drift, stock.volatility))
        high = max(opening, close) * (1 + abs(rng.gauss(0, stock.volatility / 2)))
        low = min(opening, close) * (1 - abs(rng.gauss(0, stock.volatility / 2)))
        opening, high, low, close = (max(step, round(p, stock.decimals))
                                     for p in (opening, high, low, close))
        low = min(low, close, opening)
        high = max(high, close, opening)
        traded = max(100, int(stock.volume * math.exp(rng.gauss(0, 0.45))) // 100 * 100)
        rows.append((day, opening, high, low, close, traded))
    return rows


def check_spans(stock, rows):
    for first in range(max(1, len(rows) - 365)):
        window = rows[first:first + 366]
        span = max(r[2] for r in window) - min(r[3] for r in window)
        if span >= MAX_YEAR_SPAN:
            sys.exit(f"{stock.code}: prices span ${span:.2f} within a year; change the seed")


def date_text(day):
    return f"{day.day:02d} {MONTHS[day.month - 1]} {day.year}"


def write(folder, name, lines):
    with open(os.path.join(folder, name), "w", newline="", encoding="latin-1") as out:
        for line in lines:
            out.write(line + "\r\n")


def history_lines(stock, rows):
    def price(value):
        return f"{value:.{stock.decimals}f}"

    lines = []
    for day, _opening, high, low, close, traded in rows:
        fields = [stock.code, date_text(day), price(high), price(low), price(close), str(traded)]
        if stock.code == "BHP":
            fields.append(price((high + low) / 2))  # a midpoint column, ignored
        lines.append(",".join(fields))
    if stock.code == "AMC":
        return (['"Stock","Date","High","Low","Close","Volume"'] +
                [",".join(f'"{field}"' for field in line.split(",")) for line in lines])
    if stock.code == "BIL":
        return [" Bellingal Insurance, daily prices in dollars, oldest day first"] + lines
    return lines


def download_lines(stock, rows):
    """FEN as a download page writes it, LYR as a European broker does."""
    if stock.code == "FEN":
        lines = ["Date,Open,High,Low,Close,Adj Close,Volume"]
        for day, opening, high, low, close, traded in reversed(rows):
            adjusted = close * 0.9625  # dividends paid since, taken out
            lines.append(f"{day.isoformat()},{opening:.6f},{high:.6f},{low:.6f},"
                         f"{close:.6f},{adjusted:.6f},{traded}")
        return lines

    def european(value, decimals=2):
        return f"{value:,.{decimals}f}".replace(",", " ").replace(".", ",").replace(" ", ".")

    lines = ["Date;Open;High;Low;Close;Volume"]
    for day, opening, high, low, close, traded in rows:
        lines.append(";".join([day.strftime("%d.%m.%Y")] +
                              [european(v) for v in (opening, high, low, close)] +
                              [european(traded, 0)]))
    return lines


def money(value, decimals):
    return f"{value:.{decimals}f}"


def bid_offer(stock, close):
    tick = 0.005 if stock.decimals == 3 else 0.01
    return close - tick, close + tick


def top50_file(day_rows):
    # The first figure starts right after one blank behind the 30-column
    # name, so the name with its padding is exactly the stock list's field.
    lines = [f"{'Securities':<30} {'Open':<10}{'High':<10}{'Low':<10}Close"]
    for stock, row, _previous in day_rows:
        _day, opening, high, low, close, _traded = row
        figures = "".join(f"{money(v, stock.decimals):<10}" for v in (opening, high, low, close))
        lines.append(f"{stock.name:<30} {figures.rstrip()}")
    lines.append("This sheet holds invented prices for the Kelvanto sample stocks")
    return lines


def watch_file(day_rows):
    lines = [" List: Watch list 1",
             "Stock       Bid     Offer      Last     Chg      Open      High       Low     Volume"]
    for stock, row, previous in day_rows:
        _day, opening, high, low, close, traded = row
        bid, offer = bid_offer(stock, close)
        change = close - previous
        d = stock.decimals
        lines.append(f"{stock.code:<5}")
        lines.append(f"{money(bid, d):>15}{money(offer, d):>10}{money(close, d):>10}"
                     f"{money(change, d):>8}{money(opening, d):>10}{money(high, d):>10}"
                     f"{money(low, d):>10}{traded:>11,}")
    return lines


def comma_file(day_rows):
    lines = ["Name,Stock,Date,Bid,Offer,Last,Change,Open,High,Low,Volume"]
    for stock, row, previous in day_rows:
        day, opening, high, low, close, traded = row
        bid, offer = bid_offer(stock, close)
        d = stock.decimals
        fields = [stock.code, day.strftime("%Y%m%d")] + [
            money(v, d) for v in (bid, offer, close, close - previous, opening, high, low)
        ] + [str(traded)]
        lines.append(f"{stock.name:<30}" + ",".join(fields))
    return lines


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "sample")
    rng = random.Random(SEED)
    after = next_trading_days(LAST_DAY, len(DAILY_FILES))
    walks = {}
    for stock in STOCKS:
        history_days = trading_days(stock.first_day, LAST_DAY)
        rows = random_walk(rng, stock, history_days + after)
        check_spans(stock, rows)
        walks[stock.code] = (rows, len(history_days))
        write(folder, f"{stock.code}.csv", history_lines(stock, rows[:len(history_days)]))

    makers = {"ct.txt": top50_file, "cw1.txt": watch_file, "cd.txt": comma_file}
    for k, name in enumerate(DAILY_FILES):
        day_rows = []
        for stock in STOCKS:
            rows, count = walks[stock.code]
            index = count + k
            day_rows.append((stock, rows[index], rows[index - 1][4]))
        write(folder, name, makers[name](day_rows))

    download_rng = random.Random(DOWNLOAD_SEED)
    for stock in DOWNLOADS:
        rows = random_walk(download_rng, stock, trading_days(stock.first_day, LAST_DAY))
        check_spans(stock, rows)
        walks[stock.code] = (rows, len(rows))
        write(folder, f"{stock.code}.csv", download_lines(stock, rows))

    stock_list = []
    for stock in STOCKS + DOWNLOADS:
        rows, count = walks[stock.code]
        history = rows[:count]
        usual = sum(r[5] for r in history) // len(history) // 100 * 100
        stock_list.append(f"{stock.code:<5}{stock.name:<30} {usual}")
    write(folder, "Kelvanto.lst", stock_list)


if __name__ == "__main__":
    main()
