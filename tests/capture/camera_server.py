"""Cameras on 127.0.0.1 for the network camera tests, each printing its TCP port as its first
output line and ending with its test (standard input closed, parent gone, --max-seconds).

  camera_server.py rtsp     [--port P] [--size WxH] [--fps N] [--colour RRGGBB]
      H.264 from GStreamer's RTSP server at rtsp://127.0.0.1:P/cam
  camera_server.py mjpeg    [--port P] [--size WxH] [--fps N]
      a multipart/x-mixed-replace stream from ffmpeg at http://127.0.0.1:P/cam.mjpg; ffmpeg
      serves one client at a time and is started again after each
  camera_server.py snapshot [--port P] [--size WxH] [--user U --password W]
      one JPEG at any path, behind basic authentication when --user is given
  camera_server.py silent   [--port P]
      accepts connections and never says a word
"""
import argparse
import base64
import ctypes
import http.server
import os
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "net"))
import server_lifetime  # noqa: E402

PR_SET_PDEATHSIG = 1
children = []


def die_with_parent():
    # A child of ours (ffmpeg) must not outlive this process, however it ends.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def announce(port):
    print(port, flush=True)


def run_rtsp(options):
    import gi
    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    from gi.repository import GLib, Gst, GstRtspServer
    Gst.init(None)
    width, height = options.size.split("x")
    source = "videotestsrc is-live=true pattern=ball"
    if options.colour:
        source = ("videotestsrc is-live=true pattern=solid-color foreground-color=0xff"
                  + options.colour)
    launch = ("( {} ! video/x-raw,width={},height={},framerate={}/1 ! "
              "x264enc tune=zerolatency speed-preset=ultrafast key-int-max={} ! "
              "rtph264pay name=pay0 pt=96 config-interval=1 )").format(
                  source, width, height, options.fps, options.fps)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(options.port))
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(launch)
    factory.set_shared(True)
    server.get_mount_points().add_factory("/cam", factory)
    server.attach(None)
    announce(server.get_bound_port())
    GLib.MainLoop().run()


def listening(port):
    # Asking ffmpeg itself would take up the one client it serves: look in the kernel's table.
    wanted = ":{:04X}".format(port)
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1].endswith(wanted) and fields[3] == "0A":
                return True
    return False


def run_mjpeg(options):
    port = options.port or free_port()
    announced = False
    command = ["ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
               "testsrc=size={}:rate={}".format(options.size, options.fps), "-f", "mpjpeg",
               "-q:v", "5", "-listen", "1", "http://127.0.0.1:{}/cam.mjpg".format(port)]
    while True:
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, preexec_fn=die_with_parent)
        children.append(child)
        while not announced and child.poll() is None and not listening(port):
            time.sleep(0.02)
        if not announced:
            announce(port)
            announced = True
        child.wait()
        children.remove(child)
        time.sleep(0.1)


def snapshot_jpeg(size):
    return subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                           "testsrc=size={}".format(size), "-frames:v", "1", "-f", "mjpeg",
                           "pipe:1"], check=True, stdout=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, preexec_fn=die_with_parent).stdout


def run_snapshot(options):
    picture = snapshot_jpeg(options.size)
    expected = None
    if options.user:
        expected = "Basic " + base64.b64encode(
            "{}:{}".format(options.user, options.password).encode()).decode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if expected and self.headers.get("Authorization") != expected:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="camera"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            self.send_header("Content-Length", str(len(picture)))
            self.end_headers()
            self.wfile.write(picture)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    announce(server.server_address[1])
    server.serve_forever()


def run_silent(options):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", options.port))
    listener.listen(16)
    announce(listener.getsockname()[1])
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # kept open, never answered


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["rtsp", "mjpeg", "snapshot", "silent"])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--size", default="320x240")
    parser.add_argument("--fps", type=int, default=10)
    parser.add_argument("--colour", default="")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    server_lifetime.add_argument(parser)
    options = parser.parse_args()
    server_lifetime.bound_lifetime(options.max_seconds)
    {"rtsp": run_rtsp, "mjpeg": run_mjpeg, "snapshot": run_snapshot,
     "silent": run_silent}[options.kind](options)


if __name__ == "__main__":
    main()
