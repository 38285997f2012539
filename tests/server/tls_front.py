"""TLS in front of a test score server, as an operator sets it up: a certificate authority made
here (openssl), the shipped nginx file with only its site values changed, a private nginx, and
an NSS database that trusts the authority for headless Chromium."""
import os
import re
import shutil
import socket
import subprocess
import time


class FrontError(Exception):
    pass


# nginx lives in /usr/sbin, which is not on every user's PATH.
NGINX = shutil.which("nginx", path=os.environ.get("PATH", "") + ":/usr/sbin") or "nginx"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_authority(work):
    """A test authority and a certificate it signs for localhost; returns (ca, cert, key) paths."""
    def openssl(*args):
        r = subprocess.run(["openssl", *args], cwd=work, capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise FrontError(f"openssl {args[0]}: {r.stderr}")
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    openssl("req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Kruglauf Test CA")
    openssl("req", *key, "-keyout", "site.key", "-out", "site.csr", "-subj", "/CN=localhost")
    with open(os.path.join(work, "site.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "site.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "site.pem", "-days", "2", "-extfile", "site.ext")
    return tuple(os.path.join(work, n) for n in ("ca.pem", "site.pem", "site.key"))


# The shipped file's site values and what a test puts in their place; each must be found.
def site_values(upstream, https_port, http_port, cert, key):
    return [
        (r"server 127\.0\.0\.1:8080;", f"server 127.0.0.1:{upstream};"),
        (r"listen 443 ssl http2;", f"listen 127.0.0.1:{https_port} ssl http2;"),
        (r"listen \[::\]:443 ssl http2;", ""),
        (r"listen 80;", f"listen 127.0.0.1:{http_port};"),
        (r"listen \[::\]:80;", ""),
        (r"ssl_certificate /etc/ssl/kruglauf-server/fullchain\.pem;", f"ssl_certificate {cert};"),
        (r"ssl_certificate_key /etc/ssl/kruglauf-server/privkey\.pem;", f"ssl_certificate_key {key};"),
        (r"server_name scores\.kruglauf\.example;", "server_name localhost;"),
    ]


class Nginx:
    """The shipped configuration in a private nginx: https_port and http_port on 127.0.0.1."""

    def __init__(self, work, conf, upstream):
        self.work = os.path.join(work, "nginx")
        os.makedirs(os.path.join(self.work, "tmp"))
        # Workers drop to an unprivileged user when started by root; they must reach their files.
        os.chmod(work, 0o755)
        os.chmod(self.work, 0o755)
        self.ca, cert, key = make_authority(self.work)
        self.https_port, self.http_port = free_port(), free_port()
        with open(conf) as f:
            text = f.read()
        for pattern, value in site_values(upstream, self.https_port, self.http_port, cert, key):
            text, n = re.subn(pattern, value, text)
            if n == 0:
                raise FrontError(f"the nginx file no longer has '{pattern}'")
        site = os.path.join(self.work, "kruglauf-server.conf")
        with open(site, "w") as f:
            f.write(text)
        w = self.work
        self.error_log = os.path.join(w, "error.log")
        self.main = os.path.join(w, "nginx.conf")
        with open(self.main, "w") as f:
            f.write(f"""worker_processes 1;
pid {w}/nginx.pid;
error_log {self.error_log} info;
events {{ worker_connections 512; }}
http {{
    access_log {w}/access.log;
    client_body_temp_path {w}/tmp/body;
    proxy_temp_path {w}/tmp/proxy;
    fastcgi_temp_path {w}/tmp/fastcgi;
    uwsgi_temp_path {w}/tmp/uwsgi;
    scgi_temp_path {w}/tmp/scgi;
    include {site};
}}
""")
        self.process = None

    def check(self):
        """nginx -t over the file; every warning counts."""
        r = subprocess.run([NGINX, "-t", "-p", self.work, "-c", self.main, "-e", "stderr"],
                           capture_output=True, text=True, timeout=30)
        noise = [l for l in r.stderr.splitlines() if "[warn]" in l or "[emerg]" in l or "[alert]" in l]
        if r.returncode != 0 or noise:
            raise FrontError(f"nginx -t: {r.stderr}")

    def start(self):
        self.check()
        self.process = subprocess.Popen([NGINX, "-p", self.work, "-c", self.main, "-e", self.error_log,
                                         "-g", "daemon off;"], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise FrontError("nginx ended at once: " + self.log())
            try:
                socket.create_connection(("127.0.0.1", self.https_port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise FrontError("nginx does not listen: " + self.log())

    def log(self):
        try:
            with open(self.error_log) as f:
                return f.read()[-3000:]
        except FileNotFoundError:
            return "(no error log)"

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def chromium_home(work, ca):
    """A HOME whose NSS database trusts the test authority (for websites), nothing else."""
    home = os.path.join(work, "chromium-home")
    db = os.path.join(home, ".pki", "nssdb")
    os.makedirs(db)
    for args in (["-N", "--empty-password"], ["-A", "-n", "Kruglauf Test CA", "-t", "C,,", "-i", ca]):
        r = subprocess.run(["certutil", "-d", "sql:" + db, *args], capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise FrontError(f"certutil {args[0]}: {r.stderr}")
    return home


def chromium(home, *args, timeout=60):
    env = {k: v for k, v in os.environ.items() if k.lower() not in ("http_proxy", "https_proxy", "all_proxy")}
    env["HOME"] = home
    return subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                           f"--user-data-dir={os.path.join(home, 'profile')}", *args],
                          capture_output=True, text=True, timeout=timeout, env=env)


def chromium_dom(url, home):
    """The page's DOM after it loaded in headless Chromium with that HOME (its errors as text)."""
    r = chromium(home, "--dump-dom", url)
    return r.stdout, r.stderr


def chromium_screenshot(url, home, path):
    chromium(home, "--window-size=1000,800", f"--screenshot={path}", url)


def tools_missing(*tools):
    return [t for t in tools if not (shutil.which(t) or (t == "nginx" and shutil.which(NGINX)))]
