"""Runs a server program that knows nothing of its test (sshd, nginx) so that it ends with the
test: the program is started with the arguments after "--", sharing this process's standard
output and error, and is killed as soon as this process's standard input closes, its parent
is gone, --max-seconds have passed, or SIGTERM comes. Exits with the program's exit code when
the program ends by itself.

  bounded_server.py [--max-seconds SECONDS] -- PROGRAM [ARGUMENT...]
"""
import argparse
import os
import signal
import subprocess
import sys
import threading
import time

DEFAULT_MAX_SECONDS = 600.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max-seconds", type=float, default=DEFAULT_MAX_SECONDS)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no program given")

    server = subprocess.Popen(command, stdin=subprocess.DEVNULL)

    def end(*_):
        # Called from a watcher thread or the signal handler while the main thread may sit in
        # server.wait(): Popen's own wait would deadlock on its lock, so kill and reap directly.
        try:
            os.kill(server.pid, signal.SIGKILL)
            os.waitpid(server.pid, 0)
        except (ChildProcessError, ProcessLookupError):
            pass
        os._exit(0)

    signal.signal(signal.SIGTERM, end)
    parent = os.getppid()
    deadline = time.monotonic() + options.max_seconds

    def watch_input():
        try:
            while os.read(0, 4096):
                pass
        except OSError:
            pass
        end()

    def watch_parent_and_clock():
        while os.getppid() == parent and time.monotonic() < deadline:
            time.sleep(0.2)
        end()

    threading.Thread(target=watch_input, daemon=True).start()
    threading.Thread(target=watch_parent_and_clock, daemon=True).start()
    sys.exit(server.wait())


if __name__ == "__main__":
    main()
