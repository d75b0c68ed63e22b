"""The release packages' life cycle on an older userland, Debian 11.

Started by script/old-userland, which prepares what it needs (the roots'
cache, the static stand-in tool, the next version of the packages) and
runs it as root in a mount namespace of its own; script/old-root makes each
fresh root. The executables are static, so they must run on a C library
older than the one they were built with.

The .deb is installed with dpkg inside a root; its -init must make the
preset addon files and restart the panel. Then the default path, web1's
user form and the save of that form are served, with the stand-in for the
panel's and the host's tools recording their runs, and a request is
forwarded to a debug server. The .rpm is installed with rpm into a second
root and serves the default path. A third root has the panel but not the
limits tools: the .deb installs there all the same, and the -check that
its install step runs says what is missing.

Then each package's life cycle: an upgrade to the next version keeps an
edited rotation rule and the preset addon files, brings the menu icons
again, asks the panel once to reread its configuration and goes on
serving; a debug server left running from the replaced executable is not
sent requests; removal tells the panel, takes the icons and keeps the
preset addon files; a Debian purge removes the rotation rule and the log.

Each check is a subtest named for what it checks; a step that cannot go on
(a package tool or a request that fails) ends its group of checks.

Python 3 standard library only.
"""

import glob
import hashlib
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(TOP, "test", "fixtures")
WORK = os.environ.get("QX_OLD_USERLAND_WORK", "")
NEXT_VERSION = os.environ.get("QX_NEXT_VERSION", "")
TRACE = bool(os.environ.get("QX_TRACE"))

PLUGIN = "/usr/local/mgr5/addon/qx-isp-plugin"
SKINS = "usr/local/mgr5/skins/qx-isp-plugin"
ADDONS = "usr/local/mgr5/etc/sql/preset.addon"
ROTATION = "etc/logrotate.d/qx-isp-plugin"
LOG = "var/log/qxplugin.log"
# The stand-in's folder in a root: its rules, its record of runs.
STANDIN = "/qx-standin"
ROOT_ENV = ["PATH=/usr/sbin:/usr/bin:/sbin:/bin", "QX_ROOT=" + STANDIN]

# The tool runs of an install or upgrade: -init's panel restart, then the
# three read-only queries of -check.
INSTALL_RUNS = [
    ["mgrctl", "-m", "ispmgr", "exit"],
    ["qxctl", "list-user", "--json", "--raw"],
    ["zbrctl", "--show-mode"],
    ["mgrctl", "-m", "ispmgr", "user"],
]
# web1's form: the isolation mode and web1's status, then the listing.
USER_FORM_RUNS = [
    ["zbrctl", "--show-mode"],
    ["zbrctl", "--show-user-status", "web1"],
    ["qxctl", "list-user", "--json", "--raw"],
]
PANEL_RESTART = [["mgrctl", "-m", "ispmgr", "exit"]]
# The default path's request: a function the plugin does not handle.
DEFAULT_ENV = ["ACTION_NAME=webdomain", "AUTH_USER=root", "AUTH_LEVEL=30"]

# What a debug server prints when it starts.
DEBUG_STARTED = "Режим отладки включен\nServer starting on port 18080..."
# 127.0.0.1:18080 listening, as /proc/net/tcp shows it.
DEBUG_LISTENING = " 0100007F:46A0 00000000:0000 0A "

REMOVAL_SAID = (
    "qx-isp-plugin: the panel was not restarted (mgrctl -m ispmgr exit: exit status 1): "
    "it lists the plugin until it is restarted")
