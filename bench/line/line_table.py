"""The line benchmarks' table, in markdown, from the runs of bench/line/run.sh.

    line_table.py RUNS RTTS

RUNS: line_bench.py's JSON objects, one a line, each labelled with its line's delay each way in
ms. RTTS: lines of "MS before|after RTT-MS". A figure of several runs is their median, with
the fastest and the slowest beside it. The floor of the whole guide is the one for a client
that keeps 6 exchanges in flight: N/6 round trips, N the run's guide requests, plus the same
media center's median over the 0 ms line. Where the runs set the service's congestion control,
the runs left on the machine's own setting have a row of their own.
"""
import json
import statistics
import sys

IN_FLIGHT = 6


def seconds(values):
    text = f"{statistics.median(values):.2f} s"
    if len(values) > 1:
        text += f" ({min(values):.2f} to {max(values):.2f}, {len(values)} runs)"
    return text


def count(values):
    """A count that every run made alike, or its range."""
    low, high = min(values), max(values)
    return f"{low:,}" if low == high else f"{low:,} to {high:,}"


def main():
    every = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
    # The main rows are the runs whose congestion control was set, if any was; the rest are the
    # runs on the machine's own setting.
    set_ = any(r["congestion_set"] for r in every)
    runs = [r for r in every if r["congestion_set"] == set_]
    own = [r for r in every if r["congestion_set"] != set_]
    rtt = {}
    for line in open(sys.argv[2], encoding="utf-8"):
        ms, when, value = line.split()
        rtt.setdefault(ms, {})[when] = float(value)
    delays = sorted({r["label"] for r in runs}, key=int)

    def of(mode, delay):
        return [r for r in runs if r["mode"] == mode and r["label"] == delay]

    header = ["| | " + " | ".join(f"{d} ms each way, round trip {rtt[d]['before']:.2f} ms"
                                  for d in delays) + " |",
              "|---|" + "---:|" * len(delays)]
    rows = []
    for mode, who in (("kodi", "Kodi 20.1"), ("host", "pvr-host")):
        if not any(of(mode, d) for d in delays):
            continue
        base = statistics.median(r["guide"] for r in of(mode, delays[0]))

        def row(title, cell):
            rows.append(f"| {title} | " + " | ".join(
                cell(of(mode, d), d) if of(mode, d) else "-" for d in delays) + " |")
        listed = ("every channel listed (from enabling the add-on)" if mode == "kodi"
                  else "signed in and the TV channels listed (from its start)")
        row(f"{who}: {listed}", lambda rs, d: seconds([r["listed"] for r in rs]))
        row(f"**{who}: the whole guide** (first guide request to the last channel's guide in"
            f" the media center)", lambda rs, d: "**" + seconds([r["guide"] for r in rs]) + "**")
        row(f"… its floor: N/{IN_FLIGHT} round trips plus the 0 ms line's time",
            lambda rs, d: f"{rs[0]['guide_requests'] / IN_FLIGHT * rtt[d]['before'] / 1000 + base:.2f} s")
        row(f"{who}: requests / TCP connections / most exchanges in flight",
            lambda rs, d: " / ".join(count([r[k] for r in rs]) for k in
                                     ("requests", "connections", "most_in_flight")))
    for name in sorted({r["congestion"] for r in own}):
        rs = [r for r in own if r["congestion"] == name]
        rows.append(f"| Kodi 20.1: the whole guide with the service's end on {name.upper()}, this"
                    " machine's own setting | " + " | ".join(
                        seconds([r["guide"] for r in rs if r["label"] == d])
                        if any(r["label"] == d for r in rs) else "-" for d in delays) + " |")
    print("\n".join(header + rows))
    print()
    names = ", ".join(sorted({r["congestion"] for r in runs}))
    print(f"The service's end: its listening socket on {names}, "
          + ("set by the benchmark" if set_ else "the machine's own setting")
          + ", as `ss` read it in the service's namespace at each run's start.")
    print()
    print(f"N is the run's guide requests ({runs[0]['guide_requests']:,}: 300 channels, 5 dates"
          " each). Requests, TCP connections and exchanges in flight are read off the"
          " service's tap by bench/line/meter.py; a count that runs made differently shows"
          " its range. The round trip is the median of 20 TCP connects before the runs; after"
          " them it was " + ", ".join(f"{rtt[d].get('after', float('nan')):.2f} ms ({d} ms)"
                                      for d in delays) + ".")


if __name__ == "__main__":
    main()
