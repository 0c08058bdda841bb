"""A mosquitto broker for one test, on 127.0.0.1, with its own configuration and no persistence.

Prints the port once the broker accepts connections, then runs until its standard input closes,
its parent is gone, --max-seconds have passed or SIGTERM comes; the broker is killed with it.

  mqtt_broker.py --dir DIR [--port PORT] [--tls] [--max-seconds SECONDS]

--port reuses a port (a broker started again where the last one was); --tls makes the listener
TLS only, with a self-signed certificate for 127.0.0.1 written to DIR/trusted.pem.
"""
import argparse
import os
import pwd
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "net"))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--max-seconds", type=float, default=600.0)
    options = parser.parse_args()
    port = options.port or free_port()
    # Started as root mosquitto would become user "mosquitto", who cannot read our folder.
    lines = ["user " + pwd.getpwuid(os.getuid()).pw_name, "per_listener_settings false", "persistence false", "allow_anonymous true",
             "log_dest stderr", "listener %d 127.0.0.1" % port]
    if options.tls:
        import test_certificates
        server = test_certificates.write(options.dir, "127.0.0.1", "self-signed")
        lines += ["certfile " + server, "keyfile " + server]
    config = os.path.join(options.dir, "mosquitto-%d.conf" % port)
    with open(config, "w") as out:
        out.write("\n".join(lines) + "\n")
    broker = subprocess.Popen(["/usr/sbin/mosquitto", "-c", config], stdin=subprocess.DEVNULL,
                              stdout=sys.stderr)

    def end(*_):
        try:
            os.kill(broker.pid, signal.SIGKILL)
            os.waitpid(broker.pid, 0)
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
    while broker.poll() is None:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.05)
    if broker.poll() is not None:
        sys.exit("mosquitto ended at start")
    print(port, flush=True)
    broker.wait()
    end()


if __name__ == "__main__":
    main()
