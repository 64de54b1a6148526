#!/usr/bin/python3
"""Runs the journeys: each pass (bare X server, then under openbox) in worker processes, each worker with its own
virtual display and session bus. Prints one line per journey and pass, then "N passed, M failed".

  run.py [--build DIR] [--jobs N] [--passes bare,openbox] [--only NAME,...] [--skip NAME,...] [--list]

A worker (run.py --worker ...) runs inside dbus-run-session and reports each journey as one JSON line."""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)


def worker(args):
    import harness
    import journeys
    out = args.out
    display = harness.Display("openbox" if args.wm == "openbox" else None)
    bus = harness.AccessibilityBus()
    try:
        for name in args.journeys.split(","):
            workdir = tempfile.mkdtemp(prefix="gl-j-")  # short: the assistant socket lives below it
            context = journeys.Context(build=args.build, source=SOURCE, workdir=workdir, wm=args.wm)
            started = time.monotonic()
            reason = None
            try:
                journeys.JOURNEYS[name](context)
            except harness.JourneyFailure as failure:
                reason = str(failure)
            except Exception as error:  # a broken helper is a failed journey too, with its trace kept
                reason = f"{type(error).__name__}: {error}"
                with open(os.path.join(out, f"{args.wm}-{name}.trace.txt"), "w") as f:
                    f.write(traceback.format_exc())
            if reason:
                context.keep_evidence(os.path.join(out, f"{args.wm}-{name}"))
            context.close()
            harness.remove_tree(workdir)
            print(json.dumps({"journey": name, "pass": args.wm, "ok": reason is None, "reason": reason,
                              "seconds": round(time.monotonic() - started, 1)}), flush=True)
    finally:
        bus.close()
        display.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("GRIDLOOM_JOURNEY_JOBS", "0") or 0))
    parser.add_argument("--passes", default="bare,openbox")
    parser.add_argument("--only", default="")
    parser.add_argument("--skip", default="", help="journeys left out of this run, each named on its own line")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--worker", action="store_true")
    parser.add_argument("--wm", default="bare")
    parser.add_argument("--journeys", default="")
    parser.add_argument("--out", default="")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)

    if args.worker:
        return worker(args)

    import journeys
    names = [n for n in journeys.JOURNEYS if not args.only or n in args.only.split(",")]
    skipped = [n for n in names if n in args.skip.split(",")]
    names = [n for n in names if n not in skipped]
    for name in skipped:
        print(f"skip {name}")
    if args.list:
        print("\n".join(journeys.JOURNEYS))
        return 0
    if not names:
        print("journeys: no journey matches", file=sys.stderr)
        return 2
    out = args.out or os.path.join(args.build, "journeys")
    os.makedirs(out, exist_ok=True)
    for stale in os.listdir(out):
        os.remove(os.path.join(out, stale))

    passes = args.passes.split(",")
    # The processors this run may use (a CPU set given by taskset or a container counts, not the whole machine).
    jobs = args.jobs or max(2, min(6, len(os.sched_getaffinity(0)) * 3 // 4))
    per_pass = max(1, jobs // len(passes))
    # Longest first, dealt round-robin, so the shards end together.
    ordered = sorted(names, key=lambda n: -journeys.WEIGHT.get(n, 1))
    workers = []
    for wm in passes:
        for shard in range(per_pass):
            part = ordered[shard::per_pass]
            if not part:
                continue
            command = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--worker", "--wm", wm,
                       "--journeys", ",".join(part), "--build", args.build, "--out", out]
            log = open(os.path.join(out, f"worker-{wm}-{shard}.log"), "w")
            workers.append((subprocess.Popen(command, stdout=subprocess.PIPE, stderr=log, text=True), part, wm, log))

    started = time.monotonic()
    passed = failed = 0
    import selectors
    selector = selectors.DefaultSelector()
    seen = {}
    for process, part, wm, _ in workers:
        selector.register(process.stdout, selectors.EVENT_READ, (process, part, wm))
        seen[id(process)] = set()
    open_streams = len(workers)
    while open_streams:
        for key, _ in selector.select():
            process, part, wm = key.data
            line = key.fileobj.readline()
            if not line:
                selector.unregister(key.fileobj)
                open_streams -= 1
                continue
            try:
                result = json.loads(line)
            except ValueError:
                continue
            seen[id(process)].add(result["journey"])
            label = f"{result['journey']} [{result['pass']}]"
            if result["ok"]:
                passed += 1
                print(f"ok   {label} ({result['seconds']} s)", flush=True)
            else:
                failed += 1
                print(f"FAIL {label} ({result['seconds']} s): {result['reason']}", flush=True)
    for process, part, wm, log in workers:
        process.wait()
        log.close()
        for name in part:
            if name not in seen[id(process)]:
                failed += 1
                print(f"FAIL {name} [{wm}]: the worker ended before it (status {process.returncode}; see "
                      f"{log.name})", flush=True)
    print(f"journeys: {time.monotonic() - started:.0f} s with {len(workers)} workers; evidence of failures in {out}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
