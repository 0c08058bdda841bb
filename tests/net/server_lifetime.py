"""Keeps a test server from outliving the test that started it.

bound_lifetime() ends the process at once, whatever it is doing, as soon as one of these holds:
  - its standard input is a pipe and reaches its end: the test closed it, or the test process
    died (the kernel closes its end then, however it ended);
  - its parent process is gone (the server was handed to another parent);
  - it has run for --max-seconds (default 600).
"""
import os
import stat
import threading
import time

DEFAULT_MAX_SECONDS = 600.0


def add_argument(parser):
    parser.add_argument("--max-seconds", type=float, default=DEFAULT_MAX_SECONDS,
                        help="hard bound of the server's lifetime")


def bound_lifetime(max_seconds):
    parent = os.getppid()
    deadline = time.monotonic() + max_seconds

    def watch_parent_and_clock():
        while os.getppid() == parent and time.monotonic() < deadline:
            time.sleep(0.2)
        os._exit(1)

    def watch_input():
        try:
            while os.read(0, 4096):
                pass
        except OSError:
            pass
        os._exit(0)

    threading.Thread(target=watch_parent_and_clock, daemon=True).start()
    try:
        piped = stat.S_ISFIFO(os.fstat(0).st_mode)
    except OSError:
        piped = False
    if piped:
        threading.Thread(target=watch_input, daemon=True).start()
