#!/usr/bin/env python3
"""Fault injection.

Serves three requests on a fresh simulated host each time (made by
script/simulated-host): the save of web1's user form (isolation switched
off, new limits), the save of the preset basic applied to its users, and
-init. For each, a clean run is recorded; then, one system call kind at a
time, strace fails its Nth call (N = 1, 2, ... up to FI_MAX_N) in the
plugin's main process. A run passes when it neither crashes nor hangs and
either comes out as the clean run did (exit status, stdout, tool calls,
for -init the files made) or says so: an ERROR line in the log (or exit
status 1 with something on stderr: -init, or a start-up failure such as a
log that cannot be opened). JudgeTest tests the judge itself on recorded
clean runs (test/fixtures/fault_injection).

  python3 test/fault_injection_test.py [BUILD_DIR] [unittest arguments]
  FI_SCENARIOS="user-save preset-apply init"  FI_MAX_N=40
  FI_KINDS="read write ..."   only these system calls
  FI_N=5                      only the 5th call of each

The failed runs are kept under BUILD_DIR/fault-injection/. Exits 1 when
any run failed, 2 when the runs cannot be made.
"""
import dataclasses
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(TOP, 'test', 'fixtures', 'fault_injection')
BUILD = os.path.join(TOP, 'build')

# The request each scenario serves (demo/requests/REQUEST.{env,xml}), or
# the plugin's arguments.
SCENARIOS = {'user-save': ('user-edit-save', []),
             'preset-apply': ('preset-edit', []),
             'init': (None, ['-init'])}
# The system call kinds, each with the error it fails with: one it can
# really give.
ERRNO_OF = {
    'read': 'EIO', 'write': 'ENOSPC', 'openat': 'EMFILE', 'pipe2': 'EMFILE', 'clone': 'EAGAIN',
    'clone3': 'EAGAIN', 'mmap': 'ENOMEM', 'munmap': 'EINVAL', 'mremap': 'ENOMEM',
    'wait4': 'ECHILD', 'poll': 'ENOMEM', 'ppoll': 'ENOMEM', 'fcntl': 'EBADF', 'close': 'EIO',
    'dup2': 'EBADF', 'dup3': 'EBADF', 'mkdir': 'ENOSPC', 'newfstatat': 'EACCES',
    'fstat': 'EACCES', 'stat': 'EACCES', 'lseek': 'EINVAL'}

# The panel's user forms are asked for on several threads at once.
QUERY = re.compile(rb'^mgrctl\t-m\tispmgr\tuser\.edit\t')
INJECTED = re.compile(rb'\(INJECTED\)$', re.M)


@dataclasses.dataclass(frozen=True)
class Run:
    """What one run of the plugin left."""
    status: int
    out: bytes
    err: bytes = b''
    calls: bytes | None = None  # the tools' calls file; None when no tool ran
    files: bytes | None = None  # -init: the files under etc/sql, one a line
    log: bytes = b''
    trace: bytes = b''  # strace's output


def lines(data):
    """The lines of `data` without their newlines, as grep reads them."""
    parts = (data or b'').split(b'\n')
    if parts[-1] == b'':
        parts.pop()
    return parts


def joined(parts):
    return b''.join(line + b'\n' for line in parts)


def normalized_calls(calls):
    """The tool calls as they are compared: the user form queries as a set,
    all others in their order."""
    if calls is None:
        return b'(no calls)\n'
    all_calls = lines(calls)
    return (joined(c for c in all_calls if not QUERY.match(c)) +
            b'-- concurrent queries, sorted:\n' +
            joined(sorted(c for c in all_calls if QUERY.match(c))))


def differences(clean, run):
    """What differs between the two runs, as words."""
    found = []
    if clean.status != run.status:
        found.append('status')
    if clean.out != run.out:
        found.append('stdout')
    if normalized_calls(clean.calls) != normalized_calls(run.calls):
        found.append('calls')
    if clean.files != run.files:
        found.append('files')
    return found


def judge(clean, run):
    """Why `run` fails, judged against the clean run; empty when it passes."""
    if run.status in (124, 137):
        return 'hang (timed out)'
    killed = re.search(rb'^\+\+\+ killed by (SIG[A-Z0-9]*)', run.trace, re.M)
    if killed:
        return f'crash ({killed[1].decode()})'
    if run.status >= 128:
        return f'crash (status {run.status})'
    found = differences(clean, run)
    if not found or b'"level":"ERROR"' in run.log:
        return ''
    # Status 1 with a message: -init, or a start-up failure (a log that
    # cannot be opened has no ERROR line to take).
    if run.status == 1 and any(not line.startswith(b'strace: ') for line in lines(run.err)):
        return ''
    return 'silent difference: ' + ' '.join(found)


