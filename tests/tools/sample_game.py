#!/usr/bin/env python3
"""Lays out the sample game folder: what the program needs to run SampleMap, and nothing of the test package.

    sample_game.py GAME PROGRAM FIXTURE [--stand-ins] [--vulkan]

GAME is laid out afresh: System holds PROGRAM as "Tarvex", the fixture tool's packages of the
sample game and of the UDP network device, which its server and clients use (FIXTURE is the test
build's tests/Fixture), the ini templates and localisation files of tests/Fixture/Sample and the
install marker; Maps holds Entry, SampleMap and SampleRoom; Tests holds SampleRoom's shot list
(roomshots.txt), its "RMODE 3" start-up file (flat.txt) and the recorded walk through its doorway
(roomwalk.txt, from tests/Fixture/SampleRecordings); int holds the dialog database
(GEN_Dialogue.txt). Each of those files is renewed; the other files of Maps, Tests and int are a
developer's own (a map of theirs) and stay. What the program and its player made in a folder laid
out before stays too: Save, Logs, Shots, and in System the main and user ini files (Tarvex.ini,
User.ini: the player's settings and key bindings), the log and the in-game shots. The keys and sections the layout chooses (the
render devices, the stand-ins) are set in a kept Tarvex.ini too, so that it runs what was asked.
With --stand-ins the folder is for the test host
instead: TestGame.u joins the packages and the client, renderer and console keys name the test
package's stand-ins, as the host's own sample game has them. With --vulkan both render device keys
name the Vulkan device, and its section asks for one sample, no anisotropy, no VSync and no traced
shadows, so that what it draws can be recomputed.

Other scripts and tests import lay_out (scripts/demo, the sample game's run test, HarnessBench).
"""
import os
import shutil
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1] / "Fixture" / "Sample"
RECORDINGS = SOURCE.parent / "SampleRecordings"
PACKAGES = ("Core.u", "Engine.u", "Render.u", "ZivAru.u", "NullDrv.u", "Miles.u", "IpDrv.u", "SampleGame.u")
STAND_IN_PACKAGES = ("TestGame.u",)
MAPS = ("Entry.vxm", "SampleMap.vxm", "SampleRoom.vxm")
TESTS = ("roomshots.txt", "flat.txt")
# The folders the layout puts the sample game's files into, beside a developer's own.
LAID_OUT_FOLDERS = ("Maps", "Tests", "int")
# The folders of what the program and its player make, which a new layout keeps.
KEPT_FOLDERS = ("Logs", "Save")
MAIN_INI = "Tarvex.ini"
# The dialog database every map's dialog engine loads from int (the fixture's Dialog/Sample).
DIALOG = "GEN_Dialogue.txt"
INSTALL_MARKER = b"disc-v1.0\n"
STAND_IN_KEYS = (
    (b"ViewportManager=ZivAru.WindowsClient", b"ViewportManager=TestGame.TestClient"),
    (b"Render=Render.Render", b"Render=TestGame.TestRender"),
    (b"Console=SampleGame.SampleConsole", b"Console=TestGame.TestConsole"),
)
STAND_IN_CLIENT = b"\r\n[TestGame.TestClient]\r\nGameDetail=1\r\n"
NULL_DEVICE = b"NullDrv.NullRenderDevice"
VULKAN_DEVICE = b"VulkanDrv.VulkanRenderDevice"
DEVICE_KEYS = (b"GameRenderDevice=", b"WindowedRenderDevice=")
# The keys whose values the layout chooses: a kept main ini takes them from the template.
CHOSEN_KEYS = DEVICE_KEYS + tuple(real.split(b"=")[0] + b"=" for real, _ in STAND_IN_KEYS)
VULKAN_SECTION = (b"\r\n[VulkanDrv.VulkanRenderDevice]\r\nMultiSamples=1\r\nAnisotropy=1\r\nUseVSync=False\r\n"
                  b"RayTracedShadows=False\r\n")


def install_program(program, target):
    """The program as target: a hard link where the file system allows, else a copy."""
    try:
        os.link(program, target)
    except OSError:
        shutil.copy2(program, target)


def use_stand_ins(ini):
    """The template with the test host's stand-ins in place of the real client, renderer and console."""
    text = ini.read_bytes()
    for real, stand_in in STAND_IN_KEYS:
        if real not in text:
            raise ValueError("%s lacks %s" % (ini, real.decode()))
        text = text.replace(real, stand_in)
    ini.write_bytes(text + STAND_IN_CLIENT)


