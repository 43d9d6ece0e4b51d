#!/usr/bin/env node
'use strict';
// The simulated Kubernetes API server for orvasse's end-to-end tests and demo.
// Usage: node server.js --scenario FILE --state-dir DIR [--port N] [--fixtures DIR]
//          [--yaml2json PATH] [--server-name NAME]... [--no-request-log]
// Prints one JSON line on stdout once listening; stops on SIGTERM/SIGINT, and when stdin is
// a pipe, also when that pipe closes (so a test that dies takes its server with it). SIGUSR2
// writes the answer counters (requests, body bytes before and after gzip) to counters.json
// in the state folder, for benchmarks.
const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { Fixtures } = require('./lib/fixtures');
const { loadScenario } = require('./lib/scenario');
const { Cluster } = require('./lib/cluster');
const { Handler } = require('./lib/handler');
const { createListener } = require('./lib/transport');
const { RequestLog } = require('./lib/requestlog');
const { makeCertificates } = require('./lib/certs');
const { writeKubeconfigs } = require('./lib/kubeconfig');

const REPO = path.resolve(__dirname, '../..');

function options() {
  const { values } = parseArgs({
    options: {
      scenario: { type: 'string' },
      'state-dir': { type: 'string' },
      port: { type: 'string', default: '0' },
      fixtures: { type: 'string', default: path.join(REPO, 'tests/fixtures') },
      yaml2json: { type: 'string', default: process.env.SIMCLUSTER_YAML2JSON || path.join(REPO, 'build/tests/simcluster_yaml2json') },
      'server-name': { type: 'string', multiple: true, default: [] },
      'no-request-log': { type: 'boolean', default: false },
    },
    strict: true,
  });
  if (!values.scenario || !values['state-dir']) throw new Error('--scenario and --state-dir are required');
  return values;
}

function main() {
  const opts = options();
  const stateDir = path.resolve(opts['state-dir']);
  fs.mkdirSync(stateDir, { recursive: true });
  const fixtures = new Fixtures(path.resolve(opts.fixtures), opts.yaml2json);
  const scenarioFile = path.resolve(opts.scenario);
  let doc;
  try {
    doc = JSON.parse(fs.readFileSync(scenarioFile, 'utf8'));
  } catch (e) {
    throw new Error(`${scenarioFile}: ${e.message}`);
  }
  const scenario = loadScenario(doc, fixtures);
  const cluster = new Cluster(scenario);
  const certs = makeCertificates(stateDir, opts['server-name'], scenario.server.expiredCertificate);
  const requestLog = opts['no-request-log'] ? null : path.join(stateDir, 'requests.log');
  const log = new RequestLog(requestLog);
  const handler = new Handler({ cluster, faults: scenario.faults, fixtures, log });

  const tlsOptions = {
    key: fs.readFileSync(certs.serverKeyFile),
    cert: fs.readFileSync(certs.serverCertFile),
    ca: fs.readFileSync(certs.caFile),
    requestCert: scenario.auth.clientCerts,
    rejectUnauthorized: false, // an untrusted client certificate is answered with 401, not a failed handshake
  };
  const server = createListener(tlsOptions, scenario.server, (exchange) => handler.handle(exchange));

  const stop = () => {
    log.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.on('SIGUSR2', () => {
    const file = path.join(stateDir, 'counters.json');
    fs.writeFileSync(file + '.tmp', JSON.stringify(handler.counters) + '\n');
    fs.renameSync(file + '.tmp', file);
  });
  const stdin = fs.fstatSync(0);
  if (stdin.isFIFO() || stdin.isSocket()) {
    process.stdin.on('close', stop);
    process.stdin.on('end', stop);
    process.stdin.resume();
  }

  server.listen(Number(opts.port), '127.0.0.1', () => {
    const port = server.address().port;
    const url = `https://127.0.0.1:${port}`;
    const token = scenario.auth.tokens[0];
    const tokenFile = path.join(stateDir, 'token');
    if (token !== undefined) fs.writeFileSync(tokenFile, token, { mode: 0o600 });
    const kubeconfigs = writeKubeconfigs(stateDir, { url, certs, token, tokenFile });
    const ready = {
      ready: true,
      pid: process.pid,
      port,
      url,
      stateDir,
      kubeconfig: kubeconfigs.token,
      kubeconfigs,
      caFile: certs.caFile,
      clientCertFile: certs.clientCertFile,
      clientKeyFile: certs.clientKeyFile,
      tokenFile: token === undefined ? '' : tokenFile,
      serverNames: certs.serverNames,
      requestLog: requestLog || '',
      namespaces: cluster.namespaceNames.length,
    };
    fs.writeFileSync(path.join(stateDir, 'server.json'), JSON.stringify(ready, null, 2) + '\n');
    process.stdout.write(JSON.stringify(ready) + '\n');
  });
}

try {
  main();
} catch (e) {
  process.stderr.write(`simcluster: ${e.message}\n`);
  process.exit(1);
}
