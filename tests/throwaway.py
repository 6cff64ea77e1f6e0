"""What every test session has, whatever it runs on (an X server, sway, KWin,
mutter, Wine): a folder of its own, the processes started in it, the servers
under them, and the check that no process wrote a sanitizer report.

A subclass starts its servers and programs in set_up(); the session is closed
again when that fails, so nothing is left behind. close() stops the
processes newest first, then the servers, keeps the logs a person may want,
removes the folder, and fails the test if a process wrote a sanitizer report.
"""

import os
import re
import shutil
import subprocess
import tempfile

# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer write
# to standard error when a sanitizer build finds a fault.
SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error: ")


def stop_popen(popen, grace=5):
    """Ends a process of ours: SIGTERM, then SIGKILL after `grace` seconds."""
    if popen.poll() is None:
        popen.terminate()
        try:
            popen.wait(grace)
        except subprocess.TimeoutExpired:
            popen.kill()
            popen.wait()


class ThrowawaySession:
    def __init__(self, name, prefix, artifacts=None):
        """`prefix` names the session's folder; the logs and screenshots go
        to `artifacts`/`name` (`artifacts` itself when name is None; the
        session's folder when neither that nor ARTIFACTS_DIR is given)."""
        self.workdir = tempfile.mkdtemp(prefix=prefix)
        artifacts = artifacts or os.environ.get("ARTIFACTS_DIR", self.workdir)
        self.artifacts = artifacts if name is None else os.path.join(artifacts, name)
        os.makedirs(self.artifacts, exist_ok=True)
        self.processes = []  # with stop() and stderr(), stopped newest first
        self.servers = []  # (Popen, grace): stopped after the processes, newest first

    def open(self):
        """Runs set_up(); on failure closes what it had started."""
        try:
            self.set_up()
        except BaseException:
            self.close()
            raise
        return self

    def set_up(self):
        pass

    def add_server(self, popen, grace=5):
        self.servers.append((popen, grace))
        return popen

    def before_servers_stop(self):
        """For what must end while the servers still run (Wine's server)."""

    def keep_logs(self):
        """For logs written outside the artefacts' folder, before it goes."""

    def close(self):
        for process in reversed(self.processes):
            process.stop()
        try:
            self.before_servers_stop()
        finally:
            for popen, grace in reversed(self.servers):
                stop_popen(popen, grace)
            self.servers = []
        self.keep_logs()
        # Read before the folder goes: without ARTIFACTS_DIR the logs are in it.
        reported = [p.name for p in self.processes if SANITIZER_REPORT.search(p.stderr())]
        shutil.rmtree(self.workdir, ignore_errors=True)
        if reported:
            raise AssertionError(f"sanitizer reports from {reported}, see {self.artifacts}")