def use_vulkan(ini):
    """The template with both render device keys naming the Vulkan device, and its section."""
    text = ini.read_bytes()
    for key in DEVICE_KEYS:
        if key + NULL_DEVICE not in text:
            raise ValueError("%s lacks %s" % (ini, (key + NULL_DEVICE).decode()))
        text = text.replace(key + NULL_DEVICE, key + VULKAN_DEVICE)
    ini.write_bytes(text + VULKAN_SECTION)


def key_lines(text):
    """The lines of an ini text by their key ("Name="), the first of each."""
    lines = {}
    for line in text.splitlines():
        if b"=" in line and not line.startswith(b";"):
            lines.setdefault(line.split(b"=")[0] + b"=", line)
    return lines


def apply_choices(ini, template, sections):
    """A kept main ini with the template's lines of the keys the layout chooses and the sections it
    adds (appended when the file has none of that name); the player's other settings stay."""
    text = ini.read_bytes()
    kept, chosen = key_lines(text), key_lines(template.read_bytes())
    for key in CHOSEN_KEYS:
        if key in kept and key in chosen:
            text = text.replace(kept[key], chosen[key], 1)
    for section in sections:
        if section.split(b"]")[0] + b"]" not in text:
            text += section
    ini.write_bytes(text)


def laid_out_files():
    """The files the layout owns in its folders, by path from the game folder."""
    names = [Path("Maps") / level for level in MAPS] + [Path("int") / DIALOG]
    names += [Path("Tests") / name for name in TESTS + tuple(path.name for path in RECORDINGS.iterdir())]
    return names


def clear_laid_out(game):
    """Removes what an earlier layout put into game, and keeps what the program, the player and
    the developer made."""
    for path in laid_out_files():
        if (game / path).is_file() or (game / path).is_symlink():
            (game / path).unlink()
    system = game / "System"
    if not system.is_dir():
        return
    templates = {template.name for template in SOURCE.iterdir()}
    for path in system.iterdir():
        if path.suffix == ".u" or path.name in templates or path.name in ("Tarvex", "Installed.sha1"):
            path.unlink()


def lay_out(game, program, fixture, stand_ins=False, extra_packages=(), on_vulkan=False):
    """Lays out the game folder at game, keeping what the program and its player made there; its
    System folder."""
    game, fixture = Path(game), Path(fixture) / "Game"
    clear_laid_out(game)
    system = game / "System"
    for folder in ("System",) + LAID_OUT_FOLDERS + KEPT_FOLDERS:
        (game / folder).mkdir(parents=True, exist_ok=True)
    install_program(program, system / "Tarvex")
    packages = PACKAGES + tuple(extra_packages) + (STAND_IN_PACKAGES if stand_ins else ())
    for package in dict.fromkeys(packages):
        shutil.copyfile(fixture / "System" / package, system / package)
    for template in SOURCE.iterdir():
        shutil.copyfile(template, system / template.name)
    for level in MAPS:
        shutil.copyfile(fixture / "Maps" / level, game / "Maps" / level)
    for name in TESTS:
        shutil.copyfile(fixture / "Tests" / name, game / "Tests" / name)
    for recording in RECORDINGS.iterdir():
        shutil.copyfile(recording, game / "Tests" / recording.name)
    shutil.copyfile(fixture.parent / "Dialog" / "Sample" / DIALOG, game / "int" / DIALOG)
    (system / "Installed.sha1").write_bytes(INSTALL_MARKER)
    if stand_ins:
        use_stand_ins(system / "Default.ini")
    if on_vulkan:
        use_vulkan(system / "Default.ini")
    if (system / MAIN_INI).exists():
        sections = (STAND_IN_CLIENT,) * stand_ins + (VULKAN_SECTION,) * on_vulkan
        apply_choices(system / MAIN_INI, system / "Default.ini", sections)
    return system


def main(arguments):
    options = arguments[3:]
    if len(arguments) < 3 or len(set(options)) != len(options) or not set(options) <= {"--stand-ins", "--vulkan"}:
        print(__doc__, file=sys.stderr)
        return 2
    lay_out(arguments[0], arguments[1], arguments[2], stand_ins="--stand-ins" in options,
            on_vulkan="--vulkan" in options)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
