#!/usr/bin/env python3
"""Speed of the linux build against its references, in one run over the same files.

  compare.py decode [--linux DIR] [--win32 DIR] [--repeat N] [--stride K] FOLDER...
      Decodes every file in-process through both builds (decode_times: linux natively, win32 under
      Wine, each timing its own decodes, so Wine's start-up stays out) and prints per-file times, the
      linux/win32 ratio distribution and the totals.
  compare.py tools [--linux DIR] [--repeat N] [--stride K] [--same-size] FOLDER...
      Whole processes, file to PNG: qelemf against wmf2gd (libwmf-bin) for WMF files and against
      emf2svg-conv | rsvg-convert (emf2svg, librsvg2-bin) for EMF files; the median wall time of N
      runs of each per file, and the ratio distribution. --same-size has qelemf draw into the other
      tool's width and height (each picks its own natural size otherwise).

DIR defaults to build/linux and build/win32 of the tree this script is in. --stride K takes every
Kth file of each folder. The machines are shared: quote medians and ratios.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def files_of(folders, stride):
    files = []
    for folder in folders:
        if os.path.isdir(folder):
            names = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
            files += [os.path.join(folder, n) for n in names[::stride]]
        else:
            files.append(folder)
    return files


def quantile(values, q):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    return ordered[min(len(ordered) - 1, int(q * (len(ordered) - 1) + 0.5))]


def distribution(label, ratios):
    if not ratios:
        print(f"{label}: no files")
        return
    print(f"{label}: median {statistics.median(ratios):.3f}  p90 {quantile(ratios, 0.9):.3f}  "
          f"worst {max(ratios):.3f}  best {min(ratios):.3f}  over {len(ratios)} files")


def decode_times(command, files):
    """Runs decode_times over files (in batches, a command line being bounded) -> {name: (ms, status)}."""
    result = {}

    def run(batch):
        done = subprocess.run(command + batch, capture_output=True, text=True)
        for line in done.stdout.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            ms, status, name = line.rstrip("\r").split("\t", 2)
            result[name] = (float(ms), status)
        return done.returncode == 0

    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        if not run(batch):
            # A file that kills the process: the rest of the batch one at a time, the culprit noted.
            for f in batch:
                name = f.replace("\\", "/").rsplit("/", 1)[-1]
                if name not in result and not run([f]):
                    result[name] = (0.0, "crashed")
    return result


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_decode(args):
    files = files_of(args.folders, args.stride)
    repeat = ["--repeat", str(args.repeat)]
    linux = decode_times([os.path.join(args.linux, "bin", "decode_times")] + repeat, files)
    win = decode_times([os.path.join(args.win32, "wine-run"), os.path.join(args.win32, "bin", "decode_times.exe")]
                       + repeat, [wine_path(f) for f in files])
    print("linux_ms\twin32_ms\tratio\tfile")
    ratios = []
    total_l = total_w = 0.0
    for path in files:
        name = os.path.basename(path)
        if name not in linux or name not in win:
            print(f"-\t-\t-\t{name} (missing from one run)")
            continue
        (l, ls), (w, ws) = linux[name], win[name]
        total_l += l
        total_w += w
        ratio = l / w if w > 0 else float("inf")
        if ls == "ok" and ws == "ok":
            ratios.append(ratio)
        print(f"{l:.3f}\t{w:.3f}\t{ratio:.3f}\t{name}{'' if ls == ws else f' (linux {ls}, win32 {ws})'}")
    distribution("linux/win32 per file (both decoded)", ratios)
    print(f"total: linux {total_l / 1000:.3f} s, win32 {total_w / 1000:.3f} s, "
          f"ratio {total_l / total_w if total_w else float('nan'):.3f}")


def wall(command, png, repeat):
    """(median wall seconds of repeat runs after one warm-up, whether the run made the PNG)."""
    times = []
    made = False
    for i in range(repeat + 1):
        if os.path.exists(png):
            os.remove(png)
        start = time.perf_counter()
        status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        if i:
            times.append(time.perf_counter() - start)
        made = status == 0 and os.path.exists(png) and os.path.getsize(png) > 0
    return statistics.median(times), made


def png_size(path):
    """(width, height) from a PNG's header, or None."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[12:16] != b"IHDR":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def run_tools(args):
    qelemf = os.path.join(args.linux, "bin", "qelemf")
    files = files_of(args.folders, args.stride)
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "out.png")
        ratios = {"wmf": [], "emf": []}
        totals = {"wmf": [0.0, 0.0], "emf": [0.0, 0.0]}
        print("qelemf_ms\tother_ms\tratio\tfile")
        for path in files:
            kind = "wmf" if path.lower().endswith(".wmf") else "emf"
            if kind == "wmf":
                other = ["wmf2gd", "-t", "png", "-o", png, path]
            else:
                other = ["sh", "-c", 'emf2svg-conv -i "$1" -o /dev/stdout | rsvg-convert -o "$2"', "sh", path, png]
            theirs, theirs_made = wall(other, png, args.repeat)
            size = png_size(png) if theirs_made else None
            ours_command = [qelemf, "-o", png, path]
            if args.same_size and size:
                # The same pixels as the other tool made: each tool picks its own natural size (wmf2gd
                # draws at 72 dpi, qelemf at the screen's 96), and the time follows the pixel count.
                ours_command[1:1] = ["-w", str(size[0]), "-h", str(size[1])]
            ours, ours_made = wall(ours_command, png, args.repeat)
            note = ""
            if ours_made and theirs_made:
                # Only files both turn into a picture count: a refusal is no measure of speed.
                ratios[kind].append(ours / theirs)
                totals[kind][0] += ours
                totals[kind][1] += theirs
            else:
                note = f" (not counted: {'qelemf' if not ours_made else 'the other'} made no PNG)"
            print(f"{ours * 1000:.2f}\t{theirs * 1000:.2f}\t{ours / theirs:.3f}\t{os.path.basename(path)}{note}")
            sys.stdout.flush()
    distribution("WMF: qelemf / wmf2gd (both made a PNG)", ratios["wmf"])
    distribution("EMF: qelemf / (emf2svg-conv | rsvg-convert) (both made a PNG)", ratios["emf"])
    for kind, (ours, theirs) in totals.items():
        if theirs:
            print(f"total {kind}: qelemf {ours:.3f} s, other {theirs:.3f} s, ratio {ours / theirs:.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["decode", "tools"])
    parser.add_argument("folders", nargs="+")
    parser.add_argument("--linux", default=os.path.join(ROOT, "build", "linux"))
    parser.add_argument("--win32", default=os.path.join(ROOT, "build", "win32"))
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--stride", type=int, default=1)
    parser.add_argument("--same-size", action="store_true",
                        help="tools: qelemf fits its picture into the other tool's width and height")
    args = parser.parse_args()
    run_decode(args) if args.mode == "decode" else run_tools(args)


if __name__ == "__main__":
    main()