REMOVED_FILES = [
    "usr/local/mgr5/addon/qx-isp-plugin", "usr/local/mgr5/addon/qx-isp-plugin-relay",
    "usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", SKINS, "usr/share/doc/qx-isp-plugin",
    "usr/share/man/man8/qx-isp-plugin.8.gz", "usr/share/licenses/qx-isp-plugin",
]
TIME = re.compile(r'"time":"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2})"')
LIMITS_VALUE = re.compile(r'<qx[a-z_]* tervalion="yes"[^>]*>[^<]*</qx[a-z_]*>')
LIMITS_PAGE = re.compile(
    r'<page tervalion="yes" name="qxlimits">|<msg tervalion="yes" name="qxlimits">[^<]*</msg>')


def trace(argv):
    if TRACE:
        print("+ " + " ".join(argv), flush=True)


def read(path, mode="r"):
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
        return f.read()


def fixture(name):
    return read(os.path.join(FIXTURES, name))


def text_of(path):
    """A file's text without its final line ends, or "" when it is missing."""
    try:
        return read(path).rstrip("\n")
    except FileNotFoundError:
        return ""


def matches(pattern, text):
    """Each match of pattern in text, line by line, as grep -o finds them."""
    return [m.group(0) for line in text.splitlines() for m in pattern.finditer(line)]


def icons(folder):
    """The .svg files of folder with their SHA-256, none when it is missing."""
    return {os.path.basename(p): hashlib.sha256(read(p, "rb")).hexdigest()
            for p in glob.glob(os.path.join(folder, "*.svg"))}


def slider_maxima():
    """The sliders' maxima of this host, whose /proc is the roots' /proc too:
    100 per processor for CPU, memory and swap in MiB rounded down to tens."""
    cpus = sum(1 for line in read("/proc/cpuinfo").splitlines() if line.startswith("processor"))
    kib = {}
    for line in read("/proc/meminfo").splitlines():
        name, value = line.split(":", 1)
        kib[name] = int(value.split()[0])
    return cpus * 100, kib["MemTotal"] // 1024 // 10 * 10, kib["SwapTotal"] // 1024 // 10 * 10


def check_shown(log):
    """What a package step's -check showed: its heading and the 30 lines
    after it."""
    lines = log.splitlines()
    return [line for i, line in enumerate(lines)
            if any("-check:" in above for above in lines[max(0, i - 30):i + 1])]


def verdicts(log):
    """The warn and FAIL lines that a package step's -check showed, each
    cut to what was checked and how it came out."""
    return [line.split(": ")[0] for line in log.splitlines() if re.match(r"(warn|FAIL) ", line)]


def counts(log):
    """The count lines that a package step's -check showed."""
    return [line for line in log.splitlines() if re.match(r"\d+ \S+: \d+ ok, ", line)]


def unescape(field):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n"}.get(m.group(1), m.group(1)), field)


class Root:
    """A fresh Debian 11 root at WORK/name, made by script/old-root."""

    def __init__(self, name):
        self.path = os.path.join(WORK, name)
        made = self.command(["bash", os.path.join(TOP, "script", "old-root"), self.path])
        if made.returncode != 0:
            raise RuntimeError(f"script/old-root {self.path} failed:\n{made.stdout}{made.stderr}")

    def file(self, path):
        return os.path.join(self.path, path)

    def command(self, argv, **kwargs):
        """Runs argv on this machine, its output captured, as text."""
        trace(argv)
        if "input" not in kwargs:
            kwargs["stdin"] = subprocess.DEVNULL
        return subprocess.run(argv, capture_output=True, encoding="utf-8", errors="replace",
                              **kwargs)

    def inside(self, argv, env=(), **kwargs):
        """Runs argv in the root, with a clean environment and env."""
        return self.command(["chroot", self.path, "/usr/bin/env", "-i", *ROOT_ENV, *env, *argv],
                            **kwargs)

    def rpm(self, args):
        """Runs this machine's rpm on the root's database."""
        return self.command(["rpm", "--root", self.path, "--dbpath", "/var/lib/rpm", *args],
                            env=dict(os.environ, QX_ROOT=STANDIN))

    def take_calls(self):
        """The recorded tool runs, each an argument vector led by the tool's
        name; empties the record."""
        path = self.file(STANDIN.lstrip("/") + "/calls")
        try:
            lines = read(path).split("\n")[:-1]
        except FileNotFoundError:
            return []
        os.remove(path)
        return [[unescape(f) for f in line.split("\t")[:-1]] for line in lines]

    def fail_panel_restart(self):
        """Makes the panel's restart fail from now on."""
        with open(self.file(STANDIN.lstrip("/") + "/fake/mgrctl/0-exit-fails"), "w") as f:
            f.write("-m\tispmgr\texit\t\n1\n")

    def addon_files(self):
        """The preset addon files with their contents."""
        return {os.path.basename(p): read(p) for p in glob.glob(self.file(ADDONS + "/*"))
                if os.path.isfile(p)}

    def administer(self):
        """What an administrator makes of the root before an upgrade: an
        edited rotation rule, and a preset addon file with contents (-init
        makes them empty; on a live host the panel's own may be there too).
        Returns the rule and the addon files as they are then."""
        rule = read(self.file(ROTATION)).replace("rotate 8", "rotate 52")
        with open(self.file(ROTATION), "w") as f:
            f.write(rule + "# kept by the administrator\n")
        with open(self.file(ADDONS + "/qxcpu"), "w") as f:
            f.write("decimal(10,0) default 150\n")
        return text_of(self.file(ROTATION)), self.addon_files()


class PackageLifeCycleTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        if not WORK:
            raise RuntimeError("QX_OLD_USERLAND_WORK is not set: bash script/old-userland runs this")
        cls.deb_file = glob.glob(os.path.join(TOP, "build-release", "*.deb"))[0]
        cls.rpm_file = glob.glob(os.path.join(TOP, "build-release", "*.rpm"))[0]
        cls.next_deb = glob.glob(os.path.join(WORK, "next", "*.deb"))[0]
        cls.next_rpm = glob.glob(os.path.join(WORK, "next", "*.rpm"))[0]

    # -- steps -------------------------------------------------------------

    def check(self, what, want, got):
        with self.subTest(what):
            self.assertEqual(want, got)

    def package_step(self, result, what):
        """A package tool's run, which must succeed; its output is the
        step's log."""
        self.assertEqual(result.returncode, 0,
                         f"{what} failed, exit status {result.returncode}:\n"
                         f"{result.stdout}{result.stderr}")
        return result.stdout + result.stderr

    def dpkg(self, root, args, env=()):
        return self.package_step(root.inside(["dpkg", *args], env=env), "dpkg " + " ".join(args))

    def rpm(self, root, args):
        return self.package_step(root.rpm(args), "rpm " + " ".join(args))

    def serve(self, root, name, env, document):
        """Serves one request with the installed plugin: env the request's
        VAR=value list, document its input. Returns the answer and the log
        the request left; the plugin must exit with 0."""
        log = root.file(LOG)
        if os.path.exists(log):
            os.remove(log)
        result = root.inside([PLUGIN], env=env, input=document)
        self.assertEqual(result.returncode, 0,
                         f"{name}: exit status {result.returncode}, expected 0; stderr:\n"
                         f"{result.stderr}")
        return result.stdout, text_of(log)

    def serve_request(self, root, request):
        """Serves demo/requests/REQUEST.{env,xml}."""
        base = os.path.join(TOP, "demo", "requests", request)
        env = [line for line in read(base + ".env").splitlines()
               if line and not line.startswith("#")]
        return self.serve(root, request, env, read(base + ".xml"))

    def check_log(self, root, name, log, fields):
        """The request's log is one ACTION entry with fields (the time
        apart, which must be a local time with milliseconds and a zone),
        and the log file is 0600."""
        self.check(f"{name}: log",
                   '{"level":"INFO","time":TIME,"msg":"ACTION",' + fields + "}",
                   TIME.sub('"time":TIME', log))
        try:
            mode = f"{os.stat(root.file(LOG)).st_mode & 0o7777:o}"
        except OSError as e:
            mode = str(e)
        self.check(f"{name}: mode of /{LOG}", "600", mode)

    def check_init(self, root, log):
        """What the package and -init did when the package was installed:
        the menu icons, the preset addon files of the fixture, empty, and
        one panel restart; and that -check, run after it, found nothing to
        show."""
        with self.subTest(step="install"):
            self.check("menu icons after the install",
                       icons(os.path.join(TOP, "dist", "icons")), icons(root.file(SKINS)))
            sizes = sorted(f"{os.path.basename(p)} {os.stat(p).st_size}"
                           for p in glob.glob(root.file(ADDONS + "/*")))
            self.check("preset addon files after -init (name size)",
                       sorted(f"{name} 0" for name in fixture("preset_addon_files").split()),
                       sizes)
            self.check("tool runs of -init and -check", INSTALL_RUNS, root.take_calls())
            self.check("what the install step's -check showed", [], check_shown(log))

    def check_default_path(self, root):
        """A function the plugin does not handle comes back as the same
        document, re-encoded."""
        with self.subTest(step="default path"):
            answer, log = self.serve(root, "default", DEFAULT_ENV, fixture("default_path.xml"))
            self.check("default path answer", fixture("default_path.golden.xml"), answer)
            self.check_log(root, "default", log, '"name":"webdomain","sok":false,"get":false,"new":true')
            self.check("default path tool runs", [], root.take_calls())

    def check_user_form(self, root):
        """web1's user form: the limits page with web1's record from the
        listing (demo/host/fake/qxctl/0000) and the isolation on
        (fake/zbrctl/0001)."""
        with self.subTest(step="user-edit"):
            answer, log = self.serve_request(root, "user-edit")
            self.check("user-edit: limits page",
                       ['<page tervalion="yes" name="qxlimits">',
                        '<msg tervalion="yes" name="qxlimits">Лимиты и изоляция QX</msg>'],
                       matches(LIMITS_PAGE, answer))
            cpu, mem, swap = slider_maxima()
            self.check("user-edit: limits page values", [
                '<qxcputype tervalion="yes">Custom</qxcputype>',
                '<qxmemtype tervalion="yes">Custom</qxmemtype>',
                '<qxswaptype tervalion="yes">Default</qxswaptype>',
                '<qxproctype tervalion="yes">Custom</qxproctype>',
                '<qxcpu_unlimited tervalion="yes">Потребление CPU не лимитировано</qxcpu_unlimited>',
                '<qxcpu_default tervalion="yes">Лимит CPU по умолчанию: 200</qxcpu_default>',
                '<qxmem_unlimited tervalion="yes">Потребление памяти не лимитировано</qxmem_unlimited>',
                '<qxmem_default tervalion="yes">Лимит памяти по умолчанию: 1024</qxmem_default>',
                '<qxswap_unlimited tervalion="yes">Потребление SWAP не лимитировано</qxswap_unlimited>',
                '<qxswap_default tervalion="yes">Лимит SWAP по умолчанию: 512</qxswap_default>',
                '<qxswap_off tervalion="yes">Использование SWAP отключено</qxswap_off>',
                '<qxproc_unlimited tervalion="yes">Количество процессов не лимитировано</qxproc_unlimited>',
                '<qxproc_default tervalion="yes">Лимит процессов по умолчанию: 64</qxproc_default>',
                '<qxfs tervalion="yes">on</qxfs>',
                f'<qxcpu tervalion="yes" max="{cpu}" min="10" step="10">150</qxcpu>',
                f'<qxmem tervalion="yes" max="{mem}" min="10" step="10">2048</qxmem>',
                f'<qxswap tervalion="yes" max="{swap}" min="10" step="10">512</qxswap>',
                '<qxproc tervalion="yes" max="6400" min="10" step="10">100</qxproc>',
            ], matches(LIMITS_VALUE, answer))
            self.check_log(root, "user-edit", log, '"name":"user.edit","sok":false,"get":true,"new":false')
            self.check("user-edit: tool runs", USER_FORM_RUNS, root.take_calls())

    def check_user_save(self, root):
        """Saving web1's form: isolation off while zbrctl says web1 is
        isolated, so web1's home is looked up in /etc/passwd and zbrctl
        disables it; CPU and memory custom, swap default (the record is
        deleted first), processes unlimited."""
        with self.subTest(step="user-edit-save"):
            answer, log = self.serve_request(root, "user-edit-save")
            self.check_log(root, "user-edit-save", log, '"name":"user.edit","sok":true,"get":false,"new":false')
            self.check("user-edit-save: tool runs", USER_FORM_RUNS + [
                ["zbrctl", "--disable", "web1"],
                ["qxctl", "delete-user", "--username=web1"],
                ["qxctl", "set-user", "--username=web1", "--cpu=200%", "--pmem=1024M", "",
                 "--nproc=unlimited", ""],
            ], root.take_calls())
            cpu = slider_maxima()[0]
            self.check("user-edit-save: isolation and CPU in the answer", [
                '<qxfs tervalion="yes">off</qxfs>',
                f'<qxcpu tervalion="yes" max="{cpu}" min="10" step="10">200</qxcpu>',
            ], [v for v in matches(LIMITS_VALUE, answer) if v.startswith(("<qxfs ", "<qxcpu "))])

    def start_debug_server(self, root, output):
        """Starts a -debug server in the root with its output in the file
        output, and waits until it is ready: listening on 127.0.0.1:18080,
        then its PID file and, last, its password file written."""
        for name in ("tmp/myprogram.pid", "tmp/myprogram.Pwd"):
            if os.path.exists(root.file(name)):
                os.remove(root.file(name))
        argv = ["chroot", root.path, "/usr/bin/env", "-i", *ROOT_ENV, PLUGIN, "-debug"]
        trace(argv)
        server = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=output,
                                  stderr=subprocess.STDOUT)
        for _ in range(100):
            if (DEBUG_LISTENING in read("/proc/net/tcp") and text_of(root.file("tmp/myprogram.pid"))
                    and text_of(root.file("tmp/myprogram.Pwd"))):
                return server
            time.sleep(0.1)
        server.kill()
        server.wait()
        self.fail("the debug server did not get ready; it printed:\n" + text_of(output.name))

    def stop(self, server, pid):
        """Stops the debug server whose process id is pid, and waits for the
        chroot that started it."""
        if pid:
            try:
                os.kill(int(pid), signal.SIGTERM)
            except (ProcessLookupError, ValueError):
                pass
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()

    def check_relay(self, root):
        """A -debug server on 127.0.0.1:18080, and the default path
        forwarded to it by a second instance, whose answer is the server's
        (with the line end the forwarding adds)."""
        with self.subTest(step="debug relay"), open(os.path.join(WORK, "debug.out"), "w+") as out:
            server = self.start_debug_server(root, out)
            try:
                with self.subTest(step="forwarded"):
                    answer, _ = self.serve(root, "forwarded", DEFAULT_ENV, fixture("default_path.xml"))
                    self.check("forwarded default path answer",
                               fixture("default_path.golden.xml") + "\n", answer)
            finally:
                self.stop(server, text_of(root.file("tmp/myprogram.pid")))
            self.check("the debug server's output", DEBUG_STARTED, text_of(out.name))

    def check_upgraded(self, root, log, rotation, addons, shown=(), count=()):
        """After an upgrade: the administrator's files as they were, no copy
        of the rule set aside, the panel asked once to reread its
        configuration, and the -check run after it showing the lines shown
        (verdict, subject) and their count, or nothing."""
        self.check("the upgrade step's -check lines (verdict, subject)", list(shown),
                   verdicts(log))
        self.check("the upgrade step's -check count", list(count), counts(log))
        self.check("the rotation rule after the upgrade", rotation, text_of(root.file(ROTATION)))
        self.check("copies of the rotation rule after the upgrade", [],
                   [os.path.relpath(p, root.path) for p in glob.glob(root.file(ROTATION) + "?*")])
        self.check("preset addon files after the upgrade", addons, root.addon_files())
        self.check("menu icons after the upgrade",
                   icons(os.path.join(TOP, "dist", "icons")), icons(root.file(SKINS)))
        self.check("tool runs of the upgrade", INSTALL_RUNS, root.take_calls())

    def check_removed(self, root, log, addons):
        """After removal from a root whose panel could not be restarted: the
        plugin's files gone, the preset addon files kept, the panel told
        once, and its failure said."""
        self.check("what the removal said", [REMOVAL_SAID],
                   [line for line in log.splitlines() if line.startswith("qx-isp-plugin:")])
        self.check("files left by the removal", [],
                   ["/" + f for f in REMOVED_FILES if os.path.lexists(root.file(f))])
        self.check("preset addon files after the removal", addons, root.addon_files())
        self.check("tool runs of the removal", PANEL_RESTART, root.take_calls())

    # -- the roots ---------------------------------------------------------

    def test_deb_on_debian_11(self):
        """The .deb installed, used, upgraded, removed and purged with dpkg.

        The panel's mgrctl is in the root first, so that the package runs
        -init."""
        root = Root("deb-root")
        self.check_init(root, self.dpkg(root, ["-i", self.copy_in(root, self.deb_file)]))
        self.check_default_path(root)
        self.check_user_form(root)
        self.check_user_save(root)
        self.check_relay(root)
        with self.subTest(stage="life cycle"):
            self.deb_life_cycle(root)

    def deb_life_cycle(self, root):
        """dpkg -i of the next version while a debug server of the installed
        one runs, then dpkg -r, then dpkg -P."""
        state = "${db:Status-Abbrev}"  # such as "ii " or "rc "
        rotation, addons = root.administer()
        with open(os.path.join(WORK, "old-debug.out"), "w+") as out:
            server = self.start_debug_server(root, out)
            old_server = text_of(root.file("tmp/myprogram.pid"))
            try:
                log = self.dpkg(root, ["-i", self.copy_in(root, self.next_deb)])
                self.check("the package after the upgrade", f"{NEXT_VERSION} ii ",
                           root.inside(["dpkg-query", "-W", "-f", "${Version} " + state,
                                        "qx-isp-plugin"]).stdout)
                # -check sees the server that still runs: the PID file names a
                # process that is not the new executable's debug server.
                self.check_upgraded(root, log, rotation, addons,
                                    shown=["warn  отладочный ретранслятор"],
                                    count=["19 проверок: 18 ok, 1 warn, 0 FAIL"])
                # The server still runs the replaced executable: the new one
                # serves the request itself (no line end added by
                # forwarding) and removes the PID file, and the old server
                # is sent nothing.
                self.check_default_path(root)
                self.check("the PID file of the replaced server", "",
                           text_of(root.file("tmp/myprogram.pid")))
            finally:
                self.stop(server, old_server)
            self.check("the replaced server's output", DEBUG_STARTED, text_of(out.name))

        root.fail_panel_restart()
        self.check_removed(root, self.dpkg(root, ["-r", "qx-isp-plugin"]), addons)
        # Removal keeps the conffile and the log, and the package is known
        # as removed with its configuration.
        self.check("the rotation rule after the removal", rotation, text_of(root.file(ROTATION)))
        self.check("the log after the removal", True, os.path.isfile(root.file(LOG)))
        result = root.inside(["dpkg-query", "-W", "-f", state, "qx-isp-plugin"])
        self.check("the package after the removal", "rc ", result.stdout + result.stderr)

        # Purge removes the rotation rule and the log with its rotated
        # copies, nothing else; the panel was told at removal.
        for rotated in (".1", ".2.gz"):
            open(root.file(LOG + rotated), "w").close()
        self.dpkg(root, ["-P", "qx-isp-plugin"])
        self.check("files left by the purge", [],
                   [os.path.relpath(p, root.path) for pattern in (ROTATION, LOG)
                    for p in sorted(glob.glob(root.file(pattern) + "*"))])
        self.check("preset addon files after the purge", addons, root.addon_files())
        self.check("tool runs of the purge", [], root.take_calls())
        self.check("the package after the purge", "",
                   root.inside(["dpkg-query", "-W", "-f", state, "qx-isp-plugin"]).stdout)

    def test_deb_without_the_limits_tools(self):
        """The .deb installed where the panel is but not the limits tools.

        Installed from a terminal in English: the install succeeds, and its
        -check says what is missing (what was checked and how it came out,
        the line's first part)."""
        root = Root("bare-root")
        for tool in ("qxctl", "qxps", "qx-stats", "zbrctl"):
            os.remove(root.file("usr/sbin/" + tool))
        log = self.dpkg(root, ["-i", self.copy_in(root, self.deb_file)], env=["LANG=en_US.UTF-8"])
        print("\nthe install step's -check:\n" + "".join(
            f"    {line}\n" for line in log.splitlines() if re.match(r"(warn|FAIL) ", line)))
        self.check("the install step's -check lines (verdict, subject)", [
            "FAIL  tool qxctl",
            "FAIL  tool qxps",
            "FAIL  tool qx-stats",
            "warn  tool zbrctl",
        ], verdicts(log))
        self.check("the install step's -check count", ["14 checks: 10 ok, 1 warn, 3 FAIL"],
                   counts(log))

    def test_rpm_on_debian_11(self):
        """The .rpm installed, used, upgraded and removed with rpm.

        This machine's rpm installs into the root, whose own rpm database is
        empty. That database cannot provide /bin/sh, which the package
        requires for its scripts although the root has it: hence --nodeps."""
        root = Root("rpm-root")
        self.rpm(root, ["--initdb"])
        self.check_init(root, self.rpm(root, ["-i", "--nodeps", self.rpm_file]))
        self.check_default_path(root)
        with self.subTest(stage="life cycle"):
            self.rpm_life_cycle(root)

    def rpm_life_cycle(self, root):
        """rpm -U of the next version, then rpm -e."""
        rotation, addons = root.administer()
        log = self.rpm(root, ["-U", "--nodeps", self.next_rpm])
        result = root.rpm(["-q", "--qf", "%{VERSION}-%{RELEASE}", "qx-isp-plugin"])
        self.check("the package after the upgrade", f"{NEXT_VERSION}-1", result.stdout + result.stderr)
        self.check_upgraded(root, log, rotation, addons)
        self.check_default_path(root)

        root.fail_panel_restart()
        self.check_removed(root, self.rpm(root, ["-e", "qx-isp-plugin"]), addons)
        # rpm keeps an edited configuration file aside, and the log.
        self.check("the rotation rule after the removal", rotation,
                   text_of(root.file(ROTATION + ".rpmsave")))
        self.check("the rotation rule in place after the removal", False,
                   os.path.lexists(root.file(ROTATION)))
        self.check("the log after the removal", True, os.path.isfile(root.file(LOG)))
        result = root.rpm(["-q", "qx-isp-plugin"])
        self.check("the package after the removal", "package qx-isp-plugin is not installed",
                   (result.stdout + result.stderr).rstrip("\n"))

    @staticmethod
    def copy_in(root, package):
        """Copies a package into the root's /tmp; its path there."""
        name = os.path.basename(package)
        shutil.copyfile(package, root.file("tmp/" + name))
        return "/tmp/" + name

if __name__ == "__main__":
    unittest.main()
