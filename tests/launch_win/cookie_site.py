"""A download site that plants cookies, for private_stores_test.sh.

Usage: cookie_site.py FOLDER LOG. Serves FOLDER on an ephemeral port of 127.0.0.1 (the port
is the first line it prints). Every response sets a cookie that lasts a day for the host it
was asked for; a request for /download/version.html by the name 127.0.0.1 is redirected to
the same address by the name localhost, another host to WinINet. Each request is logged to
LOG as its path and the Cookie header it carried ("-" when none).
"""

import email.utils
import http.server
import sys
import time

folder, log = sys.argv[1], sys.argv[2]


class Site(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *arguments, **named):
        super().__init__(*arguments, directory=folder, **named)

    def do_GET(self):
        with open(log, "a", encoding="utf-8") as record:
            print(self.path, self.headers.get("Cookie", "-"), file=record)
        host = self.headers.get("Host", "").rsplit(":", 1)[0]
        if self.path == "/download/version.html" and host == "127.0.0.1":
            self.send_response(302)
            self.send_header("Location", f"http://localhost:{self.server.server_port}{self.path}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def end_headers(self):
        name = "".join(c for c in self.path if c.isalnum())
        expires = email.utils.formatdate(time.time() + 86400, usegmt=True)
        self.send_header("Set-Cookie", f"{name}=planted; Expires={expires}; Path=/")
        super().end_headers()

    def log_message(self, *arguments):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Site)
print(server.server_port, flush=True)
server.serve_forever()
