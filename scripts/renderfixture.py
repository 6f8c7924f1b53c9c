"""The render that the package checks run through an unpacked or installed
bundle: a short burst of stereo noise through velaro with a preset."""
import struct
import subprocess
import wave


def write_noise(path):
    frames = 4800
    seed = 12345
    data = bytearray()
    for _ in range(frames * 2):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        data += struct.pack("<h", (seed >> 8) % 20000 - 10000)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(bytes(data))


def render(velaro, bundle, preset, work, name):
    out = work / name
    subprocess.run([str(velaro), "--quiet", "--plugin", str(bundle), "--preset", str(preset),
                    str(work / "in.wav"), str(out)], check=True)
    return out.read_bytes()