def read_run(folder):
    """The run kept in `folder` (see keep_run)."""
    def read(name):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            return None
        with open(path, 'rb') as f:
            return f.read()
    return Run(status=int(read('status')), out=read('out'), err=read('err'),
               calls=read('calls.raw'), files=read('files'), log=read('log'),
               trace=read('trace') or b'')


def keep_run(run, folder, trace=False):
    """Writes `run` into `folder`: status, out, err, calls.raw and calls
    (as compared), files (-init), log, and its trace when asked."""
    os.makedirs(folder)
    kept = {'status': b'%d\n' % run.status, 'out': run.out, 'err': run.err,
            'calls.raw': run.calls, 'calls': normalized_calls(run.calls),
            'files': run.files, 'log': run.log, 'trace': run.trace if trace else None}
    for name, data in kept.items():
        if data is not None:
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)


# The judge's test: each case alters a copy of a clean run and names the
# verdict the judge must give; a judge that lets everything through would
# pass every run.
EXITED = b'+++ exited with 0 +++\n'


def ordinary(run):
    return [c for c in lines(run.calls) if not QUERY.match(c)]


def queries(run):
    return [c for c in lines(run.calls) if QUERY.match(c)]


def with_calls(run, calls):
    return dataclasses.replace(run, calls=joined(calls))


def swap_first_two(run):
    first, second = ordinary(run)[:2]
    swapped = {first: second, second: first}
    return with_calls(run, [swapped.get(c, c) for c in lines(run.calls)])


def without_last_file(run, **changes):
    return dataclasses.replace(run, files=joined(lines(run.files)[:-1]), **changes)


def has_files(run):
    return run.files is not None


@dataclasses.dataclass(frozen=True)
class Case:
    what: str
    verdict: str
    alter: object
    applies: object = lambda clean: True


JUDGE_CASES = (
    Case('no change', '', lambda r: r),
    Case('status 1', 'silent difference: status', lambda r: dataclasses.replace(r, status=1)),
    Case('status 9', 'silent difference: status', lambda r: dataclasses.replace(r, status=9)),
    Case('a byte more on stdout', 'silent difference: stdout',
         lambda r: dataclasses.replace(r, out=r.out + b'x')),
    Case('nothing on stdout', 'silent difference: stdout',
         lambda r: dataclasses.replace(r, out=b''), lambda c: c.out),
    Case('the first call missing', 'silent difference: calls',
         lambda r: with_calls(r, lines(r.calls)[1:])),
    Case('the last call missing', 'silent difference: calls',
         lambda r: with_calls(r, lines(r.calls)[:-1])),
    Case('the last call twice', 'silent difference: calls',
         lambda r: with_calls(r, lines(r.calls) + lines(r.calls)[-1:])),
    Case('the first two calls swapped', 'silent difference: calls', swap_first_two,
         lambda c: len(set(ordinary(c))) >= 2),
    Case('all calls in reverse', 'silent difference: calls',
         lambda r: with_calls(r, lines(r.calls)[::-1]),
         lambda c: len(queries(c)) >= 2 and len(set(ordinary(c))) >= 2),
    Case('the user form queries in another order', '',
         lambda r: with_calls(r, ordinary(r) + queries(r)[::-1]), lambda c: len(queries(c)) >= 2),
    Case('a file missing', 'silent difference: files', without_last_file, has_files),
    Case('a file not empty', 'silent difference: files',
         lambda r: dataclasses.replace(r, files=r.files[:-2] + b'1\n'),
         lambda c: has_files(c) and c.files.endswith(b' 0\n')),
    Case('status 1 with an error on stderr', '',
         lambda r: without_last_file(r, status=1, err=b'failed\n'), has_files),
    Case('status 1 with only strace on stderr', 'silent difference: status files',
         lambda r: without_last_file(r, status=1, err=b'strace: oops\n'), has_files),
    Case('status 0 with an error on stderr', 'silent difference: files',
         lambda r: without_last_file(r, err=b'failed\n'), has_files),
    Case('status 1, nothing on stdout, an error on stderr', '',
         lambda r: dataclasses.replace(r, status=1, out=b'', err=b'failed\n')),
    Case('an ERROR line in the log', '',
         lambda r: dataclasses.replace(r, out=r.out + b'x',
                                       log=r.log + b'{"level":"ERROR","msg":"x"}\n')),
    Case('an INFO line in the log', 'silent difference: stdout',
         lambda r: dataclasses.replace(r, out=r.out + b'x',
                                       log=r.log + b'{"level":"INFO","msg":"ERROR"}\n')),
    Case('timed out', 'hang (timed out)', lambda r: dataclasses.replace(r, status=124)),
    Case('killed once timed out', 'hang (timed out)',
         lambda r: dataclasses.replace(r, status=137)),
    Case('killed by SIGSEGV', 'crash (SIGSEGV)',
         lambda r: dataclasses.replace(
             r, status=139, trace=b'+++ killed by SIGSEGV (core dumped) +++\n')),
    Case('killed by SIGABRT after an ERROR line', 'crash (SIGABRT)',
         lambda r: dataclasses.replace(
             r, status=134, log=r.log + b'{"level":"ERROR","msg":"x"}\n',
             trace=b'+++ killed by SIGABRT (core dumped) +++\n')),
    Case('status 134, no signal in the trace', 'crash (status 134)',
         lambda r: dataclasses.replace(r, status=134)),
)


