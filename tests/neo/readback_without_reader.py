"""The PLX read-back run where neo or numpy cannot be imported: skipped (exit 77) on a
developer's machine, failed with the reason on a CI machine (CI set), where a skip would pass
unseen.

usage: readback_without_reader.py PLX_READBACK_SCRIPT
"""
import os
import subprocess
import sys
import tempfile

failures = []


def run(script, blocked, ci):
    """Runs the read-back with a module of that name that cannot be imported, CI set or not."""
    with tempfile.TemporaryDirectory() as shadow:
        os.mkdir(os.path.join(shadow, blocked))
        with open(os.path.join(shadow, blocked, "__init__.py"), "w") as module:
            module.write("raise ModuleNotFoundError(\"No module named '%s'\", name='%s')\n"
                         % (blocked, blocked))
        env = {k: v for k, v in os.environ.items() if k not in ("CI", "PYTHONPATH")}
        env["PYTHONPATH"] = shadow
        if ci is not None:
            env["CI"] = ci
        # The programs are never reached: the imports come first.
        return subprocess.run([sys.executable, script, "/nonexistent/make_demo_tank",
                               "/nonexistent/vorlend-cli"], env=env, capture_output=True,
                              text=True, timeout=120)


def main():
    script = sys.argv[1]
    for blocked in ("neo", "numpy"):
        for ci, status in ((None, 77), ("true", 1), ("", 1)):  # set, even empty, is CI
            case = "%s missing, CI %s" % (blocked, "unset" if ci is None else "=%r" % ci)
            result = run(script, blocked, ci)
            if result.returncode != status:
                failures.append("%s: exit status %d, not %d; stderr: %s"
                                % (case, result.returncode, status, result.stderr.strip()))
            if status == 1 and ("CI is set" not in result.stderr
                                or blocked not in result.stderr):
                failures.append("%s: no reason on stderr: %r" % (case, result.stderr))
            if status == 77 and "skipped" not in result.stdout:
                failures.append("%s: no word of the skip: %r" % (case, result.stdout))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
