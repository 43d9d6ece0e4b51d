#!/usr/bin/env node
'use strict';
// The soak: many runs of random checks against one simulated cluster that injects random
// faults. Counts the exits by status and fails on a crash (a signal), a hang (the per-run time
// limit), an exit 0 or a report printed after a fault that must end the run, a message on
// standard error with exit 0, or anything a run leaves behind: files in its TMPDIR, a process
// it started, or a connection the cluster still holds open for it.
// Usage: node tests/soak/soak.js --orvasse PATH --yaml2json PATH [--runs N] [--seed N]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { spawn, spawnSync } = require('node:child_process');
const { parseArgs } = require('node:util');

const REPO = path.resolve(__dirname, '../..');
const RUN_LIMIT_MS = 60000;  // a run waits out at most a few retries and delays
const CHECKS = ['pods', 'deployments', 'jobs', 'nodes', 'pvcs', 'pvs', 'daemonsets', 'replicasets', 'statefulsets',
  'velerobackups', 'veleroschedules'];

// Each fault either must end the run with an error (fatal) or may be retried away.
const FAULTS = [
  { fatal: true, fault: { status: 500, message: 'soak: injected failure' } },
  { fatal: true, fault: { status: 403 } },
  { fatal: true, fault: { truncateAt: 30 } },
  { fatal: true, fault: { resetAt: 30 } },
  { fatal: true, fault: { gzip: 'corrupt' } },
  { fatal: true, fault: { body: '<html><body>502 Bad Gateway</body></html>', contentType: 'text/html' } },
  { fatal: true, fault: { status: 200, body: '{"kind":"Status","apiVersion":"v1","status":"Failure","message":"soak"}', contentType: 'application/json' } },
  { fatal: false, fault: { status: 429, retryAfter: 0 } },
  { fatal: false, fault: { status: 503, retryAfter: 0 } },
  { fatal: false, fault: { reset: true } },
  { fatal: false, fault: { delayMs: 300 } },
];
const SETTLE_MS = 2000;  // how long the cluster may take to see a run's connections close
const CHANCE = 0.015;  // per fault and request: about one run in four meets one
// A report, as text or JSON (--verbose progress lines are no report).
const REPORT = /^\{|\bis (OK|Warning|Critical|Unknown)\b/m;

// A small seeded generator, so that a failing soak can be run again the same way.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

async function startServer(state, yaml2json) {
  const scenario = JSON.parse(fs.readFileSync(path.join(REPO, 'tests/simcluster/scenarios/demo.json'), 'utf8'));
  scenario.faults = FAULTS.map((f) => ({ path: '*', chance: CHANCE, ...f.fault }));
  const scenarioFile = path.join(state, 'soak-scenario.json');
  fs.writeFileSync(scenarioFile, JSON.stringify(scenario));
  const server = spawn('node', [path.join(REPO, 'tests/simcluster/server.js'), '--scenario', scenarioFile,
    '--state-dir', state, '--yaml2json', yaml2json], { stdio: ['pipe', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: server.stdout });
    lines.once('line', resolve);
    server.once('exit', (code) => reject(new Error(`the simulated cluster ended with ${code}`)));
  });
  return { server, info: JSON.parse(line) };
}

// Processes whose environment carries marker: a run's descendants inherit it, so any still there
// after the run were left behind.
function processesMarked(marker) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let environ;
    try {
      environ = fs.readFileSync(`/proc/${pid}/environ`, 'latin1');
    } catch {
      continue;  // gone meanwhile, or not ours to read
    }
    if (environ.split('\0').includes(marker)) {
      let command = '';
      try { command = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0').join(' ').trim(); } catch { /* gone */ }
      found.push(`${pid} ${command}`);
    }
  }
  return found;
}

// The process's TCP connections as ss lists them, one line each with its state and both ends.
// A socket already closed at both ends is no connection, and ss does not list it.
function connectionsOf(pid) {
  const r = spawnSync('ss', ['-tanpH'], { encoding: 'utf8' });
  return (r.stdout || '').split('\n').filter((line) => line.includes(`pid=${pid},`) && !line.startsWith('LISTEN'));
}

// Waits, bounded, until the cluster holds no connection; returns those it still holds.
async function settledConnections(pid) {
  const until = Date.now() + SETTLE_MS;
  let held = connectionsOf(pid);
  while (held.length && Date.now() < until) {
    await new Promise((resolve) => setTimeout(resolve, 10));
    held = connectionsOf(pid);
  }
  return held;
}

function exitsText(counts) {
  return Object.entries(counts).map(([status, n]) => `${status}: ${n}`).join(', ');
}

