"""Two sides of one test program in two Wine prefixes: the answering side
starts first and prints "PORT n" once it listens; the asking side then runs
with KIV_PEER_PORT set to it. Used by the two-prefix drivers."""
import os
import subprocess
import sys
import tempfile


def second_and_gui_prefixes():
    """The second headless prefix, the GUI prefix and its display, as
    scripts/test makes them; without them the run ends as skipped (failed
    under CI)."""
    second = os.environ.get("KIV_SECOND_PREFIX")
    gui = os.environ.get("KIV_GUI_PREFIX")
    display = os.environ.get("KIV_GUI_DISPLAY")
    if not (second and gui and display):
        print("needs the second prefix and the GUI display (scripts/test makes them)")
        sys.exit(1 if os.environ.get("CI") else 77)
    return second, gui, display


def pair_folder(prefix):
    """A fresh folder both sides reach, named to them in KIV_PAIR_FOLDER (a
    Z: path); the caller removes it."""
    shared = tempfile.mkdtemp(prefix=prefix)
    os.environ["KIV_PAIR_FOLDER"] = "Z:" + shared.replace("/", "\\")
    return shared


def run_side(wine, program, suite, prefix, role, extra):
    env = dict(os.environ, WINEPREFIX=prefix, KIV_TWO_PREFIX_ROLE=role, **extra)
    return subprocess.Popen([wine, program, "--gtest_filter=%s.%s" % (suite, role)], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def run_pair(wine, program, suite, answering, asking, answer_prefix, ask_prefix, ask_extra=None,
             ask_timeout=120, answer_timeout=60):
    """Runs one pair of roles; True when both sides passed."""
    answerer = run_side(wine, program, suite, answer_prefix, answering, {})
    port = None
    lines = []
    for line in answerer.stdout:
        lines.append(line)
        if line.startswith("PORT "):
            port = line.split()[1]
            break
    if port is None:
        answerer.kill()
        print("".join(lines))
        print("FAIL: the answering side did not listen")
        return False
    asker = run_side(wine, program, suite, ask_prefix, asking, dict(ask_extra or {}, KIV_PEER_PORT=port))
    try:
        asked, _ = asker.communicate(timeout=ask_timeout)
        answered, _ = answerer.communicate(timeout=answer_timeout)
    except subprocess.TimeoutExpired:
        asker.kill()
        answerer.kill()
        print("FAIL: a side did not finish")
        return False
    print(asked)
    print("".join(lines) + answered)
    ok = asker.returncode == 0 and answerer.returncode == 0 and "[  PASSED  ] 1 test" in asked \
        and "[  PASSED  ] 1 test" in answered
    print(answering, "/", asking, "passed" if ok else "FAILED")
    return ok