def verdicts(clean):
    """(case, the judge's verdict) for each case that applies to `clean`."""
    for case in JUDGE_CASES:
        if case.applies(clean):
            yield case, judge(clean, case.alter(dataclasses.replace(clean, trace=EXITED)))


class JudgeTest(unittest.TestCase):
    """The judge on the recorded clean runs of each scenario."""

    def clean_runs(self):
        return {s: read_run(os.path.join(FIXTURES, s + '.clean')) for s in SCENARIOS}

    def test_judges_each_altered_run(self):
        for scenario, clean in self.clean_runs().items():
            for case, got in verdicts(clean):
                with self.subTest(scenario=scenario, case=case.what):
                    self.assertEqual(case.verdict, got)

    def test_every_case_is_tried(self):
        runs = self.clean_runs().values()
        for case in JUDGE_CASES:
            self.assertTrue(any(case.applies(clean) for clean in runs), case.what)


def settings():
    """The runs asked for by the environment; exits 2 when they cannot be
    made."""
    def usage(message):
        print('fault-injection: ' + message, file=sys.stderr)
        sys.exit(2)
    scenarios = os.environ.get('FI_SCENARIOS') or ' '.join(SCENARIOS)
    kinds = os.environ.get('FI_KINDS') or ' '.join(ERRNO_OF)
    for scenario in scenarios.split():
        if scenario not in SCENARIOS:
            usage('unknown scenario ' + scenario)
    for kind in kinds.split():
        if kind not in ERRNO_OF:
            usage('unknown kind ' + kind)
    for name in ('qx-isp-plugin-sandbox', 'fake-tool'):
        if not os.access(os.path.join(BUILD, 'bin', name), os.X_OK):
            usage(f'{os.path.join(BUILD, "bin", name)} missing; build first')
    if not shutil.which('strace'):
        usage('strace is not installed')
    return scenarios.split(), kinds.split()