// The request log lines written since the last call, read from where that call stopped (the log
// grows to many megabytes over a long soak); a line still being written waits for the next call.
function newRequests(logFile, state) {
  if (!fs.existsSync(logFile)) return [];
  const fd = fs.openSync(logFile, 'r');
  try {
    const fresh = Buffer.alloc(Math.max(0, fs.fstatSync(fd).size - state.offset));
    const got = fs.readSync(fd, fresh, 0, fresh.length, state.offset);
    const complete = fresh.subarray(0, fresh.lastIndexOf(10, got - 1) + 1);
    state.offset += complete.length;
    return complete.toString('utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  } finally {
    fs.closeSync(fd);
  }
}

async function main() {
  const { values } = parseArgs({
    options: {
      orvasse: { type: 'string' }, yaml2json: { type: 'string' },
      runs: { type: 'string', default: '300' }, seed: { type: 'string', default: String(Date.now() % 1000000) },
    },
  });
  const runs = Number(values.runs);
  const rand = random(Number(values.seed));
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'orvasse-soak-'));
  const tmp = path.join(state, 'tmp');
  fs.mkdirSync(tmp);
  const { server, info } = await startServer(state, values.yaml2json);
  const log = { offset: 0, connections: 0 };
  const counts = { 0: 0, 1: 0, 2: 0, 3: 0 };
  const problems = [];
  let faulted = 0;
  let done = 0;
  const started = Date.now();
  for (let run = 1; run <= runs && problems.length < 10; run++) {
    await new Promise(setImmediate);  // lets the server's exit be noticed
    if (server.exitCode !== null || server.signalCode !== null) {
      problems.push(`the simulated cluster ended (${server.exitCode ?? server.signalCode}) before run ${run}`);
      break;
    }
    const check = CHECKS[Math.floor(rand() * CHECKS.length)];
    const args = ['--kubeconfig', info.kubeconfig, 'check', check];
    if (rand() < 0.5) args.push('--outputJson');
    if (rand() < 0.3) args.push('--includeOk');
    if (rand() < 0.3) args.push('--verbose');
    const r = spawnSync(values.orvasse, args, {
      timeout: RUN_LIMIT_MS, killSignal: 'SIGKILL', encoding: 'utf8', maxBuffer: 64 << 20,
      env: { PATH: process.env.PATH, HOME: '/nonexistent', TMPDIR: tmp, ORVASSE_SOAK_RUN: `${state}:${run}` },
    });
    // Lists an earlier run sent ahead may reach the server after that run ended: they came on its
    // connections, which the server numbered before this run opened its own.
    const requests = newRequests(info.requestLog, log).filter((q) => q.connection > log.connections);
    log.connections = Math.max(log.connections, ...requests.map((q) => q.connection));
    if (requests.some((q) => q.fault !== null)) faulted++;
    const what = `run ${run}: orvasse ${args.slice(2).join(' ')}`;
    if (r.error && r.error.code === 'ETIMEDOUT') {
      problems.push(`${what}: still running after ${RUN_LIMIT_MS / 1000} s`);
    } else if (r.signal) {
      problems.push(`${what}: ended by ${r.signal}\n${r.stderr}`);
    } else {
      counts[r.status] = (counts[r.status] || 0) + 1;
      // A reset may reach the client before the answer's first bytes (the kernel drops what the
      // client had not read), and then the request is retried as any reset one is.
      const retried = (q, i) => FAULTS[q.fault].fault.resetAt !== undefined &&
        requests.slice(i + 1).some((later) => later.path === q.path && later.query === q.query);
      const fatal = requests.filter((q, i) => q.fault !== null && FAULTS[q.fault].fatal && !retried(q, i));
      if (fatal.length && (r.status === 0 || REPORT.test(r.stdout))) {
        const faults = fatal.map((q) => `${q.path} ${JSON.stringify(FAULTS[q.fault].fault)}`).join('; ');
        problems.push(`${what}: exit ${r.status} with a report after a fault that must end the run (${faults})\n${r.stdout}`);
      }
      if (r.status === 0 && r.stderr !== '') problems.push(`${what}: exit 0 with a message\n${r.stderr}`);
      // The server never refuses a connection: this run did not test orvasse.
      if (r.stderr.includes('connect: connection refused')) problems.push(`${what}: the cluster was not there\n${r.stderr}`);
    }
    done = run;
    const left = fs.readdirSync(tmp);
    if (left.length) problems.push(`${what}: left ${left.join(', ')} in TMPDIR`);
    const leftProcesses = processesMarked(`ORVASSE_SOAK_RUN=${state}:${run}`);
    if (leftProcesses.length) problems.push(`${what}: left processes behind: ${leftProcesses.join('; ')}`);
    const held = await settledConnections(server.pid);
    if (held.length) {
      problems.push(`${what}: the cluster still holds ${held.length} of its connections ${SETTLE_MS / 1000} s after ` +
        `it ended:\n${held.join('\n')}`);
    }
    if (run % 500 === 0) console.log(`soak: ${run} runs, ${faulted} with a fault; exits: ${exitsText(counts)}`);
  }
  server.stdin.end();
  const seconds = ((Date.now() - started) / 1000).toFixed(0);
  console.log(`soak: ${done} runs in ${seconds} s (seed ${values.seed}), ${faulted} met an injected fault; ` +
    `exits: ${exitsText(counts)}`);
  for (const p of problems) console.error(`soak: ${p}`);
  fs.rmSync(state, { recursive: true, force: true });
  process.exitCode = problems.length ? 1 : 0;
}

main().catch((e) => {
  console.error(`soak: ${e.message}`);
  process.exitCode = 1;
});
