"""Sound fixtures and measurements for the audio tests, independent of the program.

Fixtures are written by ffmpeg and sox; python's struct adds the chunks they do not write
("smpl", "loop", "phnm", odd-sized chunks). Measurements read raw 16-bit little-endian
samples with numpy. Every command prints its result as one line of numbers or words.

  tone OUT --tool ffmpeg|sox --rate R --channels C --bits 8|16 --freq F --seconds S
  adpcm IN OUT                 ffmpeg's IMA ADPCM WAVE of a file
  mp3 IN OUT                   ffmpeg's MP3 (libmp3lame) of a file
  decode IN OUT --tool ffmpeg|sox      s16le samples of a file
  resample IN OUT RATE         s16le samples of a file resampled by sox ("rate")
  duration IN                  ffprobe's duration in seconds
  compare A B [--align]        frames, differing samples, SNR of B against A (dB); with --align
                               B is first shifted to the lag of best cross-correlation
  snr_tone RAW --rate R --freq F --channels C      SNR of a sine at F (fitted) in dB
  measure RAW --rate R --channels C [--skip N]     RMS of each channel of 32-bit float frames and
                               the FFT peak of the first (Hz)
  tones RAW --rate R --channels C --window W --freqs F1,F2,...
                               the amplitude of each sine (fitted) in each window of W seconds of
                               the first channel of 32-bit float frames, window by window
  smpl IN OUT START END [--count N]   appends a "smpl" chunk with N equal loops (default 1)
  loop IN OUT                  appends the empty "loop" marker chunk
  phnm IN OUT WORDS            appends a "phnm" chunk: WORDS is text|word:start:end:code@time,...;...
  oddfirst IN OUT              puts an odd-sized chunk before "fmt "
  header IN                    the fields of a 60-byte IMA ADPCM header
"""
import argparse
import struct
import subprocess
import sys

import numpy as np


def run(args):
    try:
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    except FileNotFoundError:
        sys.exit(f"{args[0]} is missing: install the Debian package {args[0]} (scripts/setup does)")
    except subprocess.CalledProcessError as error:
        sys.exit(f"{args[0]} failed: {error.stderr.decode(errors='replace')}")


def tone(a):
    fmt = {8: "u8", 16: "s16"}[a.bits]
    if a.tool == "ffmpeg":
        codec = {8: "pcm_u8", 16: "pcm_s16le"}[a.bits]
        run(["ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
             f"sine=frequency={a.freq}:sample_rate={a.rate}:duration={a.seconds}",
             "-ac", str(a.channels), "-c:a", codec, "-fflags", "+bitexact", "-flags:a", "+bitexact",
             "-map_metadata", "-1", a.out])
    else:
        run(["sox", "-n", "-r", str(a.rate), "-c", str(a.channels), "-b", str(a.bits),
             "-e", "unsigned-integer" if a.bits == 8 else "signed-integer", a.out,
             "synth", str(a.seconds), "sine", str(a.freq), "vol", "0.5"])
    print("ok", fmt)


def riff_chunks(data):
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    pos, chunks = 12, []
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        chunks.append((cid, data[pos + 8:pos + 8 + size]))
        pos += 8 + size + (size & 1)
    return chunks


def write_riff(path, chunks):
    body = b""
    for cid, payload in chunks:
        body += cid + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) & 1 else b"")
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body) + 4) + b"WAVE" + body)


def plain_wave(path):
    """The fmt and data chunks of a file, dropping what else the tool wrote (LIST tags)."""
    with open(path, "rb") as f:
        return [c for c in riff_chunks(f.read()) if c[0] in (b"fmt ", b"fact", b"data")]


def smpl(a):
    chunks = plain_wave(a.inp)
    loops = b"".join(struct.pack("<6I", i, 0, a.start, a.end, 0, 0) for i in range(a.count))
    chunks.append((b"smpl", struct.pack("<9I", 0, 0, 0, 60, 0, 0, 0, a.count, 0) + loops))
    write_riff(a.out, chunks)
    print("ok")


def loop(a):
    chunks = plain_wave(a.inp)
    chunks.append((b"loop", b""))
    write_riff(a.out, chunks)
    print("ok")


def phnm(a):
    text, _, words = a.words.partition("|")
    payload = struct.pack("<i", len(text)) + text.encode()
    entries = [w for w in words.split(";") if w]
    payload += struct.pack("<i", len(entries))
    for entry in entries:
        name, start, end, phonemes = entry.split(":")
        items = [p for p in phonemes.split(",") if p]
        payload += name.encode().ljust(32, b"\0") + b"\0" * 8 + struct.pack("<ffi", float(start), float(end), len(items))
        for item in items:
            code, time = item.split("@")
            ch = chr(int(code, 0))
            payload += ch.encode("latin-1", "replace")[:4].ljust(4, b"\0") + struct.pack("<H", int(code, 0)) + b"\0" * 4 + struct.pack("<f", float(time))
    chunks = plain_wave(a.inp)
    chunks.append((b"phnm", payload))
    write_riff(a.out, chunks)
    print("ok")


def oddfirst(a):
    write_riff(a.out, [(b"junk", b"abc")] + plain_wave(a.inp))
    print("ok")


def header(a):
    with open(a.inp, "rb") as f:
        data = f.read(60)
    fields = struct.unpack("<4sI4s4sIHHIIHHHH4sII4sI", data)
    print(" ".join(x.decode() if isinstance(x, bytes) else str(x) for x in fields))


