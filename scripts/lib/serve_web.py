"""Serves one folder on 127.0.0.1 only: serve_web.py FOLDER PORT (0 takes a free port).

The first line of output is the address to open; SIGTERM or SIGINT stops it with status 0. A
port it cannot take ends it at once with one line on standard error and status 1.
"""

import functools
import http.server
import signal
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # Browsers compile WebAssembly as it streams in only when it is served as such.
    extensions_map = {
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".wasm": "application/wasm",
        ".txt": "text/plain; charset=utf-8",
        ".webmanifest": "application/manifest+json",
        ".png": "image/png",
    }

    def end_headers(self):
        # A rebuilt page is seen at the next load.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        # Only failures: a long test would otherwise fill a pipe nobody reads.
        if len(args) > 1 and str(args[1]).startswith(("4", "5")):
            super().log_message(format, *args)


def stop(signum, frame):
    raise SystemExit(0)


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    # Before the server exists: a signal while it starts is a stop too, not a traceback.
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    handler = functools.partial(PageHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        print(f"serve-web: cannot listen on 127.0.0.1:{port}: {error.strerror}", file=sys.stderr)
        sys.exit(1)
    server.daemon_threads = True
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
