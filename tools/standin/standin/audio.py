"""Short audio tracks for the music player: a sine tone as WAV, and silent MP3.

MP3 cannot be encoded with the standard library; the MP3 files are valid MPEG-1 Layer III
streams whose frames carry no audio data, so they decode to silence of the asked length.
"""
import functools
import io
import math
import struct
import wave

WAV_RATE = 22050

# MPEG-1 Layer III, 32 kbit/s, 44.1 kHz, mono, no CRC, no padding.
_MP3_HEADER = bytes((0xFF, 0xFB, 0x10, 0xC0))
_MP3_FRAME_BYTES = 144 * 32000 // 44100      # 104
_MP3_SIDE_INFO_BYTES = 17                     # mono
_MP3_SAMPLES_PER_FRAME = 1152


@functools.lru_cache(maxsize=32)
def tone_wav(seconds: float, hz: float, amplitude: float = 0.2) -> bytes:
    """A mono 16-bit sine tone of the given length and pitch."""
    frames = max(1, int(round(seconds * WAV_RATE)))
    peak = int(32767 * max(0.0, min(1.0, amplitude)))
    step = 2 * math.pi * hz / WAV_RATE
    samples = struct.pack("<%dh" % frames, *(int(peak * math.sin(step * i)) for i in range(frames)))
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(WAV_RATE)
        w.writeframes(samples)
    return out.getvalue()


@functools.lru_cache(maxsize=32)
def silent_mp3(seconds: float) -> bytes:
    """Constant-bitrate MP3 frames of silence covering at least the given length."""
    count = max(1, math.ceil(seconds * 44100 / _MP3_SAMPLES_PER_FRAME))
    frame = _MP3_HEADER + bytes(_MP3_FRAME_BYTES - len(_MP3_HEADER))
    # A leading "Info" frame states the frame count, so players know the length at once.
    info = b"Info" + struct.pack(">II", 0x1, count)
    offset = len(_MP3_HEADER) + _MP3_SIDE_INFO_BYTES
    info_frame = frame[:offset] + info + frame[offset + len(info):]
    return info_frame + frame * count


def mp3_duration(data: bytes) -> float:
    """Length in seconds of a file written by silent_mp3."""
    return (len(data) // _MP3_FRAME_BYTES - 1) * _MP3_SAMPLES_PER_FRAME / 44100