class FaultInjectionTest(unittest.TestCase):
    """Each scenario's runs, each failing one system call."""

    @classmethod
    def setUpClass(cls):
        cls.scenarios, cls.kinds = settings()
        cls.max_n = int(os.environ.get('FI_MAX_N') or 40)
        cls.only_n = int(os.environ['FI_N']) if os.environ.get('FI_N') else None
        cls.plugin = os.path.join(BUILD, 'bin', 'qx-isp-plugin-sandbox')
        cls.fake = os.path.join(BUILD, 'bin', 'fake-tool')
        cls.strace = shutil.which('strace')
        cls.work = tempfile.mkdtemp(prefix='qx-fi.', dir='/tmp')
        # Every run uses the same root, so that nothing differs by its path.
        cls.root = os.path.join(cls.work, 'root')
        cls.kept = os.path.join(BUILD, 'fault-injection')
        shutil.rmtree(cls.kept, ignore_errors=True)
        os.makedirs(cls.kept)
        cls.runs = cls.passes = 0
        cls.failures, cls.unjudged = [], []
        cls.started = time.monotonic()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        for line in cls.unjudged + cls.failures:
            print(line)
        print(f'fault-injection: {cls.runs} runs, {cls.passes} passed, {len(cls.failures)} failed,'
              f' {len(cls.unjudged)} not judged, in {int(time.monotonic() - cls.started)} s')
        if cls.failures:
            print(f'fault-injection: the failed runs are kept in {cls.kept}; one again:'
                  ' FI_SCENARIOS=scenario FI_KINDS=syscall FI_N=N'
                  ' python3 test/fault_injection_test.py')
        sys.stdout.flush()

    def make_host(self, scenario):
        shutil.rmtree(self.root, ignore_errors=True)
        subprocess.run(['bash', os.path.join(TOP, 'script', 'simulated-host'), self.root,
                        self.fake], check=True)
        if scenario != 'preset-apply':
            return
        # Four users, two of them (web1, web3) on the preset basic.
        extra = os.path.join(FIXTURES, 'preset-apply.host')
        shutil.copytree(os.path.join(extra, 'fake'), os.path.join(self.root, 'fake'),
                        dirs_exist_ok=True)
        with open(os.path.join(extra, 'passwd')) as f:
            users = f.read().replace(':/var/www/', f':{self.root}/var/www/')
        for user in users.splitlines():
            os.makedirs(user.split(':')[5], exist_ok=True)
        with open(os.path.join(self.root, 'etc', 'passwd'), 'a') as f:
            f.write(users)

    def serve(self, scenario, strace_options=None, watch_close=False):
        """Serves `scenario` once on a fresh host, under strace with
        `strace_options` when given. Returns the run and, when the run was
        ended for a close not made (see held_open), why."""
        self.make_host(scenario)
        request, args = SCENARIOS[scenario]
        variables, stdin = [], '/dev/null'
        if request:
            with open(os.path.join(TOP, 'demo', 'requests', request + '.env'), 'rb') as f:
                variables = [v for v in lines(f.read()) if not v.startswith(b'#')]
            stdin = os.path.join(TOP, 'demo', 'requests', request + '.xml')
        trace = os.path.join(self.work, 'trace')
        traced = [self.strace, '-o', trace, *strace_options] if strace_options is not None else []
        out, err = os.path.join(self.work, 'out'), os.path.join(self.work, 'err')
        command = ['timeout', '-k', '5', '60', 'env', '-i', f'QX_ROOT={self.root}',
                   f'PATH={self.root}/usr/sbin:/usr/bin:/bin', *variables, *traced,
                   self.plugin, *args]
        with open(stdin, 'rb') as i, open(out, 'wb') as o, open(err, 'wb') as e:
            job = subprocess.Popen(command, stdin=i, stdout=o, stderr=e)
        held = ''
        try:
            if watch_close:
                held = self.held_open(job, trace)
            status = job.wait()
        finally:
            if job.poll() is None:
                job.terminate()
                job.wait()
        # A signal's number as the shell gives it.
        status = 128 - status if status < 0 else status

        def read(path, missing=None):
            if not os.path.exists(path):
                return missing
            with open(path, 'rb') as f:
                return f.read()
        files = None
        if scenario == 'init':
            listing = subprocess.run(['find', '.', '-printf', '%p %y %m %s\n'], capture_output=True,
                                     cwd=os.path.join(self.root, 'usr/local/mgr5/etc/sql')).stdout
            files = joined(sorted(lines(listing)))
        run = Run(status=status, out=read(out), err=read(err),
                  calls=read(os.path.join(self.root, 'calls')), files=files,
                  log=read(os.path.join(self.root, 'var/log/qxplugin.log'), b''),
                  trace=read(trace, b'') if traced else b'')
        if traced and os.path.exists(trace):
            os.remove(trace)
        return run, held

    @staticmethod
    def held_open(job, trace):
        """strace fails a call by not making it. A close not made leaves the
        descriptor open, which Linux never does (close releases it whatever
        it returns); when that descriptor is a pipe's end, the plugin waits
        for an end of file that cannot come. Such a run, still going after
        3 s with the injected descriptor open on a pipe, is ended and the
        reason returned; any other hang is left to the timeout."""
        for _ in range(30):
            if job.poll() is not None:
                return ''
            time.sleep(0.1)
        if not os.path.exists(trace):
            return ''
        with open(trace, 'rb') as f:
            fd = re.search(rb'^close\(([0-9]*)\) .*\(INJECTED\)$', f.read(), re.M)

        def first_child(pid):
            children = b''
            for task in sorted(glob.glob(f'/proc/{pid}/task/*/children')):
                try:
                    with open(task, 'rb') as f:
                        children += f.read()
                except OSError:
                    pass
            return children.split()[0].decode() if children.split() else None
        strace = first_child(job.pid)
        plugin = first_child(strace) if strace else None
        if not fd or not plugin:
            return ''
        try:
            target = os.readlink(f'/proc/{plugin}/fd/{fd[1].decode()}')
        except OSError:
            return ''
        if not target.startswith('pipe:'):
            return ''
        job.send_signal(signal.SIGTERM)
        return f'close({fd[1].decode()}) not made, its pipe held open'

    def inject(self, scenario):
        if scenario not in self.scenarios:
            self.skipTest('not in FI_SCENARIOS')
        clean, _ = self.serve(scenario)
        keep_run(clean, os.path.join(self.kept, scenario + '.clean'))
        # The clean run must succeed without an error, come out the same
        # again and the same when traced; otherwise no run could be judged
        # by it.
        self.assertFalse(clean.status != 0 or b'"level":"ERROR"' in clean.log or clean.err,
                         f'{scenario}: the clean run fails or logs an error')
        again, _ = self.serve(scenario)
        traced, _ = self.serve(scenario, ['-e', 'trace=' + ','.join(self.kinds)])
        for other, run in (('again', again), ('traced', traced)):
            if differences(clean, run):
                keep_run(run, os.path.join(self.kept, f'{scenario}.{other}'))
            self.assertEqual([], differences(clean, run), f'{scenario}: the clean runs differ')
        self.assertEqual([], [f"'{case.what}' judged '{got}', not '{case.verdict}'"
                              for case, got in verdicts(clean) if got != case.verdict],
                         f'{scenario}: the judge misjudges altered copies of the clean run')

        count = {}
        for line in lines(traced.trace):
            call = re.match(rb'^([a-z0-9_]*)\(', line)
            if call:
                count[call[1].decode()] = count.get(call[1].decode(), 0) + 1
        print(f'{scenario}: calls in the clean run: ' +
              ', '.join(f'{kind} {count[kind]}' for kind in self.kinds if kind in count),
              flush=True)

        runs = passes = injected = unjudged = 0
        failures = []
        for kind in self.kinds:
            n_min, n_max = 1, min(count.get(kind, 0), self.max_n)
            if self.only_n is not None:
                n_min, n_max = self.only_n, min(n_max, self.only_n)
            err = ERRNO_OF[kind]
            for n in range(n_min, n_max + 1):
                run, held = self.serve(
                    scenario, ['-e', 'trace=' + kind, '-e', f'inject={kind}:error={err}:when={n}'],
                    watch_close=kind == 'close')
                runs += 1
                injected += bool(INJECTED.search(run.trace))
                if held:
                    self.unjudged.append(f'SKIP {scenario} {kind} when={n} error={err}: {held}')
                    unjudged += 1
                    continue
                what = judge(clean, run)
                if what:
                    failures.append(f'FAIL {scenario} {kind} when={n} error={err}: {what}')
                    keep_run(run, os.path.join(self.kept, f'{scenario}.{kind}.{n}'), trace=True)
                else:
                    passes += 1
        type(self).runs += runs
        type(self).passes += passes
        self.failures.extend(failures)
        print(f'{scenario}: {runs} runs ({injected} with the fault injected), {passes} passed,'
              f' {runs - passes - unjudged} failed, {unjudged} not judged', flush=True)
        self.assertEqual([], failures)

    def test_user_save(self):
        self.inject('user-save')

    def test_preset_apply(self):
        self.inject('preset-apply')

    def test_init(self):
        self.inject('init')


def load_tests(loader, tests, pattern):
    """The judge's test, then the scenarios in the order FI_SCENARIOS gives."""
    scenarios, _ = settings()
    suite = loader.loadTestsFromTestCase(JudgeTest)
    for scenario in scenarios:
        suite.addTest(FaultInjectionTest('test_' + scenario.replace('-', '_')))
    return suite


if __name__ == '__main__':
    argv = sys.argv[:]
    # The first argument, unless an option or a test of this file, is the
    # build folder.
    if len(argv) > 1 and not argv[1].startswith('-') and argv[1].split('.')[0] not in globals():
        BUILD = os.path.join(TOP, argv.pop(1))
    unittest.main(argv=argv)
