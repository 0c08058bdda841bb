"""A mosquitto broker for one test, on 127.0.0.1, with its own configuration and no persistence.

Prints the port once the broker accepts connections. The broker runs under bounded_server.py
(tests/publish), so it ends with the test: when this process's standard input closes, when this
process is gone, or after --max-seconds.

  mqtt_broker.py --dir DIR [--port PORT] [--tls] [--user NAME:PASSWORD] [--max-seconds SECONDS]

--port reuses a port (a broker started again where the last one was); --tls makes the listener
TLS only, with a self-signed certificate for 127.0.0.1 written to DIR/trusted.pem; --user lets
in only that user.
"""
import argparse
import os
import pwd
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "net"))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


ATTEMPTS = 5


def start_broker(options, port):
    # Started as root mosquitto would become user "mosquitto", who cannot read our folder.
    lines = ["user " + pwd.getpwuid(os.getuid()).pw_name, "per_listener_settings false",
             "persistence false", "log_dest stderr", "listener %d 127.0.0.1" % port]
    if options.user:
        name, password = options.user.split(":", 1)
        passwords = os.path.join(options.dir, "passwords-%d" % port)
        subprocess.run(["/usr/bin/mosquitto_passwd", "-b", "-c", passwords, name, password],
                       check=True, stdout=subprocess.DEVNULL)
        os.chmod(passwords, 0o600)
        lines += ["allow_anonymous false", "password_file " + passwords]
    else:
        lines.append("allow_anonymous true")
    if options.tls:
        import test_certificates
        server = test_certificates.write(options.dir, "127.0.0.1", "self-signed")
        lines += ["certfile " + server, "keyfile " + server]
    config = os.path.join(options.dir, "mosquitto-%d.conf" % port)
    with open(config, "w") as out:
        out.write("\n".join(lines) + "\n")
    # Our standard input is the bounded server's: the test closing it ends both.
    return subprocess.Popen([sys.executable, os.path.join(HERE, "..", "publish",
                                                          "bounded_server.py"),
                             "--max-seconds", str(options.max_seconds), "--",
                             "/usr/sbin/mosquitto", "-c", config], stdout=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--user")
    parser.add_argument("--max-seconds", type=float, default=600.0)
    options = parser.parse_args()
    # A port just found free may be taken by another program's connection before mosquitto
    # binds it: another port is tried then (the same one again, a moment later, for --port).
    for attempt in range(ATTEMPTS):
        port = options.port or free_port()
        broker = start_broker(options, port)
        while broker.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        # Whoever answered, a broker that could not bind has ended by now.
        time.sleep(0.2)
        if broker.poll() is None:
            break
    else:
        sys.exit("mosquitto ended at start")

    # Stopped by the test: the broker is gone, its port free, before this process ends, so a
    # broker started again on the port finds it free.
    def stop(*_):
        broker.terminate()
        broker.wait()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    print(port, flush=True)
    sys.exit(broker.wait())


if __name__ == "__main__":
    main()
