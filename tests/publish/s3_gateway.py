"""A real S3 gateway for the destination tests: Ceph's RADOS Gateway on a one-node cluster (one
monitor, one memory-backed OSD, no manager, no authentication inside the cluster), everything
on 127.0.0.1 and inside --dir.

Prints the gateway's port as its first output line once a user with the given keys exists, then
runs until its standard input closes or it is terminated (server_lifetime.py), and stops the
gateway, then the OSD, then the monitor. Their logs stay in --dir/log.

Options:
  --dir DIR              the cluster's folder (required, empty)
  --access-key KEY       the S3 user's access key (required)
  --secret-key KEY       its secret key (required)
  --max-seconds SECONDS  hard bound of the lifetime
"""
import argparse
import os
import signal
import socket
import subprocess
import sys
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "net"))
import server_lifetime  # noqa: E402

START_SECONDS = 60
daemons = []  # started in order, stopped in reverse


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def write_config(folder, fsid, mon_port, osd_ports, rgw_port):
    config = os.path.join(folder, "ceph.conf")
    with open(config, "w") as out:
        out.write(f"""[global]
fsid = {fsid}
mon host = [v2:127.0.0.1:{mon_port}]
public addr = 127.0.0.1
cluster addr = 127.0.0.1
ms bind msgr1 = false
ms bind msgr2 = true
ms mon client mode = crc secure
auth cluster required = none
auth service required = none
auth client required = none
mon data avail warn = 1
mon data avail crit = 0
mon allow pool size one = true
mon warn on pool no redundancy = false
mon max pg per osd = 1000
paxos propose interval = 0.01
paxos min wait = 0.001
osd pool default size = 1
osd pool default min size = 1
osd pool default pg num = 8
osd pool default pgp num = 8
osd pool default pg autoscale mode = off
osd objectstore = memstore
memstore device bytes = 536870912
osd crush chooseleaf type = 0
run dir = {folder}/run
admin socket = {folder}/run/$name.asok
log file = {folder}/log/$name.log
mon cluster log file = {folder}/log/cluster.log
crash dir = {folder}/crash
mon data = {folder}/mon/$id
osd data = {folder}/osd/$id
rgw data = {folder}/rgw
[osd]
ms bind port min = {osd_ports[0]}
ms bind port max = {osd_ports[1]}
[client.rgw]
rgw frontends = beast endpoint=127.0.0.1:{rgw_port}
""")
    return config


def run(*command):
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=sys.stderr, timeout=START_SECONDS)


def start(*command):
    daemons.append(subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=sys.stderr))


def stop_all(*_):
    for daemon in reversed(daemons):
        daemon.terminate()
        try:
            daemon.wait(timeout=10)
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait()
    daemons.clear()


def wait_for_port(port):
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on port {port}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--access-key", required=True)
    parser.add_argument("--secret-key", required=True)
    server_lifetime.add_argument(parser)
    options = parser.parse_args()

    folder = os.path.abspath(options.dir)
    for sub in ("run", "log", "crash", "mon/a", "osd/0", "rgw"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    mon_port, rgw_port = free_port(), free_port()
    osd_low = free_port()
    fsid = str(uuid.uuid4())
    config = write_config(folder, fsid, mon_port, (osd_low, osd_low + 20), rgw_port)
    conf = ("-c", config)

    try:
        monmap = os.path.join(folder, "monmap")
        run("monmaptool", "--create", "--clobber", "--fsid", fsid,
            "--addv", "a", f"[v2:127.0.0.1:{mon_port}]", monmap)
        run("ceph-mon", *conf, "--mkfs", "-i", "a", "--monmap", monmap)
        start("ceph-mon", *conf, "-f", "-i", "a")
        run("ceph", *conf, "--connect-timeout", "30", "osd", "create")
        run("ceph-osd", *conf, "-i", "0", "--mkfs")
        start("ceph-osd", *conf, "-f", "-i", "0")
        start("radosgw", *conf, "-f", "-n", "client.rgw")
        wait_for_port(rgw_port)
        run("radosgw-admin", *conf, "user", "create", "--uid", "webcam",
            "--display-name", "webcam", "--access-key", options.access_key,
            "--secret", options.secret_key)
    except Exception as error:  # the test reads why on standard error
        print(f"s3_gateway: {error}", file=sys.stderr, flush=True)
        stop_all()
        return 1

    signal.signal(signal.SIGTERM, lambda *_: (stop_all(), os._exit(0)))
    print(rgw_port, flush=True)
    # Ends with its standard input, as the test's servers do, stopping the daemons first.
    try:
        while os.read(0, 4096):
            pass
    except OSError:
        pass
    stop_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