def decode(a):
    if a.tool == "ffmpeg":
        run(["ffmpeg", "-y", "-v", "error", "-i", a.inp, "-f", "s16le", "-c:a", "pcm_s16le", a.out])
    else:
        run(["sox", a.inp, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", a.out])
    print("ok")


def resample(a):
    run(["sox", a.inp, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", a.out, "rate", str(a.rate)])
    print("ok")


def duration(a):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", a.inp],
                         check=True, capture_output=True, text=True).stdout
    print(out.strip())


def raw(path):
    return np.fromfile(path, dtype="<i2").astype(np.float64)


def snr(reference, test):
    noise = np.sum((reference - test) ** 2)
    return 200.0 if noise == 0 else 10 * np.log10(np.sum(reference ** 2) / noise)


def compare(a):
    ref, test = raw(a.a), raw(a.b)
    if a.align:
        n = min(len(ref), len(test), 1 << 16)
        corr = np.correlate(test[:n + 4096], ref[:n], mode="valid") if len(test) >= n + 4096 else None
        lag = int(np.argmax(corr)) if corr is not None else 0
        test = test[lag:]
    n = min(len(ref), len(test))
    ref, test = ref[:n], test[:n]
    print(n, int(np.count_nonzero(ref != test)), f"{snr(ref, test):.2f}", len(raw(a.a)), len(raw(a.b)))


def snr_tone(a):
    x = raw(a.inp).reshape(-1, a.channels)[:, 0]
    t = np.arange(len(x)) / a.rate
    basis = np.stack([np.sin(2 * np.pi * a.freq * t), np.cos(2 * np.pi * a.freq * t), np.ones_like(t)], axis=1)
    coef, *_ = np.linalg.lstsq(basis, x, rcond=None)
    print(f"{snr(basis @ coef, x):.2f}")


def measure(a):
    x = np.fromfile(a.inp, dtype="<f4").astype(np.float64).reshape(-1, a.channels)[a.skip:]
    rms = np.sqrt(np.mean(x ** 2, axis=0))
    spectrum = np.abs(np.fft.rfft(x[:, 0] * np.hanning(len(x))))
    peak = np.argmax(spectrum) * a.rate / len(x)
    print(" ".join(f"{r:.9f}" for r in rms), f"{peak:.1f}")


def tones(a):
    x = np.fromfile(a.inp, dtype="<f4").astype(np.float64).reshape(-1, a.channels)[:, 0]
    freqs = [float(f) for f in a.freqs.split(",")]
    n = int(round(a.window * a.rate))
    out = []
    for start in range(0, len(x) - n + 1, n):
        t = (start + np.arange(n)) / a.rate
        basis = np.stack([f(2 * np.pi * f0 * t) for f0 in freqs for f in (np.sin, np.cos)], axis=1)
        coef, *_ = np.linalg.lstsq(basis, x[start:start + n], rcond=None)
        out += [np.hypot(coef[2 * i], coef[2 * i + 1]) for i in range(len(freqs))]
    print(" ".join(f"{v:.6f}" for v in out))


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="cmd", required=True)
    t = sub.add_parser("tone")
    t.add_argument("out")
    t.add_argument("--tool", default="ffmpeg")
    for name, kind, default in (("rate", int, 22050), ("channels", int, 1), ("bits", int, 16),
                                ("freq", float, 440.0), ("seconds", float, 1.0)):
        t.add_argument("--" + name, type=kind, default=default)
    for name in ("adpcm", "mp3"):
        s = sub.add_parser(name)
        s.add_argument("inp")
        s.add_argument("out")
    d = sub.add_parser("decode")
    d.add_argument("inp")
    d.add_argument("out")
    d.add_argument("--tool", default="ffmpeg")
    r = sub.add_parser("resample")
    r.add_argument("inp")
    r.add_argument("out")
    r.add_argument("rate", type=int)
    sub.add_parser("duration").add_argument("inp")
    c = sub.add_parser("compare")
    c.add_argument("a")
    c.add_argument("b")
    c.add_argument("--align", action="store_true")
    for name in ("snr_tone", "measure"):
        s = sub.add_parser(name)
        s.add_argument("inp")
        s.add_argument("--rate", type=int, required=True)
        s.add_argument("--channels", type=int, default=1)
        s.add_argument("--freq", type=float, default=440.0)
        s.add_argument("--skip", type=int, default=0)
    s = sub.add_parser("tones")
    s.add_argument("inp")
    s.add_argument("--rate", type=int, required=True)
    s.add_argument("--channels", type=int, default=1)
    s.add_argument("--window", type=float, required=True)
    s.add_argument("--freqs", required=True)
    s = sub.add_parser("smpl")
    s.add_argument("inp")
    s.add_argument("out")
    s.add_argument("start", type=int)
    s.add_argument("end", type=int)
    s.add_argument("--count", type=int, default=1)
    for name in ("loop", "oddfirst"):
        s = sub.add_parser(name)
        s.add_argument("inp")
        s.add_argument("out")
    s = sub.add_parser("phnm")
    s.add_argument("inp")
    s.add_argument("out")
    s.add_argument("words")
    sub.add_parser("header").add_argument("inp")
    a = p.parse_args()
    if a.cmd == "adpcm":
        run(["ffmpeg", "-y", "-v", "error", "-i", a.inp, "-c:a", "adpcm_ima_wav", a.out])
        print("ok")
    elif a.cmd == "mp3":
        run(["ffmpeg", "-y", "-v", "error", "-i", a.inp, "-c:a", "libmp3lame", "-b:a", "192k", a.out])
        print("ok")
    else:
        globals()[a.cmd](a)


if __name__ == "__main__":
    sys.exit(main())
