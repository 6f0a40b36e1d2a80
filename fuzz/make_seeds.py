#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
the cases of the tests and from the sample histories. Run again after adding
a case; libFuzzer grows its own working corpus from these."""
import os
import pathlib

here = pathlib.Path(__file__).resolve().parent
root = here.parent
MARK = b"\n===\n"


def lines(*items, end=b"\r\n"):
    return b"".join(i.encode("latin-1") + end for i in items)


def put(target, name, data):
    folder = here / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def default_config():
    values = [".lst", ".csv", ".txt", ".stk", "Stock", "ct.lst", "cw1.lst", "cw2.lst",
              "cw3.lst", "cw4.lst", "Noreverse", "Prefered values  ^    v   v     ^     +",
              "Stock  Lst Date In-C Gear P/E  Yield Value", "0", "7.5", "10.0", "8.0", "5.0",
              "12", "14.95", "15.00", "", "Above lines explaint:"]
    return values


cfg = default_config()
put("fuzz_config", "default", lines(*cfg))
put("fuzz_config", "lf-ends", lines(*cfg, end=b"\n"))
put("fuzz_config", "cut-after-13", lines(*cfg[:13]))
put("fuzz_config", "empty-line-14", lines(*(cfg[:13] + [""] + cfg[14:])))
put("fuzz_config", "bad-number", lines(*(cfg[:15] + ["10,0%"] + cfg[16:])))

layers = ["averages=on", "periods=20,50", "volume=off", "log=on", "bars=week"]
put("fuzz_layer_choice", "all", lines(*layers))
put("fuzz_layer_choice", "lf-ends", lines(*layers, end=b"\n"))
put("fuzz_layer_choice", "bad-values", lines("averages=yes", "periods=1,501", "bars=year", "log"))
put("fuzz_config", "reverse-blank-ext",
    lines(*([" .l", ".csv", ".txt", ".stk"] + cfg[4:10] + ["REVERSE"] + cfg[11:14] +
            ["7.5 percent", "1e3", "-8", "x", "", "14.95", "15"])))
put("fuzz_config", "eof-mark", lines(*cfg[:5]) + b"\x1a" + lines(*cfg[5:]))

stock = [
    "BHP    02Jan2004  12.340  12.100  12.200  1234567",
    "BHP    05Jan2004  12.500  12.200  12.450  2000000",
    "BHP    06Okt2004 1234.500  12.400   0.500  7",
]
put("fuzz_stock_file", "good", lines(*stock))
put("fuzz_stock_file", "short-line", lines(stock[0], "BHP    05Jan2004  12.5 12.2", stock[2]))
put("fuzz_stock_file", "faulty", lines(stock[0], "BHP    05Jan2004  1x.5 12.2 12 5", stock[1]))
put("fuzz_stock_file", "empty-middle", lines(stock[0], "", stock[1]))
put("fuzz_stock_file", "no-last-end", lines(*stock)[:-2] + b"\x1a")
put("fuzz_stock_file", "lf-only", lines(*stock, end=b"\n"))
put("fuzz_stock_file", "huge", lines("BHP    02Jan2004  1e39  -1e39  nan  99999999999"))
# Stock files with each kind of damage the check finds and the repair mends.
put("fuzz_stock_file_check", "sound", lines(*stock))
put("fuzz_stock_file_check", "doubled", lines(stock[0], stock[1], stock[1], stock[2]))
put("fuzz_stock_file_check", "out-of-order", lines(stock[2], stock[0], stock[1]))
put("fuzz_stock_file_check", "unreadable", lines(stock[0], "garbage", "", "BHP    32Jan2004  1 1 1 1", stock[1]))
put("fuzz_stock_file_check", "torn-last", lines(stock[0]) + stock[1].encode()[:20])
put("fuzz_stock_file_check", "hidden", lines(stock[0]) + b"\x1a" + lines(stock[2], stock[1]) + b"\x1a\x1a")
put("fuzz_stock_split", "halved", b"\x00\x01" + lines(stock[0], "BHP    05Jan2004   6.250   6.100   6.225  4000000", stock[1]))
put("fuzz_stock_split", "consolidated", b"\x01\x02" + lines(*stock, "garbage", end=b"\n"))
put("fuzz_stock_split", "odd-forms", b"\x02\x01" + lines("BHP    01Jan2004 1.2345e1\t+12.1 12.201  +7 trailing", stock[0]) + b"\x1a" + lines(stock[1]))
put("fuzz_stock_file_check", "mark-and-lf", b"\xef\xbb\xbf" + lines(stock[1], stock[0], end=b"\n"))
# Enough lines in the writer's layout for the quick reading to take them a
# block at a time, over a month's end and a close halved by a split.
run = ["BHP    %02d%s2004 %7.3f %7.3f %7.3f  %d" % (d, m, c * 1.01, c * 0.99, c, 1500000 + d)
       for m, days in (("Jan", range(26, 32)), ("Feb", range(2, 7)))
       for d in days for c in [24.6 if (m, d) < ("Feb", 4) or m == "Jan" else 12.3]]
put("fuzz_stock_file_check", "long-run", lines(*run))
put("fuzz_stock_file_check", "long-run-lf", lines(*run, end=b"\n"))

history = [
    "BHP,02 Jan 2004,12.34,12.10,12.20,1234567",
    "BHP,05 Jan 2004,12.50,12.20,12.45,2000000",
    "\"BHP\",\"06 Jan 2004\",\"12.60\",\"12.30\",\"12.55\",\"1500000\"",
    "BHP,07 Jan 2004,12.70,12.40,12.65,900000",
    "BHP,08 Jan 2004,1234.5,12.40,0.5,7",
]


def imp(name, flags, hist_name, hist, stock_bytes=b""):
    put("fuzz_history_import", name, bytes([flags]) + hist_name + MARK + hist + MARK + stock_bytes)


imp("new", 0, b"BHP", lines(*history))
imp("headers", 0, b"BHP", lines("\"Stock\",\"Date\"", "", history[0], " note", "Stock,Date,High", history[1]))
imp("zero-days", 0, b"BHP", lines("BHP,02 Jan 2004,0,12.10,12.20,1", history[1], "BHP,09 Jan 2004,1,1,1,0"))
imp("reverse", 2, b"BHP", lines(*reversed(history)))
imp("top-up", 1, b"BHP", lines(*history), lines(stock[0]))
imp("top-up-repeat", 1, b"BHP", lines(history[0], history[1], history[0], history[3]), lines(stock[0]))
imp("top-up-no-match", 1, b"BHP", lines(history[3]), lines(stock[1]))
imp("top-up-empty", 1, b"BHP", lines(*history), b"")
imp("torn-stock", 1, b"BHP", lines(*history), lines(stock[0]) + stock[1].encode()[:20])
imp("eof-mark-in-history", 1, b"BHP", lines(history[0], history[1]) + b"\x1a" + lines(history[2]),
    lines(stock[0]))
imp("eof-mark-inside-stock", 1, b"BHP", lines(*history), lines(stock[0]) + b"\x1a" + lines(stock[1]))
imp("eof-mark-stock", 1, b"BHP", lines(*history), lines(stock[0]) + b"\x1a\r\n")
imp("lf-history", 0, b"BHP", lines(*history, end=b"\n"))
imp("odd-name", 0, b"..x", lines(history[0]))
imp("faulty", 1, b"BHP", lines(history[0], "BHP,05 Jan 2004,1x,2,3,4", history[3]), lines(stock[0]))
# Histories with a header line naming their columns, one of each layout.
headed = [
    ("headed-iso", 0, b"XYZ", lines("Date,Open,High,Low,Close,Adj Close,Volume",
                                    "2024-06-03,12.15,12.34,12.10,12.20,11.90,1234567",
                                    "2024-10-01T00:00:00Z,12.4,12.60,12.30,12.55,12.50,1500000")),
    ("headed-newest-first", 2, b"XYZ", lines("Date,High,Low,Close,Volume",
                                             "2024-10-01,12.60,12.30,12.55,1500000",
                                             "2024-06-13,1234.5,12.40,0.5,7",
                                             "2024-06-03,12.34,12.10,12.20,1234567")),
    ("headed-yyyymmdd", 0, b"xyz", lines("volume,close,low,high,date",
                                         "1234567,12.20,12.10,12.34,20240603",
                                         "7,0.5,12.40,1234.5,20240613")),
    ("headed-semicolon", 0, b"XYZ", lines("Date;Open;High;Low;Close;Volume",
                                          "03.06.2024;12,15;12,34;12,10;12,20;1.234.567",
                                          "13.06.2024;13;1.234,5;12,40;0,5;7")),
    ("headed-tab-day-first", 0, b"XYZ", lines("Date\tHigh\tLow\tClose\tVolume",
                                              "03/06/2024\t12.34\t12.10\t12.20\t1,234,567",
                                              "13/06/2024\t1234.5\t12.40\t0.5\t7")),
    ("headed-month-first", 0, b"XYZ", lines("Date,Last,Vol,Open,High,Low",
                                            "10/01/2024,12.55,1500000,12.4,12.60,12.30",
                                            "06/13/2024,0.5,7,13,1234.5,12.40")),
    ("headed-slash-untold", 0, b"XYZ", lines("Date,High,Low,Close,Volume",
                                             "03/06/2024,2,1,1.5,100", "04/06/2024,2,1,1.5,100")),
    ("headed-month-names", 0, b"dl", lines("\"Ticker\",\"Datetime\",\"Price\",\"High\",\"Low\",\"Volume\"",
                                          "\"XYZ\",\"03 Jun 2024\",\"12.20\",\"12.34\",\"12.10\",\"1,234,567\"",
                                          "\"XYZ\",\"01-Oct-2024\",\"12.55\",\"12.60\",\"12.30\",\"1500000\"")),
    ("headed-null-and-repeats", 0, b"XYZ", lines("Date,Open,High,Low,Close,Adj Close,Volume",
                                                 "2024-06-04,null,null,null,null,null,null",
                                                 "Date,Open,High,Low,Close,Adj Close,Volume",
                                                 "2024-06-03,12.15,12.34,12.10,12.20,11.90,1234567",
                                                 "2024-06-03,12.15,99,12.10,12.20,11.90,1234567",
                                                 "2024-06-05,1,0,1,1,1,5")),
    ("headed-two-codes", 0, b"XYZ", lines("Symbol,Date,High,Low,Close,Volume",
                                          "BHP,2024-06-03,2,1,1.5,100", "CBA,2024-06-04,2,1,1.5,100")),
]
for name, flags, hist_name, hist in headed:
    imp(name, flags, hist_name, hist)
imp("headed-top-up", 1, b"XYZ", headed[1][3], lines("XYZ    03Jun2024  12.340  12.100  12.200  1234567"))

for sample in sorted((root / "sample").glob("*.csv")):
    data = sample.read_bytes()
    flags = 2 if b"reverse" in data[:200] else 0
    imp("sample-" + sample.stem, flags, sample.stem.encode(), data[:4000])

res = ["BHP    1", "     Total = 5", "NAB    2"]
put("fuzz_results_cleanup", "plain", b"\0" + lines(*res))
put("fuzz_results_cleanup", "odd-lines", b"\0" + b"\r\nab\r\n    x\r\n     \r\n\tsix\r\nBHP  a\nb\r\nlast")
put("fuzz_results_cleanup", "copy-part", b"\2" + lines(*res) + MARK + lines(res[0]))
put("fuzz_results_cleanup", "copy-only", b"\3" + MARK + lines(*res))
put("fuzz_results_cleanup", "copy-then-trade", b"\2" + lines(res[0], "DDD    4") + MARK + lines(*res))
# A history whose first day's date is a quoted byte order mark.
put("fuzz_history_import", "quoted-mark", b"\0BHP" + MARK + b'"\xef\xbb\xbf","0","12.24","12.4,12.70,104,1234.5,12\n')
# A trade line beginning with a byte order mark that comes to begin the file.
put("fuzz_results_cleanup", "mark-comes-first", b"\2" + b"     sum\n\xef\xbb\xbf2\r\n" + MARK)
put("fuzz_results_cleanup", "mark-then-blanks", b"\2" + b"     sum\n\xef\xbb\xbf      x\nBHP\n" + MARK)
put("fuzz_results_cleanup", "repeated-trades", b"\0" + lines(res[0], res[0], res[1], res[0]))

# The daily top-up and the stock list (targets built once the top-up is in).
stocklist = (root / "sample" / "Kelvanto.lst").read_bytes()
bhp = lines("BHP    04Jun2024  21.000  20.800  20.900  152600")
kinds = {"cw1.txt": 0, "cs.txt": 1, "ct.txt": 2, "cp.txt": 3, "cd.txt": 4}


def topup(name, flags, daily, pending=b"", stock=bhp, listed=stocklist, fuzzed_name=b""):
    put("fuzz_daily_topup", name,
        bytes([flags]) + fuzzed_name + MARK + daily + MARK + listed + MARK + pending + MARK + stock)


for sample in ("cw1.txt", "ct.txt", "cd.txt"):
    data = (root / "sample" / sample).read_bytes()
    topup("sample-" + sample, kinds[sample], data)
    topup("sample-old-backup-" + sample, kinds[sample] | 32, data)
topup("cp", kinds["cp.txt"], lines(" BAYHILL PASTORAL HOLDINGS", "   21.14 21.46 21.12 21.26",
                                   " NOBODY LTD 1.0 1.1 0.9 1.0"))
topup("cs-lone-codes", kinds["cs.txt"], lines("BHP", "  1 2 3 4 5 6 7 1,000", "X", "short"))
topup("pending-left", kinds["cw1.txt"] | 8, lines("BHP  1 1 21.5 0 0 21.6 21.4 100"),
      pending=lines("BHP    0.0  0.0    12.300  0.0  0.0    12.500  12.200  1500000",
                    "../x   0 0 1 0 0 1 1 1", "NotF 1 2"))
topup("no-list", kinds["ct.txt"] | 16, (root / "sample" / "ct.txt").read_bytes())
topup("no-kind", 5, lines("anything"), fuzzed_name=b"readme")
topup("torn-stock", kinds["cw1.txt"], (root / "sample" / "cw1.txt").read_bytes(),
      stock=bhp + b"BHP    05Jun20")
cw1 = (root / "sample" / "cw1.txt").read_bytes()
topup("eof-mark-in-daily", kinds["cw1.txt"], cw1[:len(cw1) // 2] + b"\x1a" + cw1[len(cw1) // 2:])
topup("eof-mark-inside-stock", kinds["cw1.txt"], cw1, stock=bhp + b"\x1a" + b"BHP    05Jun2001 1 1 1 1\r\n")
topup("no-day", kinds["cw1.txt"], lines("BHP     12.40 12.45 12.30 0.05 12.35 12.50 12.20 0"))

put("fuzz_stock_list", "sample",
    stocklist + MARK + lines("BAYHILL PASTORAL HOLDINGS     ", "NOBODY") + MARK +
    (root / "sample" / "ct.txt").read_bytes() + MARK + lines("BHP", " AGL", "toolongcode") +
    MARK + lines("old list"))
put("fuzz_stock_list", "no-volume",
    lines("BHP  BAYHILL PASTORAL HOLDINGS", "AGL  ARGENTA GLASSWORKS LIMITED     x") + MARK +
    lines("BAYHILL PASTORAL HOLDINGS") + MARK + lines("BAYHILL PASTORAL HOLDINGS  1.0 2.0") +
    MARK + lines("BHP") + MARK)
