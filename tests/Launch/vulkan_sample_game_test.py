#!/usr/bin/env python3
"""The program draws the sample game on Vulkan, as CI runs it: under xvfb-run, on Mesa's
lavapipe alone, with the Khronos validation layer and its synchronisation checks on.

    vulkan_sample_game_test.py TARVEX HOST FIXTURE

Each run starts in a copy of the sample game folder laid out for the Vulkan device
(tests/tools/sample_game.py --vulkan), working directory System:
- SampleRoom under the harness with its two cameras, once in render mode 3 (EXEC=flat.txt) and
  once in the lit mode 5: each exits 0, removes Running.ini, logs the device it chose with
  "can draw, score 0" and the swapchain it made, no "Trying" line and no Critical line; the
  layer reports nothing; each camera's shot is a 640 x 480 bitmap, and in mode 3 it shows
  several of the room's solid colours (a view of the narrowest field shows one wall);
- SampleRoom in mode 5 again with traced shadows, ambient occlusion and soft shadows asked for:
  lavapipe has no acceleration structures, so the device says so, traces nothing and draws
  shots byte-identical to the run without them;
- SampleMap under the harness writes the null device's state log byte for byte;
- the test host with the real client, renderer and console switches to the recording device
  (SetRenderDevice) and, with -DRAWFILES, writes each shot's frame as an ImageMagick draw file
  and a texel record, once in each mode: each mode-3 shot of Vulkan equals that file drawn by
  convert, pixel for pixel, outside a mask of the pixels within 1 of a polygon's edge and of the
  polygons whose texture has more than one colour (compare -metric AE gives 0; the system's
  ImageMagick policy refuses "@file", so the file's text is handed to -draw); in each mode-5
  shot every surface's mean colour over its region is within 4 per channel of numpy's
  recomputation from its texture and light-map texels (tests/tools/lit_surface_oracle.py), and
  the shot has lit surfaces to compare.
A missing part of the set-up fails the test, named by the Debian package that brings it.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import lit_surface_oracle  # noqa: E402
import sample_game  # noqa: E402
from sample_game_test import (Failures, check_clean_run, check_same_states, copy_of, in_order, log_lines,  # noqa: E402
                              report, run)

MIN_SOLID_COLOURS = 3
MIN_LIT_SURFACES = 1  # a shot of the lit room without one compares nothing lit
ACTORS_SHOT = "Room"  # the camera that sees the sprite and the mesh
MIN_ACTOR_LIGHT = 40  # of 255: the brightest channel of a lit actor's colour
# The layer's settings file, as vulkan_test.sh writes it for render_smoke.
SYNC_VALIDATION = "khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT\n"
RECORDING = b"SetRenderDevice TestGame.TestRenderDevice\r\n"
EDGE_STROKE = 3  # a polygon's edge and 1 pixel on either side
LAVAPIPE = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
LAYER = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json"
SCREEN = "1280x1024x24"
ROOM = ["SampleRoom", "-HARNESS", "-HARNESSFRAMES=60", "-HARNESSSHOTS=..\\Tests\\roomshots.txt",
        "-HARNESSSHOTDIR=..\\Shots"]
FLAT = "EXEC=..\\Tests\\flat.txt"
STATE_FRAMES = 120
STATE_RUN = ["SampleMap", "-HARNESS", "-HARNESSFRAMES=%d" % STATE_FRAMES, "-HARNESSSTATE=..\\Logs\\state.txt"]
DEVICE_LINES = [
    re.compile(r"Init: Vulkan: device \d+, .+: can draw, score 0$"),
    re.compile(r"Init: Vulkan: .+, Vulkan \d+\.\d+\.\d+, driver .+, \d+ MB of device memory, vendor \d+ device \S+$"),
    re.compile(r"Init: Vulkan: swapchain \d+x\d+, \d+ images, format \S+ \(\d+\), present mode \S+$"),
]
# The loader's line (VK_LOADER_DEBUG=layer) that shows the layer runs: a layer that is not
# loaded reports nothing either.
LAYER_LOADED = 'Insert instance layer "VK_LAYER_KHRONOS_validation"'
# What the layer prints when it finds something, and the messages of its own start.
LAYER_WORDS = ("Validation Error", "Validation Warning", "Validation Performance Warning", "VUID-",
               "SYNC-HAZARD", "UNASSIGNED-")


def missing_parts():
    """What the set-up lacks, as lines naming the Debian package of each."""
    needs = [(shutil.which("xvfb-run"), "xvfb-run", "xvfb"), (shutil.which("xauth"), "xauth", "xauth"),
             (os.path.exists(LAVAPIPE), "Mesa's lavapipe (%s)" % LAVAPIPE, "mesa-vulkan-drivers"),
             (os.path.exists(LAYER), "the validation layer (%s)" % LAYER, "vulkan-validationlayers")]
    return ["%s is missing: install Debian's %s (scripts/setup does)" % (what, package)
            for present, what, package in needs if not present]


def shot_names(fixture):
    text = (Path(fixture) / "Game" / "Tests" / "roomshots.txt").read_text()
    return [line.split()[2] for line in text.splitlines() if line.startswith("shot ")]


def run_on_vulkan(system, program_args, settings):
    """Runs System/Tarvex under an X server of its own on lavapipe with the layer; the exit code.

    Mesa's LLVM keeps blocks to the end: leaks are not looked for.
    """
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER")}
    env.update(VK_ICD_FILENAMES=LAVAPIPE, VK_DRIVER_FILES=LAVAPIPE, VK_INSTANCE_LAYERS="VK_LAYER_KHRONOS_validation",
               VK_LAYER_SETTINGS_PATH=str(settings), VK_LOADER_DEBUG="layer", ASAN_OPTIONS="detect_leaks=0")
    command = ["xvfb-run", "-a", "-s", "-screen 0 " + SCREEN, str(system / "Tarvex")] + program_args
    with open(system.parent / "stdout.txt", "wb") as out, open(system.parent / "stderr.txt", "wb") as err:
        return subprocess.run(command, cwd=system, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                              timeout=600).returncode


def run_on_null_device(system, program_args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_VIDEO_DRIVER"] = "dummy"
    with open(system.parent / "stdout.txt", "wb") as out, open(system.parent / "stderr.txt", "wb") as err:
        return subprocess.run([str(system / "Tarvex")] + program_args, cwd=system, env=env, stdout=out, stderr=err,
                              stdin=subprocess.DEVNULL, timeout=300).returncode


def check_vulkan_log(failures, name, system):
    lines = log_lines(system)
    for pattern in DEVICE_LINES:
        failures.check(any(pattern.match(line) for line in lines), "%s: no line matching \"%s\"; the log:\n%s" % (
            name, pattern.pattern, "\n".join(lines[-40:])))
    for line in lines:
        failures.check(not line.startswith("Init: Trying "), "%s: %s" % (name, line))
    output = (system.parent / "stdout.txt").read_text(errors="replace") + \
        (system.parent / "stderr.txt").read_text(errors="replace")
    failures.check(LAYER_LOADED in output, "%s: the loader did not insert the validation layer" % name)
    reports = [line for line in output.splitlines() if any(word in line for word in LAYER_WORDS)]
    failures.check(not reports, "%s: the validation layer reported:\n%s" % (name, "\n".join(reports[:20])))


def solid_colours(path):
    """The colours that cover at least 1% of the shot each."""
    from PIL import Image
    with Image.open(path) as image:
        counts = image.convert("RGB").getcolors(640 * 480)
    return [colour for count, colour in counts if count * 100 >= 640 * 480]


def check_room_shots(failures, name, system, names):
    lines = log_lines(system)
    missing = in_order(lines, ["Log: Harness: screenshot ..\\Shots\\%s.bmp at frame " % shot for shot in names])
    failures.check(missing is None, "%s: no line \"%s\"" % (name, missing))
    for shot in names:
        path = system.parent / "Shots" / (shot + ".bmp")
        if not failures.check(path.exists(), "%s: %s was not written" % (name, path.name)):
            continue
        size = subprocess.run(["identify", "-format", "%wx%h", str(path)], capture_output=True, text=True)
        failures.check(size.stdout == "640x480", "%s: %s: identify gives %s %s" % (name, path.name, size.stdout,
                                                                                size.stderr))
        if name == "mode 3":
            colours = solid_colours(path)
            failures.check(len(colours) >= MIN_SOLID_COLOURS, "%s: %s shows only %s" % (name, path.name, colours))


def read_surfaces(path):
    """The things of a texel record: (kind, polygons as (x, y) lists, whether the texture is one colour)."""
    things = []
    for thing in lit_surface_oracle.read_record(path):
        texture = thing["texture"]
        one_colour = texture is None or len(np.unique(texture.reshape(-1, 3), axis=0)) == 1
        things.append((thing["kind"], [polygon[:, :2].tolist() for polygon in thing["polygons"]], one_colour))
    return things


def drawn(primitives, target):
    subprocess.run(["convert", "-size", "640x480", "xc:black", "+antialias", "-draw", primitives, str(target)],
                   check=True, capture_output=True)


def edge_mask(things, target):
    """White where a shot may differ from its draw file: edges, and polygons of several colours."""
    primitives = ["fill none stroke white stroke-width %d" % EDGE_STROKE]
    for _, polygons, one_colour in things:
        for polygon in polygons:
            points = " ".join("%.3f,%.3f" % (x - 0.5, y - 0.5) for x, y in polygon)
            if not one_colour:
                primitives.append("push graphic-context fill white polygon %s pop graphic-context" % points)
            primitives.append("polygon " + points)
    drawn("\n".join(primitives), target)


def check_against_draw_file(failures, name, shot, base, scratch):
    """Compares the shot with the draw file outside its mask: compare -metric AE must give 0."""
    from PIL import Image, ImageChops
    reference, mask = scratch / (base.name + "-ref.png"), scratch / (base.name + "-mask.png")
    drawn((base.parent / (base.name + ".mvg")).read_text(), reference)
    edge_mask(read_surfaces(base.parent / (base.name + ".surfaces")), mask)
    black = Image.new("RGB", (640, 480))
    with Image.open(mask) as edges:
        keep = ImageChops.invert(edges.convert("L"))
    pair = []
    for source, suffix in ((reference, "-a.png"), (shot, "-b.png")):
        with Image.open(source) as image:
            Image.composite(image.convert("RGB"), black, keep).save(scratch / (base.name + suffix))
        pair.append(str(scratch / (base.name + suffix)))
    result = subprocess.run(["compare", "-metric", "AE"] + pair + ["null:"], capture_output=True, text=True)
    failures.check(result.stderr.strip() == "0", "%s: %s differs from its draw file in %s pixels outside the mask" % (
        name, shot.name, result.stderr.strip()))


def check_lit_surfaces(failures, shot, record):
    """Each surface's mean over its region against numpy's recomputation from its texels."""
    differences, lit = lit_surface_oracle.check(shot, record)
    for text in differences:
        failures.check(False, "mode 5: %s: %s" % (shot.name, text))
    failures.check(lit >= MIN_LIT_SURFACES, "mode 5: %s: %d lit surfaces to compare" % (shot.name, lit))


def check_lit_actors(failures, shot, base):
    """The room shot's sprite and mesh: each region's mean against its texture times its light
    (the draw file's colour), and none drawn black."""
    record, draw = base.parent / (base.name + ".surfaces"), base.parent / (base.name + ".mvg")
    differences, compared = lit_surface_oracle.check_actors(shot, record, draw)
    for text in differences:
        failures.check(False, "mode 5: %s: %s" % (shot.name, text))
    for kind, what in (("tile", "sprite"), ("gouraud", "mesh")):
        failures.check(compared[kind] >= 1, "mode 5: %s: no %s to compare" % (shot.name, what))
    actors = [colour for thing, colour in zip(lit_surface_oracle.read_record(record),
                                              lit_surface_oracle.fill_colours(draw))
              if thing["kind"] in ("tile", "gouraud")]
    dark = [colour.tolist() for colour in actors if colour.max() < MIN_ACTOR_LIGHT]
    failures.check(not dark, "mode 5: %s: actors drawn (nearly) black: %s" % (shot.name, dark[:6]))


def record_shots(failures, host, names, mode, start_up):
    """Runs a copy of the test host on the recording device; the folder of its shots and draw files."""
    name = "recording host, %s" % mode
    host = copy_of(host, "Host-" + mode.replace(" ", "-"))
    (host.parent / "Tests" / "record.txt").write_bytes(start_up)
    (host.parent / "Shots").mkdir(exist_ok=True)
    code = run(host, ROOM + ["EXEC=..\\Tests\\record.txt", "-DRAWFILES"])
    check_clean_run(failures, name, host, code)
    failures.check("Log: 1" in log_lines(host), "%s: SetRenderDevice did not start the recording device" % name)
    for shot in names:
        failures.check((host.parent / "Shots" / (shot + ".mvg")).exists(), "%s: no %s.mvg" % (name, shot))
    return host.parent / "Shots"


def check_traced_options_change_nothing(failures, vulkan, names, settings):
    untraced = vulkan.parent.parent / "mode-5" / "Shots"
    system = copy_of(vulkan, "traced")
    (system.parent / "Shots").mkdir()
    ini = system / "Default.ini"
    ini.write_bytes(ini.read_bytes().replace(
        b"RayTracedShadows=False\r\n", b"RayTracedShadows=True\r\nRayTracedAO=True\r\nRayTracedSoftShadows=True\r\n"))
    check_clean_run(failures, "traced options", system, run_on_vulkan(system, ROOM, settings))
    lines = log_lines(system)
    refusal = "Vulkan: no ray-traced shadows (the device lacks VK_KHR_acceleration_structure)"
    at = [i for i, line in enumerate(lines) if line.endswith(refusal)]
    failures.check(at, "traced options: no line %r" % refusal)
    after = lines[at[0] + 1:] if at else []
    failures.check(not any("traced" in line.lower() for line in after), "traced options: a tracing line follows the refusal")
    for shot in names:
        traced, plain = system.parent / "Shots" / (shot + ".bmp"), untraced / (shot + ".bmp")
        failures.check(traced.exists() and plain.exists() and traced.read_bytes() == plain.read_bytes(),
                       "traced options: %s differs from the run without them" % shot)


def main(arguments):
    tarvex, host_program, fixture = arguments
    failures = Failures()
    for text in missing_parts():
        failures.check(False, text)
    failures.check(shutil.which("identify"), "identify is missing: install Debian's imagemagick (scripts/setup does)")
    names = shot_names(fixture)
    with tempfile.TemporaryDirectory(prefix="VoVulkanSample-") as folder:
        work = Path(folder)
        settings = work / "vk_layer_settings.txt"
        settings.write_text(SYNC_VALIDATION)
        vulkan = sample_game.lay_out(work / "Vulkan", tarvex, fixture, on_vulkan=True)
        null = sample_game.lay_out(work / "Null", tarvex, fixture)
        host = sample_game.lay_out(work / "Host", host_program, fixture, extra_packages=("IpDrv.u", "TestGame.u"))
        if not failures.texts:
            for name, extra, start_up in (("mode 3", [FLAT], RECORDING + b"RMODE 3\r\n"), ("mode 5", [], RECORDING)):
                recorded = record_shots(failures, host, names, name, start_up)
                system = copy_of(vulkan, name.replace(" ", "-"))
                (system.parent / "Shots").mkdir()
                check_clean_run(failures, name, system, run_on_vulkan(system, ROOM + extra, settings))
                check_vulkan_log(failures, name, system)
                check_room_shots(failures, name, system, names)
                if name == "mode 3":
                    failures.check("Log: Execing ..\\Tests\\flat.txt" in log_lines(system),
                                   "mode 3: the start-up file was not run")
                for shot in names:
                    bitmap = system.parent / "Shots" / (shot + ".bmp")
                    if not ((recorded / (shot + ".surfaces")).exists() and bitmap.exists()):
                        continue
                    if name == "mode 3":
                        check_against_draw_file(failures, name, bitmap, recorded / shot, work)
                    else:
                        check_lit_surfaces(failures, bitmap, recorded / (shot + ".surfaces"))
                        if shot == ACTORS_SHOT:
                            check_lit_actors(failures, bitmap, recorded / shot)

            check_traced_options_change_nothing(failures, vulkan, names, settings)
            check_clean_run(failures, "null device", null, run_on_null_device(null, STATE_RUN))
            system = copy_of(vulkan, "State")
            check_clean_run(failures, "SampleMap", system, run_on_vulkan(system, STATE_RUN, settings))
            check_vulkan_log(failures, "SampleMap", system)
            check_same_states(failures, "SampleMap on Vulkan against the null device",
                              (null.parent / "Logs" / "state.txt").read_bytes(),
                              (system.parent / "Logs" / "state.txt").read_bytes())

        report(failures, work, "VoVulkanSampleKept-")
    return 1 if failures.texts else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
