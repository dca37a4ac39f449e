#!/usr/bin/env python3
"""Serves the web build (build/web/) over HTTP: the right types for .wasm and the manifest,
gzip where the browser takes it, and no caching (a rebuilt game is picked up on reload).
Only GET and HEAD of files inside the folder; nothing is listed.
Usage: scripts/web_serve.py [--bind ADDRESS] [--port N] [--dir DIR]"""
import argparse
import functools
import gzip
import http.server
import os
import sys

TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json", ".data": "application/octet-stream",
         ".js": "text/javascript", ".html": "text/html; charset=utf-8", ".png": "image/png"}


class Handler(http.server.SimpleHTTPRequestHandler):
    packed = {}  # path -> (mtime, gzip bytes)

    def list_directory(self, path):
        self.send_error(404)
        return None

    def log_message(self, fmt, *args):
        if self.server.verbose:
            super().log_message(fmt, *args)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        root = os.path.realpath(self.directory)
        real = os.path.realpath(path)
        if os.path.commonpath([root, real]) != root or not os.path.isfile(real):
            self.send_error(404)
            return None
        kind = TYPES.get(os.path.splitext(real)[1], "application/octet-stream")
        with open(real, "rb") as f:
            body = f.read()
        encoding = None
        if "gzip" in self.headers.get("Accept-Encoding", ""):
            mtime = os.path.getmtime(real)
            cached = self.packed.get(real)
            if not cached or cached[0] != mtime:
                cached = (mtime, gzip.compress(body, 6))
                self.packed[real] = cached
            body, encoding = cached[1], "gzip"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        import io
        return io.BytesIO(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--dir", default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                                      "build", "web"))
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        sys.exit(f"web_serve: no index.html in {args.dir} (run scripts/web.sh build)")
    handler = functools.partial(Handler, directory=args.dir)
    server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    server.verbose = args.verbose
    print(f"web_serve: serving {args.dir} on http://{args.bind}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
