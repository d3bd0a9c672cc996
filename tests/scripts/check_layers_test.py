#!/usr/bin/env python3
"""The layer check on small source trees made for each case: what it accepts and what it reports (file:line)."""

import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

CMAKE = textwrap.dedent("""\
    set(PLUMBO_DEPS_core spdlog::spdlog)
    set(PLUMBO_DEPS_input plumbo_core SDL2::SDL2)
    set(PLUMBO_DEPS_render plumbo_core SDL2::SDL2)
    set(PLUMBO_DEPS_ui plumbo_render plumbo_input)
    """)

README = textwrap.dedent("""\
    # game/

    The layers, bottom to top
    (one a line):

        core
        audio input
        characters
        match

    Text after the block.
    """)

# A tree that keeps every rule: declared engine uses (ui reaches core only through render), same-layer and
# downward game includes, and includes that are not project paths.
CLEAN = {
    "engine/core/Log.h": '#include <string>\n',
    "engine/input/Input.h": '#include "engine/core/Log.h"\n',
    "engine/render/Mesh.h": '#include "engine/core/Log.h"\n#include "engine/render/Other.h"\n',
    "engine/ui/Text.h": '#include "engine/render/Mesh.h"\n#include "engine/input/Input.h"\n'
                        '#include "engine/core/Log.h"\n',
    "game/core/Enums.h": '#include "engine/core/Log.h"\n',
    "game/audio/Sound.h": '#include "game/core/Enums.h"\n#include "game/input/Joystick.h"\n',
    "game/input/Joystick.h": '#include "game/core/Enums.h"\n',
    "game/characters/Player.cpp": '#include "game/audio/Sound.h"\n#include "helpers.h"\n#include <vector>\n',
    "game/match/GManager.cpp": '#include "game/characters/Player.h"\n#include "engine/ui/Text.h"\n',
    "app/main.cpp": '#include "game/match/GManager.h"\n#include "engine/ui/Text.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def run_check(self, files: dict, *flags: str, readme: str = README, cmake: str = CMAKE):
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            (root / "CMakeLists.txt").write_text(cmake)
            (root / "game").mkdir()
            (root / "game" / "README.md").write_text(readme)
            for name, text in files.items():
                path = root / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            done = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root), *flags], capture_output=True,
                                  text=True)
            return done.returncode, done.stdout + done.stderr

    def test_a_tree_that_keeps_the_rules_passes(self):
        for flags in [(), ("--engine-only",), ("--game-only",)]:
            with self.subTest(flags=flags):
                code, out = self.run_check(CLEAN, *flags)
                self.assertEqual(code, 0, out)

    def test_each_broken_rule_is_reported_with_its_place(self):
        cases = [
            # (what, file, text, flags, expected words in the output)
            ("engine includes game", "engine/render/Bad.cpp", '#include "game/core/Enums.h"\n', "--engine-only",
             ["engine/render/Bad.cpp:1:", "must not include game/"]),
            ("engine includes app", "engine/core/Bad.h", '\n\n#include "app/Thing.h"\n', "--engine-only",
             ["engine/core/Bad.h:3:", "must not include app/"]),
            ("undeclared module", "engine/render/Window.cpp", '#include "engine/input/Input.h"\n', "--engine-only",
             ["engine/render/Window.cpp:1:", "does not declare a dependency on input"]),
            ("module without declaration", "engine/audio/Mixer.cpp", '#include "engine/core/Log.h"\n',
             "--engine-only", ["engine/audio/Mixer.cpp:1:", "declares no dependencies"]),
            ("game lower includes higher", "game/characters/Death.cpp", '#include "game/match/GManager.h"\n',
             "--game-only", ["game/characters/Death.cpp:1:", "game/characters is below game/match"]),
            ("game includes app", "game/core/Flags.cpp", '#include "app/Options.h"\n', "--game-only",
             ["game/core/Flags.cpp:1:", "must not include app/"]),
            ("same-layer cycle", "game/input/Rumble.cpp", '#include "game/audio/Sound.h"\n', "--game-only",
             ["audio, input include each other in a cycle", "game/input/Rumble.cpp:1:", "game/audio/Sound.h:2:"]),
            ("folder in no layer", "game/extras/Thing.h", '#include "game/core/Enums.h"\n', "--game-only",
             ["game/extras/ is in no layer"]),
        ]
        for what, name, text, flag, words in cases:
            with self.subTest(what):
                code, out = self.run_check({**CLEAN, name: text}, flag)
                self.assertEqual(code, 1, out)
                for w in words:
                    self.assertIn(w, out)

    def test_an_engine_cycle_is_reported_even_when_declared(self):
        cmake = CMAKE + "set(PLUMBO_DEPS_render plumbo_core plumbo_ui)\n"
        code, out = self.run_check({**CLEAN, "engine/render/Show.h": '#include "engine/ui/Text.h"\n'},
                                   "--engine-only", cmake=cmake)
        self.assertEqual(code, 1, out)
        self.assertIn("render, ui include each other in a cycle", out)
        self.assertIn("engine/render/Show.h:1:", out)

    def test_the_engine_check_ignores_the_game(self):
        code, out = self.run_check({**CLEAN, "game/core/Bad.h": '#include "game/match/GManager.h"\n'},
                                   "--engine-only")
        self.assertEqual(code, 0, out)
        code, out = self.run_check({**CLEAN, "game/core/Bad.h": '#include "game/match/GManager.h"\n'})
        self.assertEqual(code, 1, out)

    def test_unreadable_rules_stop_the_check(self):
        code, out = self.run_check(CLEAN, "--game-only", readme="# game/\n\nno layers here\n")
        self.assertEqual(code, 2, out)
        self.assertIn("bottom to top", out)
        code, out = self.run_check(CLEAN, "--engine-only", cmake="project(x)\n")
        self.assertEqual(code, 2, out)
        self.assertIn("PLUMBO_DEPS", out)


if __name__ == "__main__":
    unittest.main()
