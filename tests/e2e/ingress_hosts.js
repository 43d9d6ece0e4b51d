// Test servers for ingress probes: HTTPS with a certificate per server name, plain HTTP, and
// listeners that accept connections and never answer. Node.js built-ins only.
//
// Usage: node ingress_hosts.js CONFIG.json
// CONFIG: {
//   "log": path, appended with one JSON line per request {host, path, tls, httpVersion, headerNames, inFlight},
//   "https": [{"address", "port", "default": name, "certs": {name: {"cert": pem path, "key": pem path}}}],
//   "http": [{"address", "port"}],
//   "silent": [{"address", "port"}],
//   "routes": {"host" or "host/path": {"status", "reason", "location", "delayMs", "redirects", "loop"}}
// }
// A route "redirects": N sends /hop/k to /hop/k+1 while k < N, then answers; "loop" never stops.
// "loopTo" puts an origin (with user information, say) in front of each hop's Location.
// Unrouted requests get 200 OK. Writes "ready" on standard output once every listener listens.
'use strict';
const fs = require('fs');
const http = require('http');
const https = require('https');
const net = require('net');
const tls = require('tls');

const config = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
let inFlight = 0;

function route(host, path) {
  const routes = config.routes || {};
  return routes[host + path] || routes[host] || {};
}

function handle(req, res) {
  const host = (req.headers.host || '').replace(/:\d+$/, '');
  inFlight++;
  fs.appendFileSync(config.log, JSON.stringify({
    host, path: req.url, tls: !!req.socket.encrypted, httpVersion: req.httpVersion,
    headerNames: Object.keys(req.headers), inFlight,
  }) + '\n');
  let done = false;
  const finish = () => {
    if (!done) {
      done = true;
      inFlight--;
    }
  };
  res.on('close', finish);
  res.on('finish', finish);

  const r = route(host, req.url.replace(/\/hop\/\d+$/, '') || '/');
  const hop = Number((req.url.match(/\/hop\/(\d+)$/) || [0, 0])[1]);
  const answer = () => {
    if (r.loop || (r.redirects !== undefined && hop < r.redirects)) {
      res.writeHead(302, 'Found', {Location: `${r.loopTo || ''}/hop/${hop + 1}`});
      return res.end();
    }
    const headers = r.location ? {Location: r.location} : {};
    res.writeHead(r.status || 200, r.reason === undefined ? 'OK' : r.reason, headers);
    res.end('body\n');
  };
  if (r.delayMs)
    setTimeout(answer, r.delayMs);
  else
    answer();
}

const listening = [];
function listen(server, listener) {
  listening.push(new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(listener.port, listener.address, resolve);
  }));
}

for (const listener of config.https || []) {
  const contexts = {};
  for (const [name, files] of Object.entries(listener.certs)) {
    contexts[name] = {cert: fs.readFileSync(files.cert), key: fs.readFileSync(files.key)};
  }
  const fallback = contexts[listener.default];
  const server = https.createServer(
      {
        ...fallback,
        SNICallback: (name, cb) => cb(null, tls.createSecureContext(contexts[name] || fallback)),
      },
      handle);
  listen(server, listener);
}
for (const listener of config.http || []) listen(http.createServer(handle), listener);
const silentSockets = [];
for (const listener of config.silent || []) {
  listen(
      net.createServer((socket) => {
        silentSockets.push(socket);
        socket.on('error', () => {});
      }),
      listener);
}

Promise.all(listening).then(() => process.stdout.write('ready\n'), (err) => {
  process.stderr.write(`cannot listen: ${err.message}\n`);
  process.exit(1);
});
